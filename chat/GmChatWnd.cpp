#include "chat/GmChatWnd.h"

#include <string>

#include "framework/Dpi.h"
#include "framework/Gdi.h"
#include "framework/Text.h"
#include "framework/TextFont.h"
#include "game/WindowRects.h"
#include "skin/ButtonPictures.h"

namespace {

constexpr COLORREF kBorder = 0x002F6F8B;
constexpr COLORREF kControlText = 0x0042A7C8;
constexpr UINT kChatLookupAnswer = WM_APP + 0x130;

constexpr char kStyleName[] = "config/style.png";

const wchar_t* ChatWindowClass() noexcept {
    static const wchar_t kName[] = L"GameClient.GmChat";
    static const ATOM atom = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = ::DefWindowProcW;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.hbrBackground = static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH));
        wc.lpszClassName = kName;
        return ::RegisterClassExW(&wc);
    }();
    return atom != 0 ? kName : nullptr;
}

}  // namespace

CGmChatWnd::CGmChatWnd(GmChatOwner owner) : m_owner(std::move(owner)) {}

CGmChatWnd::~CGmChatWnd() {
    m_lookup.Release();
    m_pCloseButton.reset();
    m_page.Unbind();
    m_pBrowser.reset();
    DestroyWindow();
}

// Made hidden: it would only be shown to be hidden again at once, which
// costs a paint nobody sees and flashes it at the corner of the screen.
bool CGmChatWnd::Create(const RECT& rect) noexcept {
    return CreateEx(0, ChatWindowClass(), L"", 0x90010000 & ~WS_VISIBLE, rect, nullptr, 0);
}

LRESULT CGmChatWnd::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE: return OnCreate();
        case WM_PAINT:
            OnPaint();
            return 0;
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORSCROLLBAR:
            return OnCtlColor(reinterpret_cast<HDC>(wParam));
        case WM_COMMAND:
            if (LOWORD(wParam) == 185) {
                ::ShowWindow(Hwnd(), SW_HIDE);
                return 0;
            }
            break;
        case WM_NCHITTEST:
            // The whole surface drags the window.
            Default();
            return HTCAPTION;
        case framework::kDpiChangedMessage: return OnDpiChanged(wParam, lParam);
        case kChatLookupAnswer:
            OnChatLookupAnswer();
            return 0;
        case WM_DESTROY:
            // No answer may come to a window that is going. Nothing waits for
            // the lookup: the game window's close button ends this window
            // before it asks the player, and a request that a WinINet does
            // not end at once (Wine's finishes a call blocked on a closed
            // handle at its own time-out) would hold that question back.
            m_lookup.Release();
            break;
        default: break;
    }
    return Default();
}

LRESULT CGmChatWnd::OnCreate() {
    if (Default() == -1) return -1;
    m_scale = skin::DisplayScale(framework::WindowDpi(Hwnd()));
    if (!m_owner.config.LoadPackageImage(kStyleName, m_style.One())) return 0;
    skin::LoadDoublePicture(m_owner.config, m_scale, kStyleName, m_style);
    if (!CreateCloseButton()) return 0;
    if (!CreateBrowser()) return 0;
    StartChatLookup();
    return 0;
}

game::ChatGeometry CGmChatWnd::Geometry() const noexcept {
    const auto& buttons = m_owner.config.GameButtons();
    const auto& pics = m_owner.config.GamePics();
    int x = 0, y = 0, width = 0, height = 0;
    if (!buttons.empty() && buttons[0].image >= 1 && buttons[0].image <= static_cast<int>(pics.size())) {
        x = buttons[0].x;
        y = buttons[0].y;
        width = pics[buttons[0].image - 1].width;
        height = pics[buttons[0].image - 1].height;
    }
    return game::ScaledChatGeometry(m_scale, m_owner.pageWidth, m_owner.pageHeight,
                                    m_owner.border, x, y, width, height);
}

SIZE CGmChatWnd::WindowSize() const noexcept {
    const game::ChatGeometry geometry = Geometry();
    return SIZE{geometry.width, geometry.height};
}

bool CGmChatWnd::CreateCloseButton() {
    const auto& buttons = m_owner.config.GameButtons();
    const auto& pics = m_owner.config.GamePics();
    // Without a first button entry naming a picture the window has no close
    // button; its page still loads.
    if (buttons.empty() || buttons[0].image < 1 || buttons[0].image > static_cast<int>(pics.size())) return true;
    const config::GameButtonEntry& gb = buttons[0];
    m_pCloseButton = std::make_unique<CxSkinButton>();
    if (!m_pCloseButton->Create(framework::Wide(gb.title).c_str(), WS_CHILD | WS_VISIBLE, game::ToRect(Geometry().closeButton), Hwnd(),
                                180 + static_cast<UINT>(gb.type))) {
        m_pCloseButton.reset();
        return false;
    }
    m_pCloseButton->SetTag(static_cast<std::uint8_t>(gb.type));
    m_pCloseButton->SetCaptionCodePage(m_owner.config.Global().codepage);
    ScaleCloseButton(Geometry());
    return true;
}

void CGmChatWnd::ScaleCloseButton(const game::ChatGeometry& geometry) {
    if (!m_pCloseButton) return;
    const config::GameButtonEntry& gb = m_owner.config.GameButtons()[0];
    const config::GamePicEntry& pic = m_owner.config.GamePics()[gb.image - 1];
    const game::Rect at = geometry.closeButton;
    skin::CutStatePictures(m_style, m_scale, {pic.x, pic.y, pic.x + pic.width, pic.y + pic.height}, pic.interval,
                           at.Width(), at.Height())
        .GiveTo(*m_pCloseButton, false);
    m_pCloseButton->SetDisplayDpi(m_scale.Dpi());
}

bool CGmChatWnd::CreateBrowser() {
    m_browserRect = game::ToRect(Geometry().browser);
    m_pBrowser = std::make_unique<CWebBrowserEx>();
    m_pBrowser->SetDisplayDpi(m_scale.Dpi());
    if (!m_pBrowser->Create(L"", 0x50001000, m_browserRect, Hwnd(), kBrowserId)) {
        m_pBrowser.reset();
        return false;
    }
    return true;
}

void CGmChatWnd::StartChatLookup() {
    m_lookup.NotifyTo(Hwnd(), kChatLookupAnswer);
    m_lookup.Start(game::ChatUrlJob(m_owner.config.Global()));
}

void CGmChatWnd::OnChatLookupAnswer() {
    for (const game::LookupAnswer& answer : m_lookup.TakeAnswers()) {
        // A refused chat lookup leaves the window without a page, quietly:
        // the game itself is not affected and the player has not asked for
        // the chat.
        if (answer.kind == game::LookupKind::ChatUrl && answer.outcome.taken && !answer.text.empty())
            LoadChatPage(answer.text);
    }
}

void CGmChatWnd::LoadChatPage(const std::u16string& chatUrl) {
    if (!m_pBrowser) return;
    m_pBrowser->Navigate(u"about:blank");
    m_pBrowser->SetExternal(m_owner.pageObject);
    m_pBrowser->AttachUIHandler();
    m_pBrowser->put_Silent(true);
    m_pBrowser->Navigate(chatUrl);
}

// Moved to a monitor of another scale: laid out again at the rectangle the
// system suggests.
LRESULT CGmChatWnd::OnDpiChanged(WPARAM wParam, LPARAM lParam) {
    m_scale = skin::DisplayScale(framework::DpiOfMessage(wParam));
    skin::LoadDoublePicture(m_owner.config, m_scale, kStyleName, m_style);
    const game::ChatGeometry geometry = Geometry();
    if (const RECT* suggested = framework::SuggestedRect(lParam)) {
        ::SetWindowPos(Hwnd(), nullptr, suggested->left, suggested->top, geometry.width, geometry.height,
                       SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (m_pCloseButton) {
        const game::Rect at = geometry.closeButton;
        ::MoveWindow(m_pCloseButton->Hwnd(), at.left, at.top, at.Width(), at.Height(), FALSE);
        ScaleCloseButton(geometry);
    }
    if (m_pBrowser) {
        m_browserRect = game::ToRect(geometry.browser);
        ::MoveWindow(m_pBrowser->Hwnd(), m_browserRect.left, m_browserRect.top, m_browserRect.right - m_browserRect.left,
                     m_browserRect.bottom - m_browserRect.top, TRUE);
        m_pBrowser->SetDisplayDpi(m_scale.Dpi());
    }
    ::InvalidateRect(Hwnd(), nullptr, TRUE);
    return 0;
}

void CGmChatWnd::OnPaint() {
    framework::PaintScope paint(Hwnd());
    RECT client{};
    ::GetClientRect(Hwnd(), &client);
    framework::UniqueBrush background(
        ::CreateSolidBrush(static_cast<COLORREF>(m_owner.config.Global().titleBandColor)));
    ::FillRect(paint.Dc(), &client, background.Get());
    framework::UniquePen pen(::CreatePen(PS_SOLID, m_scale.Px(4), kBorder));
    {
        framework::SelectScope select(paint.Dc(), pen.Get());
        const POINT lines[4][2] = {{{0, 0}, {client.right, 0}},
                                   {{client.right, 0}, {client.right, client.bottom}},
                                   {{0, 0}, {0, client.bottom}},
                                   {{0, client.bottom}, {client.right, client.bottom}}};
        for (const auto& line : lines) {
            ::MoveToEx(paint.Dc(), line[0].x, line[0].y, nullptr);
            ::LineTo(paint.Dc(), line[1].x, line[1].y);
        }
    }
    DrawChatTitle();
}

void CGmChatWnd::DrawChatTitle() {
    wchar_t title[256] = L"";
    ::GetWindowTextW(Hwnd(), title, 256);
    LOGFONTW description = framework::PackageGuiFont(m_owner.config.Global().codepage);
    description.lfWeight = FW_BOLD;
    description.lfHeight = m_scale.FontHeight(description.lfHeight, framework::SystemDpi());
    framework::UniqueFont font(::CreateFontIndirectW(&description));
    framework::WindowDc dc(Hwnd());
    framework::SelectScope select(dc.Get(), font.Get());
    ::SetBkMode(dc.Get(), TRANSPARENT);
    ::SetTextColor(dc.Get(), static_cast<COLORREF>(m_owner.config.Global().titleColor));
    const game::Point at = Geometry().title;
    ::TextOutW(dc.Get(), at.x, at.y, title, lstrlenW(title));
}

LRESULT CGmChatWnd::OnCtlColor(HDC dc) {
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, kControlText);
    if (!m_black) m_black.Reset(::CreateSolidBrush(RGB(0, 0, 0)));
    return reinterpret_cast<LRESULT>(m_black.Get());
}

bool CGmChatWnd::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) m_enterPressed = true;
    return false;
}

bool CGmChatWnd::TakeEnterPressed() noexcept {
    const bool pressed = m_enterPressed;
    m_enterPressed = false;
    return pressed;
}

HRESULT CGmChatWnd::OnControlEvent(UINT controlId, DISPID dispid, DISPPARAMS*) {
    if (controlId != kBrowserId || dispid != 259 || !m_pBrowser) return S_OK;
    framework::ComPtr<IDispatch> document = m_pBrowser->get_Document();
    if (document) m_page.BindDocument(document.Get());
    ::ShowWindow(m_pBrowser->Hwnd(), SW_SHOW);
    return S_OK;
}

void CGmChatWnd::ShowGmName(DISPPARAMS* params) {
    // Without a name in text there is nothing to show.
    if (params == nullptr || params->cArgs == 0) return;
    const VARIANT& arg = params->rgvarg[params->cArgs - 1];
    std::u16string taken;
    if (!TakePageText(arg, taken)) return;
    const std::wstring name = framework::Wide(taken);
    ::SetWindowTextW(Hwnd(), name.c_str());

    CxSkinButton* button = m_owner.gmButton;
    if (button == nullptr) return;
    ::SetWindowTextW(button->Hwnd(), name.c_str());
    int maxCharWidth = 0;
    {
        framework::WindowDc dc(button->Hwnd());
        TEXTMETRICW metrics{};
        if (::GetTextMetricsW(dc.Get(), &metrics)) maxCharWidth = metrics.tmMaxCharWidth;
    }
    // The entry counts in the package's units; the button is measured in pixels.
    const int textWidth = m_owner.scale->Units(maxCharWidth * static_cast<int>(::SysStringLen(arg.bstrVal)));
    auto& entries = m_owner.config.GameButtons();
    const int index = button->GetEntryIndex();
    if (index >= 0 && index < static_cast<int>(entries.size())) {
        config::GameButtonEntry& entry = entries[index];
        const auto& pics = m_owner.config.GamePics();
        const int pictureWidth =
            entry.image >= 1 && entry.image <= static_cast<int>(pics.size()) ? pics[entry.image - 1].width : 0;
        entry.x -= textWidth - pictureWidth;
        entry.width = textWidth;
    }
    ::ShowWindow(button->Hwnd(), SW_SHOWNORMAL);
    m_owner.relayout();
}
