#pragma once
// The game window as the window tests drive it: the test's check runs inside
// the window's own modal loop, once the window is up, and the window ends.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string_view>

#include "config/ConfigStore.h"
#include "framework/WinApp.h"
#include "game/GameDialog.h"

namespace testing_support {

class TestGameWindow : public CGameDialog {
public:
    using CGameDialog::CGameDialog;
    std::function<void()> check;
    // Sees each message before the window does, from its first one on.
    std::function<void(UINT message)> watch;

protected:
    BOOL OnInitDialog() override;
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// Makes a game window of `config` for the game page at `url`, the process's
// main window while it lives, runs `check` in its loop once it is up and
// ends it. False when the check never ran. `watch` sees each message of the
// window before it does, those of its initialisation included.
bool RunGameWindow(framework::WinApp& app, config::ConfigStore& config, std::u16string_view url,
                   const std::function<void(TestGameWindow&)>& check,
                   const std::function<void(TestGameWindow&, UINT message)>& watch = {});

// The window's own messages go on while the test waits, as they would in
// its loop: answers of the lookups arrive as posted messages.
void PumpUntil(const std::function<bool()>& done, DWORD boundMs = 30000);

// Every lookup of the window and of its chat window has ended and been taken in.
bool LookupsDone(const CGameDialog& window);

RECT WorkArea();
// A child window's rectangle in its parent's client coordinates.
RECT ChildRect(HWND child);
COLORREF ScreenPixel(int x, int y);
// A 0xRRGGBBAA colour of the test pictures as GDI reads it back.
COLORREF Colour(std::uint32_t rgba);

}  // namespace testing_support
