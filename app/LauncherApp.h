#pragma once
// The application object: prepares the platform, reads the configuration
// package and runs the launcher or the game window, each as a modal dialog.
// InitInstance always returns false, so the process ends when they close.
#include <windows.h>

#include <memory>
#include <string>

#include "config/ConfigStore.h"
#include "framework/Sockets.h"
#include "framework/WinApp.h"
#include "game/ProcessSound.h"
#include "update/TakeRelease.h"
#include "update/BackgroundUpdate.h"

namespace Gdiplus {
class Bitmap;
}

class CGameDialog;
class CLauncherTranslucentDlg;

class LauncherApp : public framework::WinApp {
public:
    LauncherApp() noexcept;
    ~LauncherApp() override;

    bool InitInstance() override;
    int ExitInstance() override;

    config::ConfigStore& GetConfig() noexcept { return m_config; }
    CGameDialog* GetGameWindow() const noexcept { return m_pGameWindow; }
    void SetGameUrl(const std::u16string& url) { m_chosenUrl = url; }
    // Whether the instance that started this one handed over silenced sound.
    bool SoundOffHandedOver() const noexcept { return m_soundOffHandedOver; }
    // Whether the launcher or the game window is on the screen.
    bool FirstWindowShown() const noexcept;

private:
    update::StartOutcome TakeStagedRelease(bool afterCrash);
    bool StartPlatform();
    bool ReadConfiguration();
    void RunGameWindow(const std::u16string& url);
    void RunLauncher(const std::u16string& startUrl);
    void StartUpdateCheck();

    // How long a closing client waits for the update check to end.
    static constexpr DWORD kUpdateStopMs = 2000;

    framework::SocketSession m_sockets;
    bool m_oleStarted = false;
    bool m_soundOffHandedOver = false;
    ULONG_PTR m_gdiplusToken = 0;
    config::ConfigStore m_config;
    // The player's sound choice lasts for the process, launcher included.
    game::ProcessSound m_sound;
    std::unique_ptr<Gdiplus::Bitmap> m_pBackground;
    CGameDialog* m_pGameWindow = nullptr;
    CLauncherTranslucentDlg* m_pLauncher = nullptr;
    std::u16string m_chosenUrl;
    update::BackgroundUpdate m_update;
};

// The one application object of the process.
LauncherApp& GetApp() noexcept;
