#include "skin/TranslucentDialog.h"

#include <cstring>

#include "framework/Gdi.h"
#include "skin/FrameLayout.h"
#include "skin/WineStacking.h"

namespace {

using UpdateLayeredWindowFn = BOOL(WINAPI*)(HWND, HDC, POINT*, SIZE*, HDC, POINT*, COLORREF, BLENDFUNCTION*, DWORD);

skin::Box WorkArea() noexcept {
    RECT wa{};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &wa, 0);
    return {wa.left, wa.top, wa.right, wa.bottom};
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
        default: return Dialog::HandleMessage(message, wParam, lParam);
    }
}

LRESULT CTranslucentDialog::OnCreate() {
    const int width = m_pBackground ? static_cast<int>(m_pBackground->GetWidth()) : 0;
    const int height = m_pBackground ? static_cast<int>(m_pBackground->GetHeight()) : 0;
    // Centred by the size the window would have with its caption and border,
    // although both are taken away below.
    RECT frame{0, 0, width, height};
    ::AdjustWindowRect(&frame, static_cast<DWORD>(::GetWindowLongW(Hwnd(), GWL_STYLE)), FALSE);
    const skin::Offset at =
        skin::CentredFramePosition(WorkArea(), frame.right - frame.left, frame.bottom - frame.top);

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
    m_blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    OnBeforeFirstRender();
    RenderLayered();
    return TRUE;
}

void CTranslucentDialog::RequestRender(framework::Window*) { RenderLayered(); }

void CTranslucentDialog::RenderLayered() noexcept {
    if (!m_pBackground || Hwnd() == nullptr) return;
    const int width = static_cast<int>(m_pBackground->GetWidth());
    const int height = static_cast<int>(m_pBackground->GetHeight());
    const LONG exStyle = ::GetWindowLongW(Hwnd(), GWL_EXSTYLE);
    if ((exStyle & WS_EX_LAYERED) == 0) ::SetWindowLongW(Hwnd(), GWL_EXSTYLE, exStyle | WS_EX_LAYERED);

    framework::WindowDc windowDc(Hwnd());
    framework::UniqueMemoryDc memoryDc(::CreateCompatibleDC(windowDc.Get()));
    if (!memoryDc) return;
    RECT window{};
    ::GetWindowRect(Hwnd(), &window);
    POINT destination{window.left, window.top};

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    info.bmiHeader.biSizeImage = static_cast<DWORD>(width) * 4u * static_cast<DWORD>(height);
    void* bits = nullptr;
    framework::UniqueBitmap bitmap(::CreateDIBSection(windowDc.Get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!bitmap || bits == nullptr) return;
    std::memset(bits, 0, info.bmiHeader.biSizeImage);

    framework::SelectScope select(memoryDc.Get(), bitmap.Get());
    {
        Gdiplus::Graphics graphics(memoryDc.Get());
        graphics.SetSmoothingMode(Gdiplus::SmoothingModeNone);
        graphics.DrawImage(m_pBackground.get(), 0, 0, width, height);
    }

    HMODULE user32 = ::LoadLibraryW(L"User32.DLL");
    if (user32 == nullptr) return;
    auto update = reinterpret_cast<UpdateLayeredWindowFn>(
        reinterpret_cast<void*>(::GetProcAddress(user32, "UpdateLayeredWindow")));
    if (update != nullptr) {
        SIZE size{width, height};
        POINT source{0, 0};
        update(Hwnd(), windowDc.Get(), &destination, &size, memoryDc.Get(), &source, 0, &m_blend, ULW_ALPHA);
    }
    ::FreeLibrary(user32);
}

LRESULT CTranslucentDialog::OnLeftButtonDown() {
    // Returns once the system's move loop has ended, with the button released.
    SendMessage(WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0);
    return Default();
}

LRESULT CTranslucentDialog::OnMoving(RECT* proposed) {
    const LRESULT result = Default();
    if (proposed != nullptr) {
        const skin::Box kept =
            skin::KeepOnWorkArea({proposed->left, proposed->top, proposed->right, proposed->bottom}, WorkArea());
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

LRESULT CTranslucentDialog::OnMove(LPARAM position) {
    const LRESULT result = Default();
    if (m_pCompanion && m_pCompanion->Hwnd() != nullptr) {
        const int x = static_cast<short>(LOWORD(position));
        const int y = static_cast<short>(HIWORD(position));
        ::SetWindowPos(m_pCompanion->Hwnd(), nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return result;
}
