#include "game/GameDialog.h"

#include "framework/Dpi.h"
#include "framework/Gdi.h"
#include "framework/Text.h"
#include "framework/WinApp.h"
#include "game/AccountLookup.h"
#include "game/WindowRects.h"
#include "update/BackgroundUpdate.h"

namespace {

constexpr UINT kEndFromPage = WM_APP + 0x121;
constexpr UINT kLookupAnswers = WM_APP + 0x122;
constexpr UINT kAudioDeviceChanged = WM_APP + 0x123;
constexpr UINT kUpdateNotice = WM_APP + 0x124;

}  // namespace

CGameDialog::CGameDialog(config::ConfigStore& config, GameDialogCallback::HostResolver host,
                         framework::Window* parent, game::ProcessSound* sound)
    : Dialog(kTemplate, parent),
      m_config(config),
      m_frame(config),
      m_buttons(config),
      m_logo(config),
      m_page(host),
      m_placement(config, m_frame, m_buttons, m_logo, m_page),
      m_sound(sound, m_buttons),
      m_tray(m_sound),
      m_screenshots(config, m_frame, m_page),
      m_chat(config, m_scale, m_buttons, m_placement, m_page),
      m_pageCalls({config, m_scale, m_frame, m_buttons, m_placement, m_page, m_chat, m_sound, m_screenshots}) {
    m_keyActions.fill(game::KeyAction::None);
    m_icon = ::LoadIconW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(128));
}

// The chat window goes before the script object its page uses.
CGameDialog::~CGameDialog() { m_chat.Close(); }

// ---------------------------------------------------------------- initialisation

BOOL CGameDialog::OnInitDialog() {
    Dialog::OnInitDialog();
    framework::KeepOwnLayoutOnDpiChange(Hwnd());
    m_scale = skin::DisplayScale(framework::WindowDpi(Hwnd()));
    m_frame.Attach(Hwnd());
    m_placement.Attach(Hwnd());
    m_pageCalls.Attach(Hwnd(), kEndFromPage);
    PrepareWindow();
    m_sound.Start(Hwnd(), kAudioDeviceChanged);
    if (!m_buttons.LoadStyle(m_scale)) return TRUE;
    // The window does not wait for the platform service: the answers come
    // back as kLookupAnswers, handled once the window is up.
    m_lookups.Start(Hwnd(), kLookupAnswers, m_config.Global(), game::ApplyServerKey(m_page.Url(), m_config.Global()));
    if (m_update != nullptr) m_update->NotifyTo(Hwnd(), kUpdateNotice);
    m_frame.SetTitle(m_config.Global().title);
    m_frame.CutPieces(m_buttons.Style(), m_scale);
    const RECT browser = game::ToRect(game::InitialBrowserRect(m_frame.Edges(), game::ToBox(m_placement.WorkArea())));
    if (!m_page.Create(Hwnd(), browser, m_scale.Dpi())) return TRUE;
    if (!m_buttons.Create(Hwnd(), m_scale, m_placement.WorkArea())) return TRUE;
    if (m_sound.PlayerMuted()) m_sound.ShowOnButtons(m_scale);
    if (!m_logo.Create(Hwnd(), m_scale)) return TRUE;
    m_frame.PlaceBand(m_scale);
    ::SetWindowLongW(Hwnd(), GWL_EXSTYLE, ::GetWindowLongW(Hwnd(), GWL_EXSTYLE) | WS_EX_APPWINDOW);
    m_keyActions = game::BindKeys(m_config.GameButtons(), m_config.Menus());
    m_initDone = true;
    ApplyScaleHeldDuringInit();
    MaximiseToWorkArea();
    RelayoutChildren();
    m_chat.Create(Hwnd(), kBlinkTick);
    return TRUE;
}

void CGameDialog::PrepareWindow() {
    m_tray.RegisterBossKey(Hwnd());
    SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_icon));
    SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_icon));
    m_frame.MakeFont(m_scale);
    m_placement.CoverWorkArea();
    m_placement.UpdateMinimumSize(m_scale);
    ::SetWindowTextW(Hwnd(), framework::Wide(m_config.Global().title).c_str());
}

void CGameDialog::OnLookupAnswers() {
    if (m_lookups.TakeAnswers(m_frame)) m_frame.InvalidateBand(m_scale, m_buttons.AnchorX());
    m_lookups.ReportRefusals(Hwnd(), m_config.Global().title);
}

// The download's progress, and at its end that the new release starts next time.
void CGameDialog::OnUpdateNotice() {
    if (m_update == nullptr) return;
    if (const std::optional<std::u16string> text = m_update->TakeNotice()) m_frame.ShowNotice(framework::Wide(*text));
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
    m_frame.MakeFont(m_scale);
    m_placement.UpdateMinimumSize(m_scale);
    m_buttons.LoadDoubleStyle(m_scale);
    m_frame.CutPieces(m_buttons.Style(), m_scale);
    // The restored size is the package's at the new scale.
    m_placement.ForgetRestoreRect();
    m_frame.PlaceBand(m_scale);
    m_buttons.Rescale(m_scale, m_placement.WorkArea());
    // Scaling gave the sound buttons their own pictures back.
    if (m_sound.PlayerMuted()) m_sound.ShowOnButtons(m_scale);
    m_logo.Rescale(m_scale);
    if (Browser() != nullptr) Browser()->SetDisplayDpi(m_scale.Dpi());
}

// ---------------------------------------------------------------- messages

LRESULT CGameDialog::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT:
            OnPaint();
            return 0;
        case WM_NCHITTEST: return m_frame.HitTest(lParam, m_placement.WindowBox(), m_placement.State());
        case WM_SETCURSOR: return game::GameFrame::SetCursorFor(lParam);
        case WM_SIZING:
            m_placement.CorrectSizing(reinterpret_cast<RECT*>(lParam));
            return TRUE;
        case WM_SIZE: return OnSize();
        case framework::kDpiChangedMessage: return OnDpiChanged(wParam, lParam);
        case WM_HOTKEY:
            if (::IsWindowVisible(Hwnd())) {
                RunKeyAction(m_keyActions[9]);
            } else {
                m_tray.Show(Hwnd(), m_scale);
            }
            return 0;
        case game::kTrayMessage:
            if (wParam != game::kTrayIconId) return 1;
            if (game::GameTray::ShowsWindow(wParam, lParam)) m_tray.Show(Hwnd(), m_scale);
            return 0;
        case kBlinkTick:
            m_buttons.BlinkStep(m_scale);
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
            m_sound.Apply();
            return 0;
        case WM_ACTIVATE:
            if (LOWORD(wParam) != WA_INACTIVE) m_sound.FollowSession(m_scale);
            break;
        case WM_ENDSESSION:
            m_sound.OnEndSession(wParam != FALSE);
            return 0;
        case WM_TIMER:
            if (wParam != game::GameFrame::kNoticeTimer) break;
            m_frame.EndNotice();
            return 0;
        case WM_DESTROY:
            OnDestroy();
            break;
        default: break;
    }
    return Dialog::HandleMessage(message, wParam, lParam);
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
    if (m_placement.IsFullScreen()) return;
    m_frame.PaintPieces(dc, client, m_placement.State());
    m_buttons.RepaintAll();
    m_frame.DrawBand();
    m_frame.PaintUserName(dc, m_scale, m_buttons.AnchorX());
}

LRESULT CGameDialog::OnSize() {
    const LRESULT result = Default();
    if (m_initDone) {
        if (!m_placement.IsFullScreen()) RelayoutChildren();
        framework::RepaintNow(m_page.BrowserHwnd());
    }
    return result;
}

// Moved to a monitor of another scale, or the display's scale changed: laid
// out again at the new scale.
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
    m_placement.FollowScale(m_scale, framework::SuggestedRect(lParam));
    return 0;
}

void CGameDialog::OnDestroy() {
    // A tick or an answer after this would reach a window that is gone.
    // Every lookup, the chat window's too, is ended before any is waited for.
    m_buttons.StopBlink();
    m_sound.Stop();
    m_lookups.Abort();
    if (m_update != nullptr) m_update->NotifyTo(nullptr, 0);
    m_tray.Unregister();
    ::KillTimer(Hwnd(), game::GameFrame::kNoticeTimer);
    m_chat.Close();
    m_lookups.Stop();
}

// ---------------------------------------------------------------- commands, keys and mouse

void CGameDialog::RunKeyAction(game::KeyAction action) {
    switch (action) {
        case game::KeyAction::None: break;
        case game::KeyAction::CloseButton:
            m_chat.Close();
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
        case kButtonIdBase + game::kGmButtonType: m_chat.Show(); return true;
        case kButtonIdBase + game::kReloadType: m_page.Reload(); return true;
        case kButtonIdBase + 16: ConfirmClearCache(); return true;
        case kButtonIdBase + game::kSoundType: ToggleSound(); return true;
        case kButtonIdBase + game::kScreenshotType: TakeScreenshot(); return true;
        case game::GameButtons::kCheckBoxId: return true;
        default: return Dialog::OnCommand(wParam, lParam);
    }
}

void CGameDialog::OnOK() { OnCancel(); }

void CGameDialog::OnCancel() { CloseIfAgreed(framework::WinApp::AppName()); }

void CGameDialog::ConfirmClose() { CloseIfAgreed(framework::Wide(m_config.Global().title)); }

void CGameDialog::CloseIfAgreed(const std::wstring& caption) {
    if (!game::Confirm(Hwnd(), m_config.Global().closeMsg, caption)) return;
    game::RelaunchSelf(m_sound.PlayerMuted());
    Dialog::OnOK();
}

void CGameDialog::ConfirmClearCache() {
    const auto& g = m_config.Global();
    if (game::Confirm(Hwnd(), g.clearFlashMsg, framework::Wide(g.clearFlashTitle))) game::ClearUrlCache();
}

bool CGameDialog::PreTranslateMessage(MSG* msg) {
    switch (msg->message) {
        case WM_KEYDOWN:
            if (msg->wParam == VK_RETURN) {
                if (m_chat.TakeEnterPressed()) return Dialog::PreTranslateMessage(msg);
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
            m_pageCalls.SendMouse(msg->message == WM_RBUTTONDOWN ? 2 : 3, msg->pt, (msg->wParam & MK_SHIFT) != 0);
            return true;
        case WM_LBUTTONDBLCLK:
            if (m_placement.OnTopBandDoubleClick(msg->pt, m_scale)) return true;
            break;
        default: break;
    }
    return Dialog::PreTranslateMessage(msg);
}

// ---------------------------------------------------------------- the page

void CGameDialog::OnEndFromPage(bool relaunch) {
    if (relaunch) game::RelaunchSelf(m_sound.PlayerMuted());
    Dialog::OnOK();
}

HRESULT CGameDialog::OnControlEvent(UINT controlId, DISPID dispid, DISPPARAMS* params) {
    if (controlId == kBrowserId && dispid == 259 /* DocumentComplete */) m_pageCalls.OnDocumentComplete(params);
    return S_OK;
}
