#pragma once
// The GM chat window beside the game window: made hidden once the game
// window is up, shown from the GM button (which stops blinking then),
// hidden by its own close button, and told the chat calls of the pages.
#include <windows.h>
#include <oaidl.h>

#include <memory>

#include "config/ConfigStore.h"
#include "skin/DisplayScale.h"

class CGmChatWnd;

namespace game {

class GameButtons;
class GamePage;
class GamePlacement;

class GameChat {
public:
    // `scale` is the game window's scale, as it changes.
    GameChat(config::ConfigStore& config, const skin::DisplayScale& scale, GameButtons& buttons,
             GamePlacement& placement, GamePage& page) noexcept;
    ~GameChat();
    GameChat(const GameChat&) = delete;
    GameChat& operator=(const GameChat&) = delete;

    // The GM button blinks with `blinkTick` messages to `window`.
    void Create(HWND window, UINT blinkTick);
    void Show();
    void Hide() const noexcept;
    // "getGsName" names the GM on the chat window and its button; "getNewMsg" blinks the button.
    void OnPageCall(DISPID id, DISPPARAMS* params);
    // An Enter key press went through the chat window; reading clears it.
    bool TakeEnterPressed() noexcept;
    void StartBlink();
    void Close() noexcept;

    CGmChatWnd* Window() const noexcept { return m_window.get(); }

private:
    config::ConfigStore& m_config;
    const skin::DisplayScale& m_scale;
    GameButtons& m_buttons;
    GamePlacement& m_placement;
    GamePage& m_page;
    HWND m_owner = nullptr;
    UINT m_blinkTick = 0;
    std::unique_ptr<CGmChatWnd> m_window;
};

}  // namespace game
