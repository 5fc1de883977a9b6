#include "launcher/LauncherDialogs.h"

#include "framework/Dpi.h"
#include "framework/Text.h"
#include "launcher/LauncherRules.h"
#include "skin/ButtonPictures.h"

namespace {

constexpr UINT kConfirmStyle = 0x3101;  // OK and Cancel, Cancel the default, modal to everything

RECT ToRect(const skin::Box& b) { return RECT{b.left, b.top, b.right, b.bottom}; }


std::u16string ModulePath() {
    wchar_t path[MAX_PATH * 2] = L"";
    ::GetModuleFileNameW(nullptr, path, MAX_PATH * 2);
    return framework::FromWide(path);
}

}  // namespace

CLauncherStandardDlg::CLauncherStandardDlg(config::ConfigStore& config, GameUrlSink sink, framework::Window* frame)
    : CStandardDialog(kTemplate, RGB(0, 0, 0), frame), m_config(config), m_sink(std::move(sink)) {}

CLauncherStandardDlg::~CLauncherStandardDlg() {
    m_pages.clear();
    m_buttons.clear();
}

BOOL CLauncherStandardDlg::OnInitDialog() {
    CStandardDialog::OnInitDialog();
    framework::Window* frame = GetOwnerFrame();
    if (frame == nullptr) return FALSE;
    m_scale = skin::DisplayScale(framework::WindowDpi(Hwnd()));
    const auto& g = m_config.Global();
    m_centerColour = static_cast<COLORREF>(g.loginCenterColor);
    const std::wstring title = framework::Wide(g.title);
    ::SetWindowTextW(Hwnd(), title.c_str());
    ::SetWindowTextW(frame->Hwnd(), title.c_str());

    const auto& links = m_config.Links();
    for (std::size_t i = 0; i < links.size(); ++i) {
        const config::LinkEntry& link = links[i];
        const launcher::LinkKind kind = launcher::KindOfLink(link.type);
        const bool made = kind == launcher::LinkKind::Button ? CreateButton(link, static_cast<int>(i) + 1)
                          : kind == launcher::LinkKind::Page ? CreatePage(link)
                                                             : true;
        if (!made) return FALSE;
        if (kind == launcher::LinkKind::Button) m_buttonLinks.push_back(i);
        if (kind == launcher::LinkKind::Page) m_pageLinks.push_back(i);
    }
    return TRUE;
}

// Every edge of a control scaled on its own: a button ending where the
// picture ends still ends there.
RECT CLauncherStandardDlg::ButtonRect(const config::LinkEntry& link, const framework::CImage& resting) const noexcept {
    return ToRect(m_scale.Edges(launcher::LinkButtonBox(link.x, link.y, resting.GetWidth(), resting.GetHeight())));
}

RECT CLauncherStandardDlg::PageBox(const config::LinkEntry& link) const noexcept {
    return ToRect(m_scale.Edges(launcher::LinkPageBox(link.x, link.y, link.width, link.height)));
}

HBITMAP CLauncherStandardDlg::ButtonPicture(int number, char state, skin::ScaledPictures& pictures, const RECT& rect) {
    if (m_scale.IsIdentity()) return pictures.One().Detach();
    skin::LoadDoublePicture(m_config, m_scale, launcher::LinkPictureName(number, state), pictures);
    // Their black is the dialog's transparency key, which must stay exact.
    return pictures.Whole(m_scale, rect.right - rect.left, rect.bottom - rect.top, skin::PictureUse::ColourKeyed);
}

bool CLauncherStandardDlg::CreateButton(const config::LinkEntry& link, int number) {
    skin::ScaledPictures normal;
    if (!m_config.LoadPackageImage(launcher::LinkPictureName(number, 'n').c_str(), normal.One())) return false;
    auto button = std::make_unique<CxSkinButton>();
    const RECT rect = ButtonRect(link, normal.One());
    if (!button->Create(L"", WS_CHILD | WS_VISIBLE, rect, Hwnd(), kButtonIdBase + static_cast<UINT>(link.type))) {
        return false;
    }
    skin::ScaledPictures pressed, hover;
    if (!m_config.LoadPackageImage(launcher::LinkPictureName(number, 'd').c_str(), pressed.One())) return false;
    if (!m_config.LoadPackageImage(launcher::LinkPictureName(number, 'o').c_str(), hover.One())) return false;
    button->SetDisplayDpi(m_scale.Dpi());
    button->SetStateImages(ButtonPicture(number, 'n', normal, rect), ButtonPicture(number, 'd', pressed, rect),
                           ButtonPicture(number, 'o', hover, rect), 0);
    button->SetLinkTarget(link.url);
    button->SetTag(static_cast<std::uint8_t>(link.type));
    m_buttons.push_back(std::move(button));
    return true;
}

bool CLauncherStandardDlg::CreatePage(const config::LinkEntry& link) {
    const RECT rect = PageBox(link);
    const UINT id = kFirstPageId + static_cast<UINT>(m_pages.size());
    m_pages.push_back(std::make_unique<CWebBrowserEx>());
    m_pageRect = rect;
    CWebBrowserEx& page = *m_pages.back();
    page.SetDisplayDpi(m_scale.Dpi());
    if (!page.Create(L"", WS_CHILD | WS_VISIBLE, rect, Hwnd(), id)) return false;
    page.put_Width(0);
    page.put_Height(0);
    page.SetRedraw(false);
    page.Navigate(u"about:blank");
    page.AttachUIHandler();
    page.put_Silent(true);
    const std::u16string& handover = GetHandoverText();
    page.Navigate(!handover.empty() ? handover : link.url);
    return true;
}

bool CLauncherStandardDlg::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_KEYDOWN &&
        launcher::PageKeyVerdict(static_cast<unsigned>(msg->wParam)) == launcher::KeyVerdict::Skip) {
        return false;
    }
    return CStandardDialog::PreTranslateMessage(msg);
}

LRESULT CLauncherStandardDlg::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        OnPaint();
        return 0;
    }
    return CStandardDialog::HandleMessage(message, wParam, lParam);
}

// loginCenterColor has never had a visible effect and operators' packages
// carry whatever value: it is kept, and nothing is painted with it.
void CLauncherStandardDlg::OnPaint() { Default(); }

bool CLauncherStandardDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    switch (LOWORD(wParam)) {
        case kButtonIdBase + 2: OnMinimise(); return true;
        case kButtonIdBase + 3: OnCloseButton(); return true;
        default: return CStandardDialog::OnCommand(wParam, lParam);
    }
}

void CLauncherStandardDlg::OnMinimise() {
    ::ShowWindow(Hwnd(), SW_MINIMIZE);
    if (framework::Window* frame = GetOwnerFrame()) ::ShowWindow(frame->Hwnd(), SW_MINIMIZE);
}

void CLauncherStandardDlg::OnCloseButton() {
    const std::wstring caption = framework::Wide(launcher::CaptionFromModulePath(ModulePath()));
    const std::wstring text = framework::Wide(m_config.Global().closeMsg);
    if (::MessageBoxW(Hwnd(), text.c_str(), caption.c_str(), kConfirmStyle) == IDOK) OnOK();
}

HRESULT CLauncherStandardDlg::OnControlEvent(UINT controlId, DISPID dispid, DISPPARAMS* params) {
    if (controlId != kFirstPageId || params == nullptr) return S_OK;
    if (dispid == 259 && params->cArgs >= 2) RevealPages(EventUrl(params->rgvarg[0]));
    if (dispid == 250 && params->cArgs >= 7) CatchGamePage(params);
    return S_OK;
}

void CLauncherStandardDlg::RevealPages(const std::u16string& url) {
    if (!launcher::RevealsPage(url)) return;
    m_pagesRevealed = true;
    for (const auto& page : m_pages) {
        page->put_Width(m_pageRect.right - m_pageRect.left);
        page->put_Height(m_pageRect.bottom - m_pageRect.top);
        page->SetRedraw(true);
    }
}

void CLauncherStandardDlg::CatchGamePage(DISPPARAMS* params) {
    // BeforeNavigate2's arguments, last first: Cancel, Headers, PostData,
    // TargetFrameName, Flags, URL, the frame.
    const std::u16string url = EventUrl(params->rgvarg[5]);
    launcher::QqLoginHosts hosts;
    hosts.oauth = m_config.Global().qqOAuthHost;
    hosts.login = m_config.Global().qqLoginHost;
    if (!launcher::IsGamePage(url, m_config.GameHeader(), hosts)) return;
    if (m_sink) m_sink(url);
    VARIANT& cancel = params->rgvarg[0];
    if (cancel.vt == (VT_BOOL | VT_BYREF) && cancel.pboolVal != nullptr) *cancel.pboolVal = VARIANT_TRUE;
    OnOK();
}

void CLauncherStandardDlg::ApplyScale(const skin::DisplayScale& scale) {
    if (scale.Dpi() == m_scale.Dpi()) return;
    m_scale = scale;
    const auto& links = m_config.Links();
    for (std::size_t k = 0; k < m_buttons.size() && k < m_buttonLinks.size(); ++k) {
        const std::size_t i = m_buttonLinks[k];
        const int number = static_cast<int>(i) + 1;
        skin::ScaledPictures normal, pressed, hover;
        // The pictures were read at start-up; they are read the same way again.
        if (!m_config.LoadOptionalPackageImage(launcher::LinkPictureName(number, 'n').c_str(), normal.One()) ||
            !m_config.LoadOptionalPackageImage(launcher::LinkPictureName(number, 'd').c_str(), pressed.One()) ||
            !m_config.LoadOptionalPackageImage(launcher::LinkPictureName(number, 'o').c_str(), hover.One())) {
            continue;
        }
        const RECT rect = ButtonRect(links[i], normal.One());
        CxSkinButton& button = *m_buttons[k];
        ::MoveWindow(button.Hwnd(), rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, FALSE);
        button.SetDisplayDpi(m_scale.Dpi());
        button.SetStateImages(ButtonPicture(number, 'n', normal, rect), ButtonPicture(number, 'd', pressed, rect),
                              ButtonPicture(number, 'o', hover, rect), 0);
    }
    for (std::size_t k = 0; k < m_pages.size() && k < m_pageLinks.size(); ++k) {
        m_pageRect = PageBox(links[m_pageLinks[k]]);
        ::MoveWindow(m_pages[k]->Hwnd(), m_pageRect.left, m_pageRect.top, m_pageRect.right - m_pageRect.left,
                     m_pageRect.bottom - m_pageRect.top, FALSE);
        m_pages[k]->SetDisplayDpi(m_scale.Dpi());
    }
    if (m_pagesRevealed) {
        for (const auto& page : m_pages) {
            page->put_Width(m_pageRect.right - m_pageRect.left);
            page->put_Height(m_pageRect.bottom - m_pageRect.top);
        }
    }
    ::InvalidateRect(Hwnd(), nullptr, TRUE);
}

CLauncherTranslucentDlg::CLauncherTranslucentDlg(Gdiplus::Bitmap* background, std::u16string_view startUrl,
                                                 framework::Window* parent, config::ConfigStore& config,
                                                 GameUrlSink sink)
    : CTranslucentDialog(kTemplate, background, parent),
      m_startUrl(config::FitField(startUrl, 256)),
      m_config(config),
      m_sink(std::move(sink)) {}

CStandardDialog* CLauncherTranslucentDlg::CreateCompanion() {
    m_pPage = new CLauncherStandardDlg(m_config, m_sink, this);
    m_pPage->SetHandoverText(m_startUrl);
    m_pPage->SetOwnerFrame(this);
    return m_pPage;
}

bool CLauncherTranslucentDlg::LoadDoublePicture(framework::CImage& picture) {
    return m_config.LoadOptionalPackageImage("config/main1@2x.png", picture);
}

bool CLauncherTranslucentDlg::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_KEYDOWN) {
        const bool ctrl = (::GetKeyState(VK_CONTROL) & 0x8000) != 0;
        const bool shift = (::GetKeyState(VK_SHIFT) & 0x8000) != 0;
        switch (launcher::FrameKeyVerdict(static_cast<unsigned>(msg->wParam), ctrl, shift)) {
            case launcher::KeyVerdict::Skip: return false;
            case launcher::KeyVerdict::Discard: return true;
            case launcher::KeyVerdict::Pass: break;
        }
    }
    return CTranslucentDialog::PreTranslateMessage(msg);
}
