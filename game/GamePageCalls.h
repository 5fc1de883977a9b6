#pragma once
// The game page's calls on the game window, and the window's on the page:
// what the script objects of the game and GM chat pages ask (IGameScriptHost),
// each handed to the room it concerns; the documents as they complete; and
// the right mouse button, passed on to the page in its own units.
#include <windows.h>

#include <string>

#include "config/ConfigStore.h"
#include "game/GameDialogCallback.h"
#include "skin/DisplayScale.h"

namespace game {

class GameButtons;
class GameChat;
class GameFrame;
class GamePage;
class GamePlacement;
class GameScreenshots;
class GameSound;

// The rooms the page's calls reach.
struct PageCallRooms {
    config::ConfigStore& config;
    // The game window's scale, as it changes.
    const skin::DisplayScale& scale;
    GameFrame& frame;
    GameButtons& buttons;
    GamePlacement& placement;
    GamePage& page;
    GameChat& chat;
    GameSound& sound;
    GameScreenshots& screenshots;
};

class GamePageCalls : public IGameScriptHost {
public:
    explicit GamePageCalls(const PageCallRooms& rooms) noexcept : m_rooms(rooms) {}

    // The window asked for its end with `endMessage`.
    void Attach(HWND window, UINT endMessage) noexcept;

    void EndGameFromPage(bool relaunch) override;
    void SetPageLink(const std::u16string& link) override;
    void SetPageTitle(const std::u16string& text) override;
    void ShowChatButtonAgain() override;
    void ForwardChatCall(DISPID id, DISPPARAMS* params) override;
    void RelayoutIfRestored() override;
    void SetSoundOffFromPage(bool off) override;
    void TakeScreenshotFromPage() override;

    // DocumentComplete of the browser: a server index in the address joins
    // the title, and the game's document brings the reload button.
    void OnDocumentComplete(DISPPARAMS* params);
    // A right button press (2) or release (3) at `screen`.
    void SendMouse(int kind, POINT screen, bool shift);

private:
    PageCallRooms m_rooms;
    HWND m_window = nullptr;
    UINT m_endMessage = 0;
};

}  // namespace game
