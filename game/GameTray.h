#pragma once
// Where the game window hides: the notification-area icon it leaves behind,
// silent while it hides, and the boss key, Alt+D, which runs the F9 action
// while the window is in sight and brings it back from hiding.
#include <windows.h>

#include <string_view>

#include "game/GameServices.h"
#include "skin/DisplayScale.h"

namespace game {

class GameSound;

class GameTray {
public:
    explicit GameTray(GameSound& sound) noexcept : m_sound(sound) {}
    ~GameTray() { Unregister(); }
    GameTray(const GameTray&) = delete;
    GameTray& operator=(const GameTray&) = delete;

    void RegisterBossKey(HWND window) noexcept;
    void Unregister() noexcept;

    // The window out of sight with its icon in the notification area, and back.
    void Hide(HWND window, HICON icon, std::u16string_view tip) noexcept;
    void Show(HWND window, const skin::DisplayScale& scale);
    // The icon's clicks that bring the window back.
    static bool ShowsWindow(WPARAM id, LPARAM mouseMessage) noexcept;

    bool IsHidden() const noexcept { return m_icon.IsShown(); }
    const TrayIcon& Icon() const noexcept { return m_icon; }

private:
    GameSound& m_sound;
    HWND m_window = nullptr;
    bool m_registered = false;
    TrayIcon m_icon;
};

}  // namespace game
