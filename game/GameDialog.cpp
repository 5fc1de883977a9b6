#include "game/GameDialog.h"

#include <cstring>

#include "chat/GmChatWnd.h"
#include "framework/Dpi.h"
#include "framework/Monitors.h"
#include "framework/Text.h"
#include "framework/TextFont.h"
#include "framework/WinApp.h"
#include "game/AccountLookup.h"
#include "game/Lookups.h"
#include "game/Screenshot.h"
#include "game/ScreenshotNaming.h"
#include "update/BackgroundUpdate.h"

namespace {

constexpr UINT kBlinkTick = WM_APP + 0x120;
constexpr UINT kEndFromPage = WM_APP + 0x121;
constexpr UINT kLookupAnswers = WM_APP + 0x122;
constexpr UINT kAudioDeviceChanged = WM_APP + 0x123;
constexpr UINT kUpdateNotice = WM_APP + 0x124;
constexpr UINT_PTR kNoticeTimer = 1;
constexpr UINT kNoticeMs = 4000;
constexpr UINT kConfirmStyle = 0x3101;  // OK and Cancel, Cancel the default, modal to everything
constexpr int kGmButtonType = 14;
constexpr int kPageLinkType = 12;
constexpr int kReloadType = 15;
constexpr int kCheckBoxType = 18;
constexpr int kSoundType = 19;
constexpr int kScreenshotType = 20;

RECT ToRect(const game::Rect& r) { return RECT{r.left, r.top, r.right, r.bottom}; }

game::Rect ToBox(const RECT& r) { return game::Rect{r.left, r.top, r.right, r.bottom}; }


// COM identity: two interface pointers of one object answer the same IUnknown.
bool SameObject(IUnknown* a, IUnknown* b) {
    if (a == nullptr || b == nullptr) return false;
    framework::ComPtr<IUnknown> ua, ub;
    if (FAILED(a->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(ua.Put())))) return false;
    if (FAILED(b->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(ub.Put())))) return false;
    return ua.Get() == ub.Get();
}

}  // namespace

CGameDialog::CGameDialog(config::ConfigStore& config, GameDialogCallback::HostResolver host,
                         framework::Window* parent, game::ProcessSound* sound)
    : Dialog(kTemplate, parent),
      m_config(config),
      m_hostResolver(host),
      m_external(std::make_unique<GameDialogCallback>(host)),
      m_ownSound(sound != nullptr ? nullptr : std::make_unique<game::ProcessSound>()),
      m_sound(sound != nullptr ? sound : m_ownSound.get()),
      m_soundState(m_sound->IsMuted()) {
    m_keyActions.fill(game::KeyAction::None);
    m_icon = ::LoadIconW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(128));
}

CGameDialog::~CGameDialog() {
    // The chat window and the browser go before the script object their pages use.
    m_chatWnd.reset();
    m_buttons.clear();
    m_page.Unbind();
    m_browser.reset();
}

void CGameDialog::SetGameUrl(std::u16string_view url) { m_gameUrl = config::FitField(url, 256); }

// ---------------------------------------------------------------- initialisation

BOOL CGameDialog::OnInitDialog() {
    Dialog::OnInitDialog();
    framework::KeepOwnLayoutOnDpiChange(Hwnd());
    m_scale = skin::DisplayScale(framework::WindowDpi(Hwnd()));
    PrepareWindow();
    // The player's choice from the start: a mute the system kept from an
    // earlier run, ended before it could give the sound back, is not it.
    ApplySound();
    m_audioDevices.Start(Hwnd(), kAudioDeviceChanged);
    if (!LoadStyle()) return TRUE;
    ApplyServerKey();
    StartLookups();
    if (m_update != nullptr) m_update->NotifyTo(Hwnd(), kUpdateNotice);
    m_titleText = m_config.Global().title;
    CutFramePieces();
    if (!CreateBrowser()) return TRUE;
    if (!CreateButtons()) return TRUE;
    if (m_soundState.PlayerMuted()) ShowSoundButtons();
    if (!CreateLogo()) return TRUE;
    const auto& g = m_config.Global();
    m_titleRect = ToRect(game::ScaledRect(m_scale, game::TitleRect(g.titlex, g.titley, g.titleWidth, g.titleHeight)));
    m_titleColour = static_cast<COLORREF>(g.titleColor);
    ::SetWindowLongW(Hwnd(), GWL_EXSTYLE, ::GetWindowLongW(Hwnd(), GWL_EXSTYLE) | WS_EX_APPWINDOW);
    BindKeys();
    m_initDone = true;
    ApplyScaleHeldDuringInit();
    MaximiseToWorkArea();
    RelayoutChildren();
    CreateChatWindow();
    return TRUE;
}

void CGameDialog::PrepareWindow() {
    m_hotKeyRegistered = ::RegisterHotKey(Hwnd(), m_hotKeyId, MOD_ALT, 0x44) != FALSE;
    SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_icon));
    SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_icon));

    MakeTitleFont();

    const RECT wa = WorkArea();
    ::MoveWindow(Hwnd(), wa.left, wa.top, wa.right - wa.left, wa.bottom - wa.top, TRUE);
    UpdateMinimumSize();
    ::SetWindowTextW(Hwnd(), framework::Wide(m_config.Global().title).c_str());
}

// The GUI font is made for the system's DPI; the window may be on a monitor
// of another.
void CGameDialog::MakeTitleFont() {
    LOGFONTW font = framework::PackageGuiFont(m_config.Global().codepage);
    font.lfWeight = FW_BOLD;
    font.lfHeight = m_scale.FontHeight(font.lfHeight, framework::SystemDpi());
    m_titleFont.Reset(::CreateFontIndirectW(&font));
}

void CGameDialog::UpdateMinimumSize() {
    const auto& g = m_config.Global();
    const game::Point minimum =
        game::MinimumSize(m_scale.Px(g.minGameWidth), m_scale.Px(g.minGameHeight), ToBox(WorkArea()));
    m_minWidth = minimum.x;
    m_minHeight = minimum.y;
}

bool CGameDialog::LoadStyle() {
    if (!m_config.LoadPackageImage("config/style.png", m_style.One())) return false;
    LoadDoublePictures();
    return true;
}

// Read only where the scale uses them: at 100 % a package's double pictures
// cost nothing.
void CGameDialog::LoadDoublePictures() {
    if (!m_scale.PrefersDoublePictures()) return;
    if (m_style.Double().IsNull() && !m_style.One().IsNull()) {
        m_config.LoadOptionalPackageImage("config/style@2x.png", m_style.Double());
        m_style.DropUnfitDouble();
    }
    if (m_logoPictures.Double().IsNull() && !m_logoPictures.One().IsNull()) {
        m_config.LoadOptionalPackageImage("config/logo@2x.png", m_logoPictures.Double());
        m_logoPictures.DropUnfitDouble();
    }
}

void CGameDialog::ApplyServerKey() { m_serverNumber = game::ApplyServerKey(m_gameUrl, m_config.Global()); }

// The window does not wait for the platform service: the lookups run on
// threads of their own, both at once, and their answers come back as
// kLookupAnswers, handled once the window is up.
void CGameDialog::StartLookups() {
    m_lookups.NotifyTo(Hwnd(), kLookupAnswers);
    const config::GlobalSettings& g = m_config.Global();
    m_lookups.Start(game::UserNameJob(g));
    m_lookups.Start(game::ServerNameJob(g, m_serverNumber));
}

void CGameDialog::OnLookupAnswers() {
    for (const game::LookupAnswer& answer : m_lookups.TakeAnswers()) TakeLookupAnswer(answer);
    ReportRefusals();
}

// Each answer is stored as it would have been at start-up.
void CGameDialog::TakeLookupAnswer(const game::LookupAnswer& answer) {
    if (answer.outcome.failureText != nullptr) m_refusals.push_back(answer.outcome.failureText);
    if (!answer.outcome.taken) return;
    switch (answer.kind) {
        case game::LookupKind::UserName: m_userName = answer.text; break;
        case game::LookupKind::ServerName:
            m_serverName = answer.text;
            if (!m_pageTitleSet) {
                m_titleText =
                    game::TitleWithLateServerName(m_titleText, m_config.Global().title, answer.titleWithServerName);
            }
            break;
        case game::LookupKind::ChatUrl: return;
    }
    RepaintTitleBand();
}

void CGameDialog::RepaintTitleBand() {
    if (m_fullScreen) return;
    const RECT name = ToRect(game::ScaledUserNameRect(m_scale, m_anchorX, ToBox(m_titleRect)));
    RECT band{};
    ::UnionRect(&band, &m_titleRect, &name);
    ::InvalidateRect(Hwnd(), &band, TRUE);
}

// One message box at a time, over the window: an answer arriving while one
// is open waits for it to be closed.
void CGameDialog::ReportRefusals() {
    if (m_reportingRefusals) return;
    m_reportingRefusals = true;
    while (!m_refusals.empty()) {
        const wchar_t* text = m_refusals.front();
        m_refusals.pop_front();
        ReportLookupFailure(text);
    }
    m_reportingRefusals = false;
}

// A refused lookup is told to the player; the window goes on without its answer.
void CGameDialog::ReportLookupFailure(const wchar_t* text) const {
    if (text == nullptr) return;
    ::MessageBoxW(Hwnd(), text, framework::Wide(m_config.Global().title).c_str(), MB_OK | MB_ICONWARNING);
}

void CGameDialog::CutFramePieces() {
    const auto& pics = m_config.GamePics();
    const auto& edges = m_config.EdgeImages();
    m_edges = {};
    for (int i = 0; i < 8; ++i) {
        m_edgeBitmap[i].Reset();
        const int number = i < static_cast<int>(edges.size()) ? edges[i] : 0;
        // A piece whose number names no picture stays empty and takes no room.
        if (number < 1 || number > static_cast<int>(pics.size())) continue;
        const config::GamePicEntry& pic = pics[number - 1];
        m_edgeBitmap[i].Reset(m_style.Cut(m_scale, {pic.x, pic.y, pic.x + pic.width, pic.y + pic.height},
                                          m_scale.Px(pic.width), m_scale.Px(pic.height), skin::PictureUse::Opaque));
        if (!m_edgeBitmap[i]) continue;
        BITMAP info{};
        ::GetObjectW(m_edgeBitmap[i].Get(), sizeof info, &info);
        m_edges.w[i] = info.bmWidth;
        m_edges.h[i] = info.bmHeight;
    }
}

bool CGameDialog::CreateBrowser() {
    m_browserRect = ToRect(game::InitialBrowserRect(m_edges, ToBox(WorkArea())));
    m_browser = std::make_unique<CWebBrowserEx>();
    m_browser->SetDisplayDpi(m_scale.Dpi());
    m_browser->SetExternal(m_external.get());
    if (!m_browser->Create(L"", 0x50001000, m_browserRect, Hwnd(), kBrowserId)) return false;
    m_browser->put_Width(0);
    m_browser->put_Height(0);
    m_browser->SetRedraw(false);
    m_browser->Navigate(u"about:blank");
    m_browser->AttachUIHandler();
    m_browser->put_Silent(true);
    m_browser->Navigate(m_gameUrl);
    return true;
}

// Each state picture at the size the button has at the window's scale.
bool CGameDialog::CutButtonPictures(const skin::ScaledPictures& source, const config::GamePicEntry& pic,
                                    const game::ScaledBox& box, HBITMAP (&pictures)[3]) const {
    for (int i = 0; i < 3; ++i) {
        const game::Rect cut = game::ButtonStatePicture({pic.x, pic.y, pic.x + pic.width, pic.y + pic.height},
                                                        pic.interval, i);
        pictures[i] = source.Cut(m_scale, {cut.left, cut.top, cut.right, cut.bottom}, box.width, box.height,
                                 skin::PictureUse::Opaque);
    }
    return pictures[0] != nullptr;
}

bool CGameDialog::CreateButtons() {
    const RECT wa = WorkArea();
    const auto& pics = m_config.GamePics();
    const auto& entries = m_config.GameButtons();
    for (std::size_t k = 0; k < entries.size(); ++k) {
        const config::GameButtonEntry& entry = entries[k];
        if (entry.image < 1 || entry.image > static_cast<int>(pics.size())) continue;
        const config::GamePicEntry& pic = pics[entry.image - 1];
        const game::ScaledBox box = game::ScaledButton(m_scale, entry.x, entry.y, pic.width, pic.height);
        const game::Point at = game::InitialButtonPosition(box.x, box.y, entry.type, ToBox(wa));
        if (entry.type == game::kLeftAnchoredType) {
            m_anchorX = at.x;
            m_anchorY = at.y;
        }
        auto button = std::make_unique<CxSkinButton>();
        const RECT rect{at.x, at.y, at.x + box.width, at.y + box.height};
        if (!button->Create(framework::Wide(entry.title).c_str(), WS_CHILD | WS_VISIBLE, rect, Hwnd(),
                            kButtonIdBase + static_cast<UINT>(entry.type))) {
            return false;
        }
        button->SetDisplayDpi(m_scale.Dpi());
        HBITMAP pictures[3];
        CutButtonPictures(m_style, pic, box, pictures);
        button->SetTag(static_cast<std::uint8_t>(entry.type));
        const bool stretched = entry.type == game::kLeftAnchoredType || entry.type == kGmButtonType;
        button->SetStateImages(pictures[0], pictures[1], pictures[2], stretched ? 1 : 0);
        if (stretched) ::ShowWindow(button->Hwnd(), SW_HIDE);
        if (entry.type == kCheckBoxType && !m_checkBox) {
            // The window has one check box, beside the first such button.
            m_checkBox = std::make_unique<framework::CButton>();
            m_checkBox->Create(L"", 0x50000003, ToRect(game::ScaledCreatedCheckBox(m_scale, at, box.height)), Hwnd(),
                               kCheckBoxId);
        }
        if (entry.type == 1 || entry.type == kPageLinkType) button->SetLinkTarget(entry.url);
        if (!entry.tips.empty()) button->SetHoverTip(entry.tips);
        button->SetCaptionColour(static_cast<COLORREF>(entry.color));
        button->SetCaptionCodePage(m_config.Global().codepage);
        button->SetEntryIndex(static_cast<std::int32_t>(k));
        if (entry.type == game::kLeftAnchoredType) ::ShowWindow(button->Hwnd(), SW_HIDE);
        m_buttons.push_back(std::move(button));
    }
    return true;
}

bool CGameDialog::CreateLogo() {
    if (!m_config.LoadPackageImage("config/logo.png", m_logoPictures.One())) return false;
    LoadDoublePictures();
    if (!m_logo.Create(L"", 0x5000000E, LogoRect(), Hwnd(), kLogoId)) return false;
    ShowLogoPicture();
    return true;
}

RECT CGameDialog::LogoRect() const noexcept {
    const auto& g = m_config.Global();
    const framework::CImage& logo = m_logoPictures.One();
    return ToRect(game::ScaledRect(m_scale, {g.logx, g.logy, g.logx + logo.GetWidth(), g.logy + logo.GetHeight()}));
}

void CGameDialog::ShowLogoPicture() {
    if (m_scale.IsIdentity()) {
        m_logo.SetBitmap(m_logoPictures.One().Get());
        m_logoScaled.Reset();
        return;
    }
    const RECT rect = LogoRect();
    // The control shows the new picture before the old one goes.
    framework::UniqueBitmap scaled(m_logoPictures.Whole(m_scale, rect.right - rect.left, rect.bottom - rect.top,
                                                        skin::PictureUse::Translucent));
    m_logo.SetBitmap(scaled.Get());
    m_logoScaled = std::move(scaled);
}

void CGameDialog::BindKeys() { m_keyActions = game::BindKeys(m_config.GameButtons(), m_config.Menus()); }

void CGameDialog::CreateChatWindow() {
    m_chatWnd = std::make_unique<CGmChatWnd>(*this);
    const game::ChatGeometry chat =
        game::ScaledChatGeometry(m_scale, m_chatPageWidth, m_chatPageHeight, m_chatBorder, 0, 0, 0, 0);
    if (!m_chatWnd->Create(RECT{0, 0, chat.width, chat.height})) {
        m_chatWnd.reset();
        return;
    }
    // Laid out at its own scale, which on another monitor may not be ours.
    const SIZE size = m_chatWnd->WindowSize();
    const int width = size.cx;
    const int height = size.cy;
    const game::Point at = game::ChatWindowPosition(ToBox(WorkArea()), width, height);
    ::MoveWindow(m_chatWnd->Hwnd(), at.x, at.y, width, height, FALSE);
}

// ---------------------------------------------------------------- layout and states

// The work area of the monitor the window is on.
RECT CGameDialog::WorkArea() const noexcept { return framework::WorkAreaOf(Hwnd()); }

game::Rect CGameDialog::WindowBox() const noexcept {
    RECT r{};
    ::GetWindowRect(Hwnd(), &r);
    return ToBox(r);
}

game::WindowState CGameDialog::State() const noexcept {
    if (m_fullScreen) return game::WindowState::FullScreen;
    return m_maximised ? game::WindowState::Maximised : game::WindowState::Normal;
}

void CGameDialog::RelayoutChildren() {
    const game::Rect window = WindowBox();
    const auto& entries = m_config.GameButtons();
    for (const auto& button : m_buttons) {
        const int index = button->GetEntryIndex();
        if (index < 0 || index >= static_cast<int>(entries.size())) continue;
        const config::GameButtonEntry& entry = entries[index];
        const game::ScaledBox scaled = game::ScaledButton(m_scale, entry.x, entry.y, entry.width, entry.height);
        const game::Point at =
            game::ButtonPosition(scaled.x, scaled.y, entry.type, window.Width(), m_maximised, m_edges);
        ::MoveWindow(button->Hwnd(), at.x, at.y, scaled.width, scaled.height, FALSE);
        if (entry.type == kCheckBoxType && m_checkBox) {
            const RECT box = ToRect(game::ScaledCheckBoxRect(m_scale, at));
            ::MoveWindow(m_checkBox->Hwnd(), box.left, box.top, box.right - box.left, box.bottom - box.top, FALSE);
        }
    }
    if (m_browser) {
        const RECT b = ToRect(game::BrowserRect(window.Width(), window.Height(), m_maximised, m_edges));
        ::MoveWindow(m_browser->Hwnd(), b.left, b.top, b.right - b.left, b.bottom - b.top, TRUE);
    }
    ::InvalidateRect(Hwnd(), nullptr, TRUE);
    ::UpdateWindow(Hwnd());
}

void CGameDialog::ShowButtonOfType(int type, bool show) {
    if (CxSkinButton* button = FindButtonByType(type)) ::ShowWindow(button->Hwnd(), show ? SW_SHOW : SW_HIDE);
}

void CGameDialog::MaximiseToWorkArea() {
    m_maximised = true;
    ShowButtonOfType(10, true);
    ShowButtonOfType(6, false);
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    ::GetWindowPlacement(Hwnd(), &placement);
    placement.showCmd = SW_SHOWNORMAL;
    placement.rcNormalPosition = framework::ScreenToWorkspace(WorkArea());
    ::SetWindowPlacement(Hwnd(), &placement);
}

void CGameDialog::RestoreWindow() {
    m_maximised = false;
    if (!m_restoreRectValid) {
        const auto& g = m_config.Global();
        m_restoreRect =
            ToRect(game::RestoreRect(ToBox(WorkArea()), m_scale.Px(g.minGameWidth), m_scale.Px(g.minGameHeight)));
        m_restoreRectValid = true;
    }
    ShowButtonOfType(10, false);
    ShowButtonOfType(6, true);
    ::MoveWindow(Hwnd(), m_restoreRect.left, m_restoreRect.top, m_restoreRect.right - m_restoreRect.left,
                 m_restoreRect.bottom - m_restoreRect.top, TRUE);
}

void CGameDialog::EnterFullScreen() {
    m_placement.length = sizeof m_placement;
    ::GetWindowPlacement(Hwnd(), &m_placement);
    RECT window{}, client{};
    ::GetWindowRect(Hwnd(), &window);
    ::GetClientRect(Hwnd(), &client);
    ::ClientToScreen(Hwnd(), reinterpret_cast<POINT*>(&client.left));
    ::ClientToScreen(Hwnd(), reinterpret_cast<POINT*>(&client.right));
    const game::Rect monitor = ToBox(framework::MonitorRectOf(Hwnd()));
    m_fullScreenRect = ToRect(game::FullScreenRect(ToBox(window), ToBox(client), monitor));
    for (const auto& button : m_buttons) ::ShowWindow(button->Hwnd(), SW_HIDE);
    ::ShowWindow(m_logo.Hwnd(), SW_HIDE);
    if (m_browser) {
        ::MoveWindow(m_browser->Hwnd(), 0, 0, m_fullScreenRect.right - m_fullScreenRect.left,
                     m_fullScreenRect.bottom - m_fullScreenRect.top, TRUE);
    }
    ::ShowWindow(Hwnd(), SW_HIDE);
    m_fullScreen = true;
    WINDOWPLACEMENT placement = m_placement;
    placement.showCmd = SW_SHOWNORMAL;
    placement.rcNormalPosition = framework::ScreenToWorkspace(m_fullScreenRect);
    ::SetWindowPlacement(Hwnd(), &placement);
}

void CGameDialog::LeaveFullScreen() {
    for (const auto& button : m_buttons) {
        const int type = button->GetTag();
        const bool hidden = type == game::kLeftAnchoredType || (type == kGmButtonType && m_hideChatButton);
        ::ShowWindow(button->Hwnd(), hidden ? SW_HIDE : SW_SHOW);
    }
    ::ShowWindow(m_logo.Hwnd(), SW_SHOW);
    m_fullScreen = false;
    const RECT& normal = m_placement.rcNormalPosition;
    ::MoveWindow(Hwnd(), normal.left, normal.top, normal.right - normal.left, normal.bottom - normal.top, TRUE);
    ::ShowWindow(Hwnd(), SW_HIDE);
    ::SetWindowPlacement(Hwnd(), &m_placement);
    if (m_maximised) {
        MaximiseToWorkArea();
    } else {
        RestoreWindow();
    }
    RelayoutChildren();
}

void CGameDialog::ToggleFullScreen() {
    if (m_fullScreen) {
        LeaveFullScreen();
    } else {
        EnterFullScreen();
    }
}

CxSkinButton* CGameDialog::FindButtonByType(int type) const noexcept {
    for (const auto& button : m_buttons) {
        if (button->GetTag() == type) return button.get();
    }
    return nullptr;
}

// ---------------------------------------------------------------- messages

LRESULT CGameDialog::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT:
            OnPaint();
            return 0;
        case WM_NCHITTEST: return OnHitTest(lParam);
        case WM_SETCURSOR: return OnSetCursor(lParam);
        case WM_SIZING: return OnSizing(reinterpret_cast<RECT*>(lParam));
        case WM_SIZE: return OnSize();
        case framework::kDpiChangedMessage: return OnDpiChanged(wParam, lParam);
        case WM_HOTKEY: return OnHotKey();
        case game::kTrayMessage: return OnTrayIcon(wParam, lParam);
        case kBlinkTick:
            BlinkStep();
            return 0;
        case kEndFromPage:
            OnEndFromPage(wParam != 0);
            return 0;
        case kLookupAnswers:
            OnLookupAnswers();
            return 0;
        case kUpdateNotice:
            OnUpdateNotice();
            return 0;
        // A new default device gives the process new sessions, heard until told otherwise.
        case kAudioDeviceChanged:
            ApplySound();
            return 0;
        case WM_ACTIVATE:
            if (LOWORD(wParam) != WA_INACTIVE) FollowSessionSound();
            break;
        case WM_ENDSESSION:
            OnEndSession(wParam != FALSE);
            return 0;
        case WM_TIMER:
            if (wParam != kNoticeTimer) break;
            EndNotice();
            return 0;
        case WM_DESTROY:
            OnDestroy();
            break;
        default: break;
    }
    return Dialog::HandleMessage(message, wParam, lParam);
}

void CGameDialog::RepaintNow(HWND hwnd) const noexcept {
    if (hwnd != nullptr) ::RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CGameDialog::OnPaint() {
    framework::PaintScope paint(Hwnd());
    const HDC dc = paint.Dc();
    RECT client{};
    ::GetClientRect(Hwnd(), &client);
    if (::IsIconic(Hwnd())) {
        SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
        const int x = (client.right - ::GetSystemMetrics(SM_CXICON) + 1) / 2;
        const int y = (client.bottom - ::GetSystemMetrics(SM_CYICON) + 1) / 2;
        ::DrawIcon(dc, x, y, m_icon);
        return;
    }
    ::SetBkColor(dc, RGB(0, 0, 0));
    ::ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &client, nullptr, 0, nullptr);
    if (m_fullScreen) return;

    framework::UniqueMemoryDc pieces(::CreateCompatibleDC(dc));
    for (const game::FramePiece& piece : game::FramePieces(client.right, client.bottom, State(), m_edges)) {
        const HBITMAP bitmap = m_edgeBitmap[piece.piece].Get();
        if (bitmap == nullptr) continue;
        framework::SelectScope select(pieces.Get(), bitmap);
        ::StretchBlt(dc, piece.target.left, piece.target.top, piece.target.Width(), piece.target.Height(),
                     pieces.Get(), 0, 0, m_edges.w[piece.piece], m_edges.h[piece.piece], SRCCOPY);
    }
    for (const auto& button : m_buttons) RepaintNow(button->Hwnd());
    if (m_checkBox) RepaintNow(m_checkBox->Hwnd());

    DrawTitle();
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, m_titleColour);
    framework::SelectScope font(dc, m_titleFont.Get());
    RECT name = ToRect(game::ScaledUserNameRect(m_scale, m_anchorX, ToBox(m_titleRect)));
    const std::wstring userName = framework::Wide(m_userName);
    ::DrawTextW(dc, userName.c_str(), static_cast<int>(userName.size()), &name, DT_RIGHT | DT_VCENTER);
}

void CGameDialog::DrawTitle() {
    if (m_fullScreen || Hwnd() == nullptr) return;
    framework::WindowDc dc(Hwnd());
    ::SetBkMode(dc.Get(), TRANSPARENT);
    ::SetTextColor(dc.Get(), m_titleColour);
    framework::UniqueBrush band(::CreateSolidBrush(static_cast<COLORREF>(m_config.Global().titleBandColor)));
    ::FillRect(dc.Get(), &m_titleRect, band.Get());
    framework::SelectScope font(dc.Get(), m_titleFont.Get());
    RECT rect = m_titleRect;
    if (!m_notice.empty()) {
        // The end of a path, the file's name, is what is kept when it does not fit.
        ::DrawTextW(dc.Get(), m_notice.c_str(), -1, &rect, DT_VCENTER | DT_PATH_ELLIPSIS);
        return;
    }
    const std::wstring title = framework::Wide(m_titleText);
    ::DrawTextW(dc.Get(), title.c_str(), static_cast<int>(title.size()), &rect, DT_VCENTER);
}

LRESULT CGameDialog::OnHitTest(LPARAM lParam) {
    const game::Point p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    return game::HitTest(p, WindowBox(), State(), m_edges);
}

LRESULT CGameDialog::OnSetCursor(LPARAM lParam) {
    static const LPCWSTR kCursors[] = {IDC_ARROW, IDC_SIZEWE, IDC_SIZENS, IDC_SIZENWSE, IDC_SIZENESW};
    const game::CursorShape shape = game::CursorForHitCode(static_cast<short>(LOWORD(lParam)));
    ::SetCursor(::LoadCursorW(nullptr, kCursors[static_cast<int>(shape)]));
    return TRUE;
}

LRESULT CGameDialog::OnSizing(RECT* proposed) {
    if (proposed != nullptr) *proposed = ToRect(game::CorrectSizing(ToBox(*proposed), m_minWidth, m_minHeight));
    return TRUE;
}

LRESULT CGameDialog::OnSize() {
    const LRESULT result = Default();
    if (m_initDone) {
        if (!m_fullScreen) RelayoutChildren();
        if (m_browser) RepaintNow(m_browser->Hwnd());
    }
    return result;
}

// Moved to a monitor of another scale, or the display's scale changed: laid
// out again at the new scale, normal-state windows at the rectangle the
// system suggests. The other states cover the work area or the screen,
// whatever the scale.
LRESULT CGameDialog::OnDpiChanged(WPARAM wParam, LPARAM lParam) {
    const skin::DisplayScale scale(framework::DpiOfMessage(wParam));
    if (!m_initDone) {
        // Half the window is built at the old scale: the rest is built at it
        // too, and the new one is applied to the whole once it is up.
        m_scaleDuringInit = scale;
        return 0;
    }
    const bool changed = scale.Dpi() != m_scale.Dpi();
    m_scale = scale;
    if (changed) ApplyScale();
    if (m_fullScreen) return 0;
    if (m_maximised) {
        MaximiseToWorkArea();
    } else if (const RECT* suggested = framework::SuggestedRect(lParam)) {
        ::SetWindowPos(Hwnd(), nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                       suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    RelayoutChildren();
    return 0;
}

// The window opens maximised or full screen, whatever the rectangle the
// system suggested meanwhile.
void CGameDialog::ApplyScaleHeldDuringInit() {
    if (!m_scaleDuringInit) return;
    const skin::DisplayScale scale = *m_scaleDuringInit;
    m_scaleDuringInit.reset();
    if (scale.Dpi() == m_scale.Dpi()) return;
    m_scale = scale;
    ApplyScale();
}

void CGameDialog::ApplyScale() {
    MakeTitleFont();
    UpdateMinimumSize();
    LoadDoublePictures();
    CutFramePieces();
    // The restored size is the package's at the new scale.
    m_restoreRectValid = false;
    const auto& g = m_config.Global();
    m_titleRect = ToRect(game::ScaledRect(m_scale, game::TitleRect(g.titlex, g.titley, g.titleWidth, g.titleHeight)));
    const auto& entries = m_config.GameButtons();
    const auto& pics = m_config.GamePics();
    for (const auto& button : m_buttons) {
        const int index = button->GetEntryIndex();
        if (index < 0 || index >= static_cast<int>(entries.size())) continue;
        const config::GameButtonEntry& entry = entries[index];
        if (entry.image < 1 || entry.image > static_cast<int>(pics.size())) continue;
        ScaleButton(*button, entry, pics[entry.image - 1]);
    }
    // Scaling gave the sound buttons their own pictures back.
    if (m_soundState.PlayerMuted()) ShowSoundButtons();
    if (m_logo.Hwnd() != nullptr) {
        const RECT logo = LogoRect();
        ::MoveWindow(m_logo.Hwnd(), logo.left, logo.top, logo.right - logo.left, logo.bottom - logo.top, FALSE);
        ShowLogoPicture();
    }
    if (m_browser) m_browser->SetDisplayDpi(m_scale.Dpi());
}

void CGameDialog::ScaleButton(CxSkinButton& button, const config::GameButtonEntry& entry,
                              const config::GamePicEntry& pic) {
    const game::ScaledBox box = game::ScaledButton(m_scale, entry.x, entry.y, pic.width, pic.height);
    if (entry.type == game::kLeftAnchoredType) {
        const game::Point at = game::InitialButtonPosition(box.x, box.y, entry.type, ToBox(WorkArea()));
        m_anchorX = at.x;
        m_anchorY = at.y;
    }
    HBITMAP pictures[3];
    CutButtonPictures(m_style, pic, box, pictures);
    const bool stretched = entry.type == game::kLeftAnchoredType || entry.type == kGmButtonType;
    button.SetStateImages(pictures[0], pictures[1], pictures[2], stretched ? 1 : 0);
    button.SetDisplayDpi(m_scale.Dpi());
}

LRESULT CGameDialog::OnHotKey() {
    if (::IsWindowVisible(Hwnd())) {
        RunKeyAction(m_keyActions[9]);
    } else {
        ShowFromTray();
    }
    return 0;
}

LRESULT CGameDialog::OnTrayIcon(WPARAM id, LPARAM mouseMessage) {
    if (id != game::kTrayIconId) return 1;
    if (mouseMessage == WM_LBUTTONUP || mouseMessage == WM_LBUTTONDBLCLK || mouseMessage == WM_RBUTTONUP) {
        ShowFromTray();
    }
    return 0;
}

void CGameDialog::OnDestroy() {
    // A tick or an answer after this would reach a window that is gone.
    // Every lookup, the chat window's too, is ended before any is waited for.
    m_blinkTimer.Stop();
    m_audioDevices.Stop();
    m_lookups.Abort();
    if (m_update != nullptr) m_update->NotifyTo(nullptr, 0);
    m_tray.Remove();
    ::KillTimer(Hwnd(), kNoticeTimer);
    if (m_hotKeyRegistered) ::UnregisterHotKey(Hwnd(), m_hotKeyId);
    m_hotKeyRegistered = false;
    m_chatWnd.reset();
    m_lookups.Stop();
}

// ---------------------------------------------------------------- commands

void CGameDialog::RunKeyAction(game::KeyAction action) {
    switch (action) {
        case game::KeyAction::None: break;
        case game::KeyAction::CloseButton:
            m_chatWnd.reset();
            ConfirmClose();
            break;
        case game::KeyAction::HideToTray: HideToTray(); break;
        case game::KeyAction::ToggleFullScreen: ToggleFullScreen(); break;
        case game::KeyAction::Minimise: ::ShowWindow(Hwnd(), SW_MINIMIZE); break;
        case game::KeyAction::Maximise:
            MaximiseToWorkArea();
            RelayoutChildren();
            break;
        case game::KeyAction::Restore:
            RestoreWindow();
            RelayoutChildren();
            break;
        case game::KeyAction::ConfirmClearCache: ConfirmClearCache(); break;
        case game::KeyAction::ConfirmClose: ConfirmClose(); break;
        case game::KeyAction::ToggleSound: ToggleSound(); break;
        case game::KeyAction::Screenshot: TakeScreenshot(); break;
    }
}

bool CGameDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
    switch (LOWORD(wParam)) {
        case kCommandClose: ConfirmClose(); return true;
        case kCommandClearCache: ConfirmClearCache(); return true;
        case kCommandFullScreen: ToggleFullScreen(); return true;
        case kCommandHideToTray: HideToTray(); return true;
        case kButtonIdBase + 5: RunKeyAction(game::KeyAction::CloseButton); return true;
        case kButtonIdBase + 6: RunKeyAction(game::KeyAction::Maximise); return true;
        case kButtonIdBase + 7: RunKeyAction(game::KeyAction::Minimise); return true;
        case kButtonIdBase + 8: HideToTray(); return true;
        case kButtonIdBase + 10: RunKeyAction(game::KeyAction::Restore); return true;
        case kButtonIdBase + 11: ToggleFullScreen(); return true;
        case kButtonIdBase + 14: ShowChatWindow(); return true;
        case kButtonIdBase + 15: Reload(); return true;
        case kButtonIdBase + 16: ConfirmClearCache(); return true;
        case kButtonIdBase + kSoundType: ToggleSound(); return true;
        case kButtonIdBase + kScreenshotType: TakeScreenshot(); return true;
        case kCheckBoxId: return true;
        default: return Dialog::OnCommand(wParam, lParam);
    }
}

void CGameDialog::Reload() {
    if (!m_browser) return;
    m_browser->SetRedraw(true);
    m_browser->Navigate(m_gameUrl);
}

void CGameDialog::OnOK() { OnCancel(); }

int CGameDialog::AskToClose(const std::wstring& caption) const {
    return ::MessageBoxW(Hwnd(), framework::Wide(m_config.Global().closeMsg).c_str(), caption.c_str(),
                         kConfirmStyle);
}

void CGameDialog::OnCancel() {
    if (AskToClose(framework::WinApp::AppName()) != IDOK) return;
    game::RelaunchSelf(m_soundState.PlayerMuted());
    Dialog::OnOK();
}

void CGameDialog::ConfirmClose() {
    if (AskToClose(framework::Wide(m_config.Global().title)) != IDOK) return;
    game::RelaunchSelf(m_soundState.PlayerMuted());
    Dialog::OnOK();
}

void CGameDialog::ConfirmClearCache() {
    const auto& g = m_config.Global();
    if (::MessageBoxW(Hwnd(), framework::Wide(g.clearFlashMsg).c_str(), framework::Wide(g.clearFlashTitle).c_str(),
                      kConfirmStyle) == IDOK) {
        game::ClearUrlCache();
    }
}

// ---------------------------------------------------------------- keys and mouse

bool CGameDialog::PreTranslateMessage(MSG* msg) {
    switch (msg->message) {
        case WM_KEYDOWN:
            if (msg->wParam == VK_RETURN) {
                if (m_chatWnd && m_chatWnd->TakeEnterPressed()) return Dialog::PreTranslateMessage(msg);
                return false;
            }
            if (msg->wParam == VK_ESCAPE) return false;
            if (msg->wParam >= VK_F1 && msg->wParam <= VK_F12) {
                const int key = static_cast<int>(msg->wParam - VK_F1) + 1;
                if (key != 9) RunKeyAction(m_keyActions[key]);
                return true;
            }
            break;
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
            SendMouseToPage(msg->message == WM_RBUTTONDOWN ? 2 : 3, msg->pt, (msg->wParam & MK_SHIFT) != 0);
            return true;
        case WM_LBUTTONDBLCLK:
            if (OnTopBandDoubleClick(*msg)) return true;
            break;
        default: break;
    }
    return Dialog::PreTranslateMessage(msg);
}

bool CGameDialog::OnTopBandDoubleClick(const MSG& msg) {
    if (m_fullScreen) return false;
    for (const auto& button : m_buttons) {
        POINT p = msg.pt;
        ::ScreenToClient(button->Hwnd(), &p);
        RECT client{};
        ::GetClientRect(button->Hwnd(), &client);
        if (::PtInRect(&client, p)) return false;
    }
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    ::GetWindowPlacement(Hwnd(), &placement);
    if (!game::InTopBand(msg.pt.y, placement.rcNormalPosition.top, m_edges.h[1])) return false;
    if (m_maximised) {
        RestoreWindow();
    } else {
        MaximiseToWorkArea();
    }
    RelayoutChildren();
    return true;
}

void CGameDialog::CallPageClient(int kind, const std::string& values) {
    std::string text = std::to_string(kind);
    if (!values.empty()) text += "," + values.substr(0, 63);
    // Digits and commas only: each byte is its own character.
    std::vector<wchar_t> buffer(text.begin(), text.end());
    buffer.push_back(L'\0');
    m_page.InvokeFunction(L"clientCallJs", nullptr, buffer.data());
}

void CGameDialog::SendMouseToPage(int kind, POINT screen, bool shift) {
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    ::GetWindowPlacement(Hwnd(), &placement);
    const auto point = game::MapToPage(screen.x, screen.y, placement.rcNormalPosition.left,
                                       placement.rcNormalPosition.top, m_edges.h[1], m_edges.w[3], m_maximised,
                                       m_fullScreen);
    if (!point) return;
    // The page is zoomed to the window's scale and counts in its own pixels.
    const game::PagePoint onPage{m_scale.Units(point->x), m_scale.Units(point->y)};
    const std::string text = game::MouseCallText(kind, onPage, shift);
    CallPageClient(kind, text.substr(text.find(',') + 1));
    m_page.InvokeFunction(L"isReady");
}

// ---------------------------------------------------------------- tray, chat and blinking

// The game is silent before it is out of sight.
void CGameDialog::HideToTray() {
    m_soundState.Hide(m_sound->SessionMuted());
    ApplySound();
    m_tray.Add(Hwnd(), m_icon, m_config.Global().notityTitle);
    ::ShowWindow(Hwnd(), SW_HIDE);
}

void CGameDialog::ShowFromTray() {
    ::ShowWindow(Hwnd(), SW_SHOW);
    m_tray.Remove();
    m_soundState.Show();
    ApplySound();
    // The choice may have come from the system's mixer at hiding.
    ShowSoundButtons();
}

// ---------------------------------------------------------------- sound and screenshots

void CGameDialog::ApplySound() { m_sound->SetMuted(m_soundState.Silenced()); }

// The process may end with this message, without a word to the window:
// the system keeps the session's mute for the next start.
void CGameDialog::OnEndSession(bool ending) {
    if (ending) m_sound->Restore();
}

// Back from the system's mixer, the sound button shows what the player set there.
void CGameDialog::FollowSessionSound() {
    const bool before = m_soundState.PlayerMuted();
    m_soundState.FollowSession(m_sound->SessionMuted());
    if (m_soundState.PlayerMuted() != before) ShowSoundButtons();
}

// The button switches what the player hears, which the mixer may have changed.
void CGameDialog::ToggleSound() {
    m_soundState.FollowSession(m_sound->SessionMuted());
    m_soundState.TogglePlayerMuted();
    ApplySound();
    ShowSoundButtons();
}

void CGameDialog::SetSoundOff(bool off) {
    m_soundState.SetPlayerMuted(off);
    ApplySound();
    ShowSoundButtons();
}

// Each sound button shows the player's choice: `image` while the sound is
// on, `muteImage` while it is off.
void CGameDialog::ShowSoundButtons() {
    if (m_style.One().IsNull()) return;
    const auto& entries = m_config.GameButtons();
    const auto& pics = m_config.GamePics();
    auto isPicture = [&](int number) { return number >= 1 && number <= static_cast<int>(pics.size()); };
    for (const auto& button : m_buttons) {
        if (button->GetTag() != kSoundType) continue;
        const int index = button->GetEntryIndex();
        if (index < 0 || index >= static_cast<int>(entries.size())) continue;
        const config::GameButtonEntry& entry = entries[index];
        if (!isPicture(entry.image)) continue;
        // A muteImage that names no picture leaves the button its own.
        int number = m_soundState.PlayerMuted() ? entry.muteImage : entry.image;
        if (!isPicture(number)) number = entry.image;
        // The button keeps the size its own picture gave it.
        const config::GamePicEntry& own = pics[entry.image - 1];
        const game::ScaledBox box = game::ScaledButton(m_scale, entry.x, entry.y, own.width, own.height);
        HBITMAP pictures[3];
        if (!CutButtonPictures(m_style, pics[number - 1], box, pictures)) {
            for (HBITMAP picture : pictures) {
                if (picture != nullptr) ::DeleteObject(picture);
            }
            continue;
        }
        button->SetStateImages(pictures[0], pictures[1], pictures[2], 0);
        RepaintNow(button->Hwnd());
    }
}

// Only what the player can see is taken: a hidden or minimised window has
// no page on the screen.
void CGameDialog::TakeScreenshot() {
    if (!m_browser || !::IsWindowVisible(Hwnd()) || ::IsIconic(Hwnd())) return;
    RECT area{};
    ::GetWindowRect(m_browser->Hwnd(), &area);
    const std::wstring name =
        game::SafeFileName(framework::Wide(m_config.Global().title), framework::WinApp::AppName());
    const game::ScreenshotResult result = game::SaveScreenshot(area, name);
    ShowNotice(result.saved ? L"截图已保存：" + result.path : L"截图未能保存：" + game::DescribeFailure(result.error));
}

// A message box would take the game's focus: the title band tells it instead, for a few seconds.
void CGameDialog::ShowNotice(std::wstring text) {
    m_notice = std::move(text);
    ::SetTimer(Hwnd(), kNoticeTimer, kNoticeMs, nullptr);
    DrawTitle();
}

// The download's progress, and at its end that the new release starts next time.
void CGameDialog::OnUpdateNotice() {
    if (m_update == nullptr) return;
    if (const std::optional<std::u16string> text = m_update->TakeNotice()) ShowNotice(framework::Wide(*text));
}

void CGameDialog::EndNotice() {
    ::KillTimer(Hwnd(), kNoticeTimer);
    m_notice.clear();
    DrawTitle();
}

void CGameDialog::SetSoundOffFromPage(bool off) { SetSoundOff(off); }

// Any frame of the page may ask, an advertisement's too, and from a timer:
// only the game's own page as the player sees it, and not more than once a
// second. A refusal is not told: the player asked for nothing.
void CGameDialog::TakeScreenshotFromPage() {
    if (!m_browser) return;
    RECT area{};
    ::GetWindowRect(m_browser->Hwnd(), &area);
    if (!game::AreaShowsWindow(Hwnd(), area) || !m_pageScreenshots.Allow(::GetTickCount64())) return;
    TakeScreenshot();
}

bool CGameDialog::SetGmButtonPictures(bool swapped) {
    CxSkinButton* button = FindButtonByType(kGmButtonType);
    if (button == nullptr) return false;
    const auto& entries = m_config.GameButtons();
    const int index = button->GetEntryIndex();
    if (index < 0 || index >= static_cast<int>(entries.size())) return false;
    const int image = entries[index].image;
    const auto& pics = m_config.GamePics();
    if (image < 1 || image > static_cast<int>(pics.size())) return false;
    // Read again from the package each time, as the blinking always has.
    skin::ScaledPictures style;
    if (!m_config.LoadPackageImage("config/style.png", style.One())) return false;
    if (m_scale.PrefersDoublePictures()) {
        m_config.LoadOptionalPackageImage("config/style@2x.png", style.Double());
        style.DropUnfitDouble();
    }
    const config::GamePicEntry& pic = pics[image - 1];
    HBITMAP pictures[3];
    CutButtonPictures(style, pic, game::ScaledButton(m_scale, entries[index].x, entries[index].y, pic.width, pic.height),
                      pictures);
    if (swapped) {
        button->SetStateImages(pictures[2], pictures[1], pictures[0], 1);
    } else {
        button->SetStateImages(pictures[0], pictures[1], pictures[2], 1);
    }
    return true;
}

void CGameDialog::StartBlink() {
    m_blinkTimer.Stop();
    m_blinkOn = true;
    m_blinkTimer.Start(Hwnd(), kBlinkTick, 500);
}

void CGameDialog::BlinkStep() {
    CxSkinButton* button = FindButtonByType(kGmButtonType);
    if (button == nullptr || !SetGmButtonPictures(m_blinkOn)) return;
    m_blinkOn = !m_blinkOn;
    ::ShowWindow(button->Hwnd(), SW_SHOWNORMAL);
    RepaintNow(button->Hwnd());
}

void CGameDialog::ShowChatWindow() {
    if (!m_chatWnd) return;
    ::ShowWindow(m_chatWnd->Hwnd(), SW_SHOWNORMAL);
    ::SetForegroundWindow(m_chatWnd->Hwnd());
    if (!m_blinkTimer.IsRunning()) return;
    if (!SetGmButtonPictures(false)) return;
    if (CxSkinButton* button = FindButtonByType(kGmButtonType)) RepaintNow(button->Hwnd());
    m_blinkTimer.Stop();
}

void CGameDialog::HideChatWindow() {
    if (m_chatWnd) ::ShowWindow(m_chatWnd->Hwnd(), SW_HIDE);
}

// ---------------------------------------------------------------- the page

// The page is inside its own call into us: the browser must not be torn
// down before that call returns.
void CGameDialog::EndGameFromPage(bool relaunch) { ::PostMessageW(Hwnd(), kEndFromPage, relaunch ? 1 : 0, 0); }

void CGameDialog::OnEndFromPage(bool relaunch) {
    if (relaunch) game::RelaunchSelf(m_soundState.PlayerMuted());
    Dialog::OnOK();
}

void CGameDialog::SetPageLink(const std::u16string& link) {
    if (!game::IsWebAddress(link)) return;
    if (CxSkinButton* button = FindButtonByType(kPageLinkType)) button->SetLinkTarget(link);
}

void CGameDialog::SetPageTitle(const std::u16string& text) {
    m_pageTitleSet = true;
    m_titleText = game::TitleWithPageText(m_config.Global().title, text);
    RelayoutChildren();
    if (m_browser) RepaintNow(m_browser->Hwnd());
}

void CGameDialog::ShowChatButtonAgain() { m_hideChatButton = false; }

void CGameDialog::ForwardChatCall(DISPID id, DISPPARAMS* params) {
    if (m_chatWnd) m_chatWnd->OnPageCall(id, params);
}

void CGameDialog::RelayoutIfRestored() {
    if (m_restoreRectValid) RelayoutChildren();
}

HRESULT CGameDialog::OnControlEvent(UINT controlId, DISPID dispid, DISPPARAMS* params) {
    if (controlId == kBrowserId && dispid == 259 /* DocumentComplete */) OnDocumentComplete(params);
    return S_OK;
}

void CGameDialog::OnDocumentComplete(DISPPARAMS* params) {
    if (!m_browser || params == nullptr || params->cArgs < 2) return;
    // Arguments arrive last first: the frame, then its address.
    const VARIANT& frameArg = params->rgvarg[1];
    IDispatch* frame = frameArg.vt == VT_DISPATCH ? frameArg.pdispVal : nullptr;
    const std::u16string url = EventUrl(params->rgvarg[0]);
    const auto& g = m_config.Global();

    if (const auto index = game::ServerIndex(url, g.serverindexheader)) {
        m_titleText = game::TitleWithServerIndex(m_titleText, *index);
        DrawTitle();
    }

    const game::ScriptTarget target = game::ChooseScriptTarget(url, g.maxheader);
    if (target == game::ScriptTarget::None) return;
    framework::ComPtr<IDispatch> document;
    IUnknown* control = m_browser->GetControlUnknown();
    if (target == game::ScriptTarget::LocalNetworkPage || SameObject(frame, control)) {
        document = m_browser->get_Document();
    } else if (frame != nullptr) {
        framework::ComPtr<IWebBrowser2> frameBrowser;
        if (SUCCEEDED(frame->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(frameBrowser.Put())))) {
            frameBrowser->get_Document(document.Put());
        }
    }
    if (document) m_page.BindDocument(document.Get());
    if (target == game::ScriptTarget::GameDocument) {
        m_browser->put_Width(m_browserRect.right - m_browserRect.left);
        m_browser->put_Height(m_browserRect.bottom - m_browserRect.top);
        m_browser->SetRedraw(true);
        if (CxSkinButton* reload = FindButtonByType(kReloadType)) ::EnableWindow(reload->Hwnd(), TRUE);
    } else {
        m_browser->SetRedraw(true);
    }
}
