#include "app/LauncherApp.h"

#include <commctrl.h>
#include "framework/GdiPlus.h"
#include <ole2.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/LaunchDecision.h"
#include "app/resource.h"
#include "game/GameDialog.h"
#include "game/GameServices.h"
#include "launcher/LauncherDialogs.h"

namespace {

LauncherApp theApp;

// The C run time's argument vector, in the system code page like every text
// the windows hold.
std::vector<std::string> NarrowArguments() {
    std::vector<std::string> args;
    for (int i = 0; i < __argc && __wargv != nullptr; ++i) {
        const wchar_t* arg = __wargv[i];
        const int size = ::WideCharToMultiByte(CP_ACP, 0, arg, -1, nullptr, 0, nullptr, nullptr);
        std::string narrow(size > 0 ? static_cast<std::size_t>(size) : 1, '\0');
        if (size > 0) ::WideCharToMultiByte(CP_ACP, 0, arg, -1, narrow.data(), size, nullptr, nullptr);
        narrow.resize(std::strlen(narrow.c_str()));
        args.push_back(std::move(narrow));
    }
    return args;
}

}  // namespace

LauncherApp& GetApp() noexcept { return theApp; }

LauncherApp::LauncherApp() noexcept = default;
LauncherApp::~LauncherApp() = default;

bool LauncherApp::InitInstance() {
    // Taken out of the environment before anything can inherit it.
    const bool soundOffHandedOver = game::TakeHandedOverSoundOff();
    ::InitCommonControls();
    WinApp::InitInstance();
    if (!StartPlatform() || !ReadConfiguration()) return false;
    if (soundOffHandedOver) m_sound.SetMuted(true);

    std::vector<std::string> args = NarrowArguments();
    std::vector<const char*> argv;
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    const app::LaunchChoice choice =
        app::ChooseLaunch(m_config.Global().firstUrl, static_cast<int>(argv.size()), argv.data());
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

IGameScriptHost* CurrentGameWindow() { return GetApp().GetGameWindow(); }

}  // namespace

void LauncherApp::RunGameWindow(const std::string& url) {
    auto window = std::make_unique<CGameDialog>(m_config, &CurrentGameWindow, nullptr, &m_sound);
    m_pGameWindow = window.get();
    window->SetGameUrl(url.c_str());
    m_pMainWnd = window.get();
    window->DoModal();
    m_pMainWnd = nullptr;
    m_pGameWindow = nullptr;
}

void LauncherApp::RunLauncher(const std::string& startUrl) {
    auto launcher = std::make_unique<CLauncherTranslucentDlg>(
        m_pBackground.release(), startUrl.c_str(), nullptr, m_config,
        [this](const std::string& url) { SetGameUrl(url.c_str()); });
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
