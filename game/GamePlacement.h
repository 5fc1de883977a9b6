#pragma once
// Where the game window is and in which state: restored to the package's
// size, maximised over the work area of its monitor, or full screen over
// the whole monitor, and back to the state it left; its children laid out
// and shown for each state.
#include <windows.h>

#include "config/ConfigStore.h"
#include "game/GameLayout.h"
#include "skin/DisplayScale.h"

class CxSkinButton;

namespace game {

class GameButtons;
class GameFrame;
class GameLogo;
class GamePage;

class GamePlacement {
public:
    GamePlacement(config::ConfigStore& config, GameFrame& frame, GameButtons& buttons, GameLogo& logo,
                  GamePage& page) noexcept
        : m_config(config), m_frame(frame), m_buttons(buttons), m_logo(logo), m_page(page) {}
    void Attach(HWND window) noexcept { m_window = window; }

    // The work area of the monitor the window is on.
    RECT WorkArea() const noexcept;
    Rect WindowBox() const noexcept;
    WindowState State() const noexcept;
    bool IsFullScreen() const noexcept { return m_fullScreen; }
    bool IsMaximised() const noexcept { return m_maximised; }
    // The window was restored at least once since the scale last changed.
    bool HasRestoreRect() const noexcept { return m_restoreRectValid; }
    const RECT& RestoreRect() const noexcept { return m_restoreRect; }
    // Where the system keeps the window's normal rectangle (workspace coordinates).
    RECT NormalPosition() const noexcept;

    // The window over its work area, as it first opens.
    void CoverWorkArea() const noexcept;
    // The smallest size the player may drag the window to, at `scale`.
    void UpdateMinimumSize(const skin::DisplayScale& scale) noexcept;
    void CorrectSizing(RECT* proposed) const noexcept;
    // At a new scale the restored size is the package's at that scale.
    void ForgetRestoreRect() noexcept { m_restoreRectValid = false; }

    void Maximise() noexcept;
    void Restore(const skin::DisplayScale& scale) noexcept;
    void ToggleFullScreen(const skin::DisplayScale& scale);
    // Each child where the state and size put it, and the window painted again.
    void Relayout(const skin::DisplayScale& scale) const;
    // At a new scale a normal window takes the rectangle the system suggests;
    // the other states cover the work area or the screen, whatever the scale.
    void FollowScale(const skin::DisplayScale& scale, const RECT* suggested);
    // Maximised or restored, whichever it is not, and laid out again.
    void ToggleMaximised(const skin::DisplayScale& scale);
    // A double click on the top band, off the buttons, toggles maximised;
    // false when the click was elsewhere.
    bool OnTopBandDoubleClick(POINT screen, const skin::DisplayScale& scale);

private:
    config::ConfigStore& m_config;
    void EnterFullScreen();
    void LeaveFullScreen(const skin::DisplayScale& scale);

    GameFrame& m_frame;
    GameButtons& m_buttons;
    GameLogo& m_logo;
    GamePage& m_page;
    HWND m_window = nullptr;
    bool m_fullScreen = false;
    bool m_maximised = false;
    RECT m_fullScreenRect{};
    WINDOWPLACEMENT m_placement{};
    RECT m_restoreRect{};
    bool m_restoreRectValid = false;
    int m_minWidth = 0;
    int m_minHeight = 0;
};

}  // namespace game
