#include "app/LauncherApp.h"

#include <commctrl.h>
#include "framework/GdiPlus.h"
#include <ole2.h>

#include <cstdlib>
#include <vector>

#include "app/CrashGuard.h"
#include "app/LaunchDecision.h"
#include "app/resource.h"
#include "framework/Text.h"
#include "game/GameDialog.h"
#include "game/GameServices.h"
#include "launcher/LauncherDialogs.h"

namespace {

LauncherApp theApp;

// The C run time's argument vector, as the system gave it (UTF-16).
std::vector<std::u16string> Arguments() {
    std::vector<std::u16string> args;
    for (int i = 0; i < __argc && __wargv != nullptr; ++i) args.push_back(framework::FromWide(__wargv[i]));
    return args;
}

void RemoveTrayIcon() noexcept { game::RemoveShownTrayIcon(); }

// The game window's own record of the player's choice; before it, the
// choice this process was started with.
bool PlayerSoundOff() noexcept {
    const CGameDialog* window = GetApp().GetGameWindow();
    return window != nullptr ? window->Sound().PlayerMuted() : GetApp().SoundOffHandedOver();
}

}  // namespace

LauncherApp& GetApp() noexcept { return theApp; }

LauncherApp::LauncherApp() noexcept = default;
LauncherApp::~LauncherApp() = default;

bool LauncherApp::InitInstance() {
    // Taken out of the environment before anything can inherit it.
    m_soundOffHandedOver = game::TakeHandedOverSoundOff();
    app::CrashHooks hooks;
    hooks.removeTrayIcon = &RemoveTrayIcon;
    hooks.playerSoundOff = &PlayerSoundOff;
    const bool afterCrash = game::TakeHandedOverCrashRestart();
    app::InstallCrashGuard(hooks, afterCrash);
    ::InitCommonControls();
    WinApp::InitInstance();
    if (!StartPlatform() || !ReadConfiguration()) return false;
    const config::GlobalSettings& global = m_config.Global();
    app::SetCrashPackage({global.title, global.version, global.crashUrl});
    // Heard unless the instance that started this one was silenced: a mute
    // the system kept from an earlier run, or left by a crashed one, is
    // never inherited.
    m_sound.SetMuted(m_soundOffHandedOver);

    const app::LaunchChoice choice = app::ChooseLaunch(m_config.Global().firstUrl, Arguments());
    if (choice.mode == app::LaunchMode::GameWindow) {
        RunGameWindow(choice.url);
        return false;
    }
    RunLauncher(choice.url);
    if (m_chosenUrl.empty()) return false;
    RunGameWindow(m_chosenUrl);
    return false;
}

bool LauncherApp::StartPlatform() {
    if (!m_sockets.Start()) {
        MessageBoxFromResource(IDS_SOCKETS_INIT_FAILED);
        return false;
    }
    // Web browser controls are apartment-threaded ActiveX controls hosted on this thread.
    m_oleStarted = SUCCEEDED(::OleInitialize(nullptr));
    Gdiplus::GdiplusStartupInput input;
    if (Gdiplus::GdiplusStartup(&m_gdiplusToken, &input, nullptr) != Gdiplus::Ok) m_gdiplusToken = 0;
    return true;
}

bool LauncherApp::ReadConfiguration() {
    if (!m_config.OpenPackage() || !m_config.LoadDocument("config/cg.txt") || !m_config.ParseSettings()) {
        return false;
    }
    Gdiplus::Bitmap* background = nullptr;
    if (!m_config.LoadPackageBitmap("config/main1.png", &background)) return false;
    m_pBackground.reset(background);
    return true;
}

namespace {

IGameScriptHost* CurrentGameWindow() {
    CGameDialog* window = GetApp().GetGameWindow();
    return window != nullptr ? &window->ScriptHost() : nullptr;
}

}  // namespace

void LauncherApp::RunGameWindow(const std::u16string& url) {
    auto window = std::make_unique<CGameDialog>(m_config, &CurrentGameWindow, nullptr, &m_sound);
    m_pGameWindow = window.get();
    window->SetGameUrl(url);
    m_pMainWnd = window.get();
    window->DoModal();
    m_pMainWnd = nullptr;
    m_pGameWindow = nullptr;
}

void LauncherApp::RunLauncher(const std::u16string& startUrl) {
    auto launcher = std::make_unique<CLauncherTranslucentDlg>(
        m_pBackground.release(), startUrl, nullptr, m_config,
        [this](const std::u16string& url) { SetGameUrl(url); });
    m_pLauncher = launcher.get();
    launcher->DoModal();
    // Destroyed here, before the game window, with its picture and page dialog.
    m_pLauncher = nullptr;
}

int LauncherApp::ExitInstance() {
    m_pGameWindow = nullptr;
    // GDI+ objects must go before GDI+ itself.
    m_pBackground.reset();
    m_sound.Restore();
    if (m_oleStarted) {
        ::OleUninitialize();
        m_oleStarted = false;
    }
    if (m_gdiplusToken == 0) return 0;
    Gdiplus::GdiplusShutdown(m_gdiplusToken);
    m_gdiplusToken = 0;
    return WinApp::ExitInstance();
}
