#include "skin/TranslucentDialog.h"

#include <cstring>

#include "framework/Dpi.h"
#include "framework/Gdi.h"
#include "framework/Monitors.h"
#include "framework/SystemFunction.h"
#include "skin/FrameLayout.h"
#include "skin/ScaledBitmap.h"
#include "skin/WineStacking.h"

namespace {

using UpdateLayeredWindowFn = BOOL(WINAPI*)(HWND, HDC, POINT*, SIZE*, HDC, POINT*, COLORREF, BLENDFUNCTION*, DWORD);

skin::Box ToBox(const framework::ScreenBox& b) noexcept { return {b.left, b.top, b.right, b.bottom}; }

// The picture's own pixels, straight alpha, whatever its format.
skin::Picture PixelsOf(Gdiplus::Image& image) {
    skin::Picture picture;
    const int width = static_cast<int>(image.GetWidth());
    const int height = static_cast<int>(image.GetHeight());
    if (width <= 0 || height <= 0) return picture;
    Gdiplus::Bitmap copy(width, height, PixelFormat32bppARGB);
    {
        Gdiplus::Graphics graphics(&copy);
        graphics.SetCompositingMode(Gdiplus::CompositingModeSourceCopy);
        if (graphics.DrawImage(&image, 0, 0, width, height) != Gdiplus::Ok) return picture;
    }
    picture.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    Gdiplus::BitmapData data{};
    data.Width = static_cast<UINT>(width);
    data.Height = static_cast<UINT>(height);
    data.Stride = width * 4;
    data.PixelFormat = PixelFormat32bppARGB;
    data.Scan0 = picture.pixels.data();
    Gdiplus::Rect all(0, 0, width, height);
    if (copy.LockBits(&all, Gdiplus::ImageLockModeRead | Gdiplus::ImageLockModeUserInputBuf, PixelFormat32bppARGB,
                      &data) != Gdiplus::Ok) {
        return skin::Picture{};
    }
    copy.UnlockBits(&data);
    picture.width = width;
    picture.height = height;
    return picture;
}

}  // namespace

CTranslucentDialog::CTranslucentDialog(UINT templateId, Gdiplus::Image* background, framework::Window* parent) noexcept
    : Dialog(templateId, parent), m_pBackground(background) {}

CTranslucentDialog::~CTranslucentDialog() {
    // The companion goes first, then the picture.
    m_pCompanion.reset();
    m_pBackground.reset();
}

LRESULT CTranslucentDialog::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE: return OnCreate();
        case WM_ERASEBKGND: return TRUE;
        case WM_LBUTTONDOWN: return OnLeftButtonDown();
        case WM_MOVING: return OnMoving(reinterpret_cast<RECT*>(lParam));
        case WM_MOVE: return OnMove(lParam);
        case WM_SETFOCUS: return OnSetFocus();
        case framework::kDpiChangedMessage: return OnDpiChanged(wParam, lParam);
        default: return Dialog::HandleMessage(message, wParam, lParam);
    }
}

SIZE CTranslucentDialog::PictureSize() const noexcept {
    const int width = m_pBackground ? static_cast<int>(m_pBackground->GetWidth()) : 0;
    const int height = m_pBackground ? static_cast<int>(m_pBackground->GetHeight()) : 0;
    return SIZE{m_scale.Px(width), m_scale.Px(height)};
}

void CTranslucentDialog::PrepareScaledPicture() {
    m_scaledPicture = skin::Picture{};
    if (m_scale.IsIdentity() || !m_pBackground) return;
    const SIZE size = PictureSize();
    skin::Picture source;
    framework::CImage twice;
    if (m_scale.PrefersDoublePictures() && LoadDoublePicture(twice) &&
        skin::IsDoubleOf(twice.GetWidth(), twice.GetHeight(), static_cast<int>(m_pBackground->GetWidth()),
                         static_cast<int>(m_pBackground->GetHeight()))) {
        source = skin::PictureOf(twice.Get());
    } else {
        source = PixelsOf(*m_pBackground);
    }
    m_scaledPicture = skin::ScalePicture(source, size.cx, size.cy, skin::PictureUse::Translucent);
    skin::Premultiply(m_scaledPicture);
}

LRESULT CTranslucentDialog::OnCreate() {
    m_scale = skin::DisplayScale(framework::WindowDpi(Hwnd()));
    PrepareScaledPicture();
    const SIZE size = PictureSize();
    const int width = size.cx;
    const int height = size.cy;
    // Centred by the size the window would have with its caption and border,
    // although both are taken away below.
    RECT frame{0, 0, width, height};
    framework::AdjustWindowRectForDpi(frame, static_cast<DWORD>(::GetWindowLongW(Hwnd(), GWL_STYLE)), 0,
                                      m_scale.Dpi());
    const skin::Offset at =
        skin::CentredFramePosition(ToBox(framework::MonitorOf(Hwnd()).work), frame.right - frame.left,
                                   frame.bottom - frame.top);

    if (Default() == -1) return -1;

    m_pCompanion.reset(CreateCompanion());
    if (m_pCompanion) m_pCompanion->CreateModelessAndShow();

    const LONG style = ::GetWindowLongW(Hwnd(), GWL_STYLE);
    ::SetWindowLongW(Hwnd(), GWL_STYLE, (style & ~WS_CAPTION) | WS_POPUP);
    ::MoveWindow(Hwnd(), at.x, at.y, width, height, TRUE);
    if (m_pCompanion && m_pCompanion->Hwnd() != nullptr) {
        ::SetWindowPos(m_pCompanion->Hwnd(), nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
    }
    return 0;
}

BOOL CTranslucentDialog::OnInitDialog() {
    Dialog::OnInitDialog();
    framework::KeepOwnLayoutOnDpiChange(Hwnd());
    m_blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    OnBeforeFirstRender();
    RenderLayered();
    return TRUE;
}

void CTranslucentDialog::RequestRender(framework::Window*) { RenderLayered(); }

void CTranslucentDialog::RenderLayered() noexcept {
    if (!m_pBackground || Hwnd() == nullptr) return;
    const bool scaled = !m_scaledPicture.Empty();
    const int width = scaled ? m_scaledPicture.width : static_cast<int>(m_pBackground->GetWidth());
    const int height = scaled ? m_scaledPicture.height : static_cast<int>(m_pBackground->GetHeight());
    const LONG exStyle = ::GetWindowLongW(Hwnd(), GWL_EXSTYLE);
    if ((exStyle & WS_EX_LAYERED) == 0) ::SetWindowLongW(Hwnd(), GWL_EXSTYLE, exStyle | WS_EX_LAYERED);

    framework::WindowDc windowDc(Hwnd());
    framework::UniqueMemoryDc memoryDc(::CreateCompatibleDC(windowDc.Get()));
    if (!memoryDc) return;
    RECT window{};
    ::GetWindowRect(Hwnd(), &window);
    POINT destination{window.left, window.top};

    const BITMAPINFO info = framework::TopDownBgra32(width, height);
    const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4u;
    void* bits = nullptr;
    framework::UniqueBitmap bitmap(::CreateDIBSection(windowDc.Get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!bitmap || bits == nullptr) return;
    std::memset(bits, 0, bytes);

    framework::SelectScope select(memoryDc.Get(), bitmap.Get());
    if (scaled) {
        // Scaled and premultiplied already, rows from the top as the bitmap's.
        std::memcpy(bits, m_scaledPicture.pixels.data(), bytes);
        ::GdiFlush();
    } else {
        Gdiplus::Graphics graphics(memoryDc.Get());
        graphics.SetSmoothingMode(Gdiplus::SmoothingModeNone);
        graphics.DrawImage(m_pBackground.get(), 0, 0, width, height);
    }

    static const auto update = framework::LoadedFunction<UpdateLayeredWindowFn>(L"user32.dll", "UpdateLayeredWindow");
    if (update != nullptr) {
        SIZE size{width, height};
        POINT source{0, 0};
        update(Hwnd(), windowDc.Get(), &destination, &size, memoryDc.Get(), &source, 0, &m_blend, ULW_ALPHA);
    }
}

LRESULT CTranslucentDialog::OnLeftButtonDown() {
    // Returns once the system's move loop has ended, with the button released.
    SendMessage(WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0);
    return Default();
}

LRESULT CTranslucentDialog::OnMoving(RECT* proposed) {
    const LRESULT result = Default();
    // Held on the work area of the monitor under the pointer: the picture
    // crosses to another monitor with the pointer that drags it.
    POINT cursor{};
    ::GetCursorPos(&cursor);
    const RECT cursorAt{cursor.x, cursor.y, cursor.x + 1, cursor.y + 1};
    if (proposed != nullptr) {
        const skin::Box kept =
            skin::KeepOnWorkArea({proposed->left, proposed->top, proposed->right, proposed->bottom},
                                 ToBox(framework::MonitorOf(cursorAt).work));
        *proposed = RECT{kept.left, kept.top, kept.right, kept.bottom};
    }
    return result;
}

// Under Wine, taking the focus lifts this window's X window above the
// companion's just before WM_SETFOCUS arrives (WM_ACTIVATE is too early);
// the companion is put back on top here. On Windows nothing is done.
LRESULT CTranslucentDialog::OnSetFocus() {
    const LRESULT result = Default();
    if (m_pCompanion) skin::RestackCompanionUnderWine(m_pCompanion->Hwnd());
    return result;
}

// Moved to a monitor of another scale: the picture at the new scale, at the
// place the system suggests, and the companion laid out again over it.
LRESULT CTranslucentDialog::OnDpiChanged(WPARAM wParam, LPARAM lParam) {
    const skin::DisplayScale scale(framework::DpiOfMessage(wParam));
    if (scale.Dpi() != m_scale.Dpi()) {
        m_scale = scale;
        PrepareScaledPicture();
    }
    const SIZE size = PictureSize();
    const RECT* suggested = framework::SuggestedRect(lParam);
    RECT window{};
    ::GetWindowRect(Hwnd(), &window);
    const POINT at = suggested != nullptr ? POINT{suggested->left, suggested->top} : POINT{window.left, window.top};
    ::SetWindowPos(Hwnd(), nullptr, at.x, at.y, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    if (m_pCompanion && m_pCompanion->Hwnd() != nullptr) {
        m_pCompanion->ApplyScale(m_scale);
        ::SetWindowPos(m_pCompanion->Hwnd(), nullptr, at.x, at.y, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    RenderLayered();
    return 0;
}

LRESULT CTranslucentDialog::OnMove(LPARAM position) {
    const LRESULT result = Default();
    if (m_pCompanion && m_pCompanion->Hwnd() != nullptr) {
        const int x = static_cast<short>(LOWORD(position));
        const int y = static_cast<short>(HIWORD(position));
        ::SetWindowPos(m_pCompanion->Hwnd(), nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return result;
}
