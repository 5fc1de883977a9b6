#include "app/LauncherApp.h"

#include <commctrl.h>
#include "framework/GdiPlus.h"
#include <ole2.h>

#include <cstdlib>
#include <vector>

#include "app/CrashGuard.h"
#include "app/LaunchDecision.h"
#include "app/PlayerFolder.h"
#include "app/resource.h"
#include "framework/Text.h"
#include "game/GameDialog.h"
#include "game/GameServices.h"
#include "launcher/LauncherDialogs.h"
#include "update/TakeRelease.h"
#include "util/TextCodec.h"

namespace {

LauncherApp theApp;

// The C run time's argument vector, as the system gave it (UTF-16).
std::vector<std::u16string> Arguments() {
    std::vector<std::u16string> args;
    for (int i = 0; i < __argc && __wargv != nullptr; ++i) args.push_back(framework::FromWide(__wargv[i]));
    return args;
}

void RemoveTrayIcon() noexcept { game::RemoveShownTrayIcon(); }

// A new release's first start is healthy once its first window shows.
void CALLBACK ReportOnceShown(HWND, UINT, UINT_PTR timer, DWORD) noexcept {
    if (!GetApp().FirstWindowShown()) return;
    ::KillTimer(nullptr, timer);
    update::ReportHealthy();
}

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
    const bool trial = update::TakeTrialHandover();
    app::CrashHooks hooks;
    hooks.removeTrayIcon = &RemoveTrayIcon;
    hooks.playerSoundOff = &PlayerSoundOff;
    const bool afterCrash = game::TakeHandedOverCrashRestart();
    // A new release's first start offers no restart after a crash: the
    // release watching it puts back the one before instead.
    app::InstallCrashGuard(hooks, afterCrash || trial);
    ::InitCommonControls();
    WinApp::InitInstance();
    if (!trial && TakeStagedRelease(afterCrash) == update::StartOutcome::HandedOver) return false;
    if (!StartPlatform() || !ReadConfiguration()) return false;
    const config::GlobalSettings& global = m_config.Global();
    app::SetCrashPackage({global.title, global.version, global.crashUrl});
    // Heard unless the instance that started this one was silenced: a mute
    // the system kept from an earlier run, or left by a crashed one, is
    // never inherited.
    m_sound.SetMuted(m_soundOffHandedOver);
    StartUpdateCheck();

    // The package is read; the first window shows from the loop below.
    if (trial) ::SetTimer(nullptr, 0, 100, &ReportOnceShown);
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

update::StartOutcome LauncherApp::TakeStagedRelease(bool afterCrash) {
    update::StartHandover handover;
    handover.soundOff = m_soundOffHandedOver;
    handover.afterCrash = afterCrash;
    const wchar_t* commandLine = ::GetCommandLineW();
    handover.arguments = framework::Wide(app::ArgumentsAfterProgram(framework::FromWide(commandLine)));
    return update::TakeStagedRelease(handover);
}

bool LauncherApp::FirstWindowShown() const noexcept {
    const framework::Window* shown[] = {m_pLauncher, m_pGameWindow};
    for (const framework::Window* window : shown) {
        if (window != nullptr && window->Hwnd() != nullptr && ::IsWindowVisible(window->Hwnd())) return true;
    }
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

std::wstring FullPath(const wchar_t* name) {
    wchar_t buffer[MAX_PATH];
    const DWORD length = ::GetFullPathNameW(name, MAX_PATH, buffer, nullptr);
    return length > 0 && length < MAX_PATH ? std::wstring(buffer, length) : std::wstring();
}

}  // namespace

// Only a package that names where releases come from and the key they are
// signed with updates; the check runs on a thread of its own and no window
// waits for it.
void LauncherApp::StartUpdateCheck() {
    const config::GlobalSettings& g = m_config.Global();
    std::optional<update::UpdateSource> source = update::UpdateSourceOf(g.versionUrl, g.exeUrl, g.updateKey);
    if (!source) return;
    update::CheckSetup setup;
    setup.source = std::move(*source);
    setup.version = util::Utf16ToUtf8(g.version);
    setup.programPath = framework::WinApp::ProgramPath();
    const std::size_t slash = setup.programPath.find_last_of(L"\\/");
    if (slash == std::wstring::npos) return;
    setup.folder = setup.programPath.substr(0, slash);
    setup.packagePath = FullPath(L"config.zip");
    setup.noticeFolder = app::PlayerFolder(g.title);
    m_update.Start(std::move(setup));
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
    window->FollowUpdate(&m_update);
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
    // The player is not kept waiting for a download: what it leaves behind
    // is a partial one, which the next start deletes.
    m_update.Stop(kUpdateStopMs);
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
