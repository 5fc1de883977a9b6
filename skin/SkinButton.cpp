#include "skin/SkinButton.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "framework/Dpi.h"
#include "framework/Shell.h"
#include "framework/Text.h"
#include "framework/TextFont.h"
#include "skin/DisplayScale.h"

namespace {

POINT ClientPoint(LPARAM lParam) noexcept {
    return POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
}

void FillButtonFace(HDC dc, const RECT& rect) noexcept { ::FillRect(dc, &rect, ::GetSysColorBrush(COLOR_BTNFACE)); }

}  // namespace

CxSkinButton::CxSkinButton() noexcept : m_captionColour(::GetSysColor(COLOR_BTNTEXT)) {}

CxSkinButton::~CxSkinButton() {
    // Destroyed while the whole object still answers its messages; the tip,
    // owned by the button, goes with it.
    DestroyWindow();
}

void CxSkinButton::PreSubclassWindow() {
    const LONG_PTR style = ::GetWindowLongPtrW(Hwnd(), GWL_STYLE);
    m_kind = (style & BS_AUTOCHECKBOX) == BS_AUTOCHECKBOX ? Kind::Toggle : Kind::Push;
    // All drawing comes to DrawItem; the check state is ours, not the system's.
    ::SetWindowLongPtrW(Hwnd(), GWL_STYLE, (style & ~static_cast<LONG_PTR>(BS_TYPEMASK)) | BS_OWNERDRAW);
}

void CxSkinButton::SetStateImages(HBITMAP normal, HBITMAP pressed, HBITMAP hover, std::int16_t drawMode) noexcept {
    m_imgNormal.Reset(normal);
    m_imgPressed.Reset(pressed);
    m_imgHover.Reset(hover);
    m_drawMode = drawMode;
}

void CxSkinButton::SetLinkTarget(std::u16string_view target) {
    m_linkTarget = target;
    std::replace(m_linkTarget.begin(), m_linkTarget.end(), u';', u'&');
}

void CxSkinButton::SetHoverTip(std::u16string_view text) {
    if (Hwnd() == nullptr) return;
    m_tipText = framework::Wide(text);
    if (m_tipState == TipState::Made) {
        m_tip.UpdateTipText(Hwnd(), m_tipText.c_str());
    } else if (m_tipState == TipState::None) {
        m_tipState = TipState::Wanted;
    }
}

// A tip that cannot be made is not tried again at every move.
void CxSkinButton::MakeTip() {
    if (m_tipState != TipState::Wanted) return;
    m_tipState = TipState::Failed;
    if (!m_tip.Create(Hwnd(), 0)) return;
    if (!m_tip.AddTool(Hwnd(), m_tipText.c_str())) return;
    m_tip.Activate(true);
    m_tipState = TipState::Made;
}

COLORREF CxSkinButton::SetCaptionColour(COLORREF colour) noexcept { return std::exchange(m_captionColour, colour); }

LRESULT CxSkinButton::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_MOUSEMOVE: return OnMouseMove(wParam, lParam);
        case WM_MOUSELEAVE: return OnMouseLeave();
        case WM_LBUTTONDOWN: return OnLButtonDown(wParam, lParam);
        case WM_LBUTTONDBLCLK: return OnLButtonDblClk(wParam, lParam);
        case WM_LBUTTONUP: return OnLButtonUp(wParam, lParam);
        case WM_KEYDOWN: return OnKeyDown(wParam, lParam);
        case WM_KILLFOCUS: return OnKillFocus();
        case WM_DESTROY: return OnDestroy();
        case BM_SETCHECK: return OnSetCheck(wParam);
        case BM_GETCHECK: return m_checked ? BST_CHECKED : BST_UNCHECKED;
        case WM_ERASEBKGND: return TRUE;  // DrawItem covers every pixel
        default: return Default();
    }
}

LRESULT CxSkinButton::OnMouseMove(WPARAM wParam, LPARAM lParam) {
    MakeTip();
    RelayToTip(WM_MOUSEMOVE, wParam, lParam);
    if (m_pressed && ::GetCapture() == Hwnd()) {
        const bool over = IsOverThisButton(lParam);
        if (over != IsPushed()) {
            SetPushed(over);
            Repaint();
        }
    } else if (!m_hovering && TrackLeave(false)) {
        m_hovering = true;
        Repaint();
    }
    return Default();
}

LRESULT CxSkinButton::OnMouseLeave() {
    m_hovering = false;
    Repaint();
    return 0;
}

LRESULT CxSkinButton::OnLButtonDown(WPARAM wParam, LPARAM lParam) {
    RelayToTip(WM_LBUTTONDOWN, wParam, lParam);
    // No hover look while the button is held.
    if (m_hovering && TrackLeave(true)) m_hovering = false;
    const LRESULT result = Default();  // capture, focus and the pushed look
    m_pressed = true;
    return result;
}

LRESULT CxSkinButton::OnLButtonDblClk(WPARAM wParam, LPARAM lParam) {
    // A double click is just a second press: no double-click notification.
    SendMessage(WM_LBUTTONDOWN, wParam, lParam);
    return 0;
}

LRESULT CxSkinButton::OnLButtonUp(WPARAM wParam, LPARAM lParam) {
    if (m_kind == Kind::Toggle && IsOverThisButton(lParam)) SendMessage(BM_SETCHECK, m_checked ? 0 : 1);
    RelayToTip(WM_LBUTTONUP, wParam, lParam);
    m_pressed = false;
    return Default();  // releases the capture and, over the button, reports the click
}

LRESULT CxSkinButton::OnKeyDown(WPARAM wParam, LPARAM lParam) {
    // Bit 30: the key was already down, a repeat of a held key. Holding the
    // space bar must flip the state once, not at the keyboard's repeat rate.
    const bool repeat = (lParam & (1L << 30)) != 0;
    if (m_kind == Kind::Toggle && wParam == VK_SPACE && !repeat) SendMessage(BM_SETCHECK, m_checked ? 0 : 1);
    return Default();
}

LRESULT CxSkinButton::OnKillFocus() {
    if (::GetCapture() == Hwnd()) {
        ::ReleaseCapture();
        m_pressed = false;
    }
    return Default();
}

LRESULT CxSkinButton::OnDestroy() {
    // A child cannot own a pop-up: the system gives the tip to the top-level
    // window, which may well outlive this button.
    m_tip.DestroyWindow();
    return Default();
}

LRESULT CxSkinButton::OnSetCheck(WPARAM wParam) {
    m_checked = wParam != 0 && m_kind == Kind::Toggle;
    Repaint();
    return 0;
}

void CxSkinButton::OnClicked() {
    if (::GetCapture() == Hwnd()) ::ReleaseCapture();
    m_pressed = false;
    if (!m_linkTarget.empty()) framework::ShellOpen(m_linkTarget);
}

void CxSkinButton::DrawItem(const DRAWITEMSTRUCT& item) {
    POINT cursor;
    if (m_pressed && ::GetCapture() == Hwnd() && ::GetCursorPos(&cursor)) {
        // The pushed look follows the cursor while the button is held; the
        // change brings a fresh DrawItem.
        const bool over = ::WindowFromPoint(cursor) == Hwnd();
        const bool pushed = IsPushed();
        if (over != pushed) {
            SetPushed(over);
            return;
        }
    }

    const HDC dc = item.hDC;
    std::wstring caption(static_cast<std::size_t>(::GetWindowTextLengthW(Hwnd())) + 1, L'\0');
    caption.resize(static_cast<std::size_t>(::GetWindowTextW(Hwnd(), caption.data(), static_cast<int>(caption.size()))));

    // The menu font is made for the system's DPI; the button is drawn at its owner's.
    const skin::DisplayScale scale(m_dpi != 0 ? m_dpi : framework::WindowDpi(Hwnd()));
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    framework::UniqueFont menuFont;
    if (::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
        metrics.lfMenuFont.lfHeight = scale.FontHeight(metrics.lfMenuFont.lfHeight, framework::SystemDpi());
        const LOGFONTW font = framework::ForPackageText(metrics.lfMenuFont, m_captionCodePage);
        menuFont.Reset(::CreateFontIndirectW(&font));
    }
    framework::SelectScope selectFont(dc, menuFont ? menuFont.Get() : ::GetCurrentObject(dc, OBJ_FONT));
    const int oldBkMode = ::SetBkMode(dc, TRANSPARENT);

    const RECT& rect = item.rcItem;
    RECT captionRect{rect.left + scale.Px(2), rect.top, rect.right - scale.Px(2), rect.bottom};
    if ((item.itemState & ODS_SELECTED) != 0 || m_checked) {
        if (m_imgPressed) {
            DrawPicture(dc, m_imgPressed.Get(), rect);
        } else {
            FillButtonFace(dc, rect);
        }
        ::OffsetRect(&captionRect, scale.Px(1), scale.Px(1));
    } else if (!m_imgNormal) {
        FillButtonFace(dc, rect);
    } else if (m_hovering && m_imgHover) {
        DrawPicture(dc, m_imgHover.Get(), rect);
    } else {
        DrawPicture(dc, m_imgNormal.Get(), rect);
    }

    if (!caption.empty()) {
        const COLORREF oldColour = ::SetTextColor(dc, m_captionColour);
        ::DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &captionRect,
                    DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        ::SetTextColor(dc, oldColour);
    }
    ::SetBkMode(dc, oldBkMode);
}

void CxSkinButton::DrawPicture(HDC dc, HBITMAP picture, const RECT& rect) const noexcept {
    BITMAP info{};
    if (::GetObjectW(picture, sizeof info, &info) == 0) return;
    const int pictureWidth = info.bmWidth;
    const int pictureHeight = std::abs(info.bmHeight);
    framework::UniqueMemoryDc memory(::CreateCompatibleDC(dc));
    if (!memory) return;
    framework::SelectScope selectPicture(memory.Get(), picture);
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    if (m_drawMode == 1) {
        const int oldMode = ::SetStretchBltMode(dc, COLORONCOLOR);
        ::StretchBlt(dc, rect.left, rect.top, width, height, memory.Get(), 0, 0, pictureWidth, pictureHeight, SRCCOPY);
        ::SetStretchBltMode(dc, oldMode);
        return;
    }
    // A button larger than its picture shows the button face around it
    // rather than whatever lies beyond the picture's edge.
    if (pictureWidth < width || pictureHeight < height) FillButtonFace(dc, rect);
    ::BitBlt(dc, rect.left, rect.top, std::min(width, pictureWidth), std::min(height, pictureHeight), memory.Get(), 0,
             0, SRCCOPY);
}

void CxSkinButton::RelayToTip(UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    if (m_tip.Hwnd() == nullptr) return;
    MSG msg{};
    msg.hwnd = Hwnd();
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = static_cast<DWORD>(::GetMessageTime());
    msg.pt = ClientPoint(lParam);
    ::ClientToScreen(Hwnd(), &msg.pt);
    m_tip.RelayEvent(msg);
}

bool CxSkinButton::IsOverThisButton(LPARAM clientPoint) const noexcept {
    POINT point = ClientPoint(clientPoint);
    ::ClientToScreen(Hwnd(), &point);
    return ::WindowFromPoint(point) == Hwnd();
}

bool CxSkinButton::TrackLeave(bool cancel) noexcept {
    TRACKMOUSEEVENT request{};
    request.cbSize = sizeof request;
    request.dwFlags = TME_LEAVE | (cancel ? TME_CANCEL : 0);
    request.hwndTrack = Hwnd();
    request.dwHoverTime = HOVER_DEFAULT;
    return ::_TrackMouseEvent(&request) != FALSE;
}

void CxSkinButton::Repaint() noexcept { ::InvalidateRect(Hwnd(), nullptr, TRUE); }
