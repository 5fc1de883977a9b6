#pragma once
// The game window as the window tests drive it: the test's check runs inside
// the window's own modal loop, once the window is up, and the window ends.
#include <windows.h>

#include <functional>

#include "game/GameDialog.h"

namespace testing_support {

class TestGameWindow : public CGameDialog {
public:
    using CGameDialog::CGameDialog;
    std::function<void()> check;

protected:
    BOOL OnInitDialog() override;
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// The window's own messages go on while the test waits, as they would in
// its loop: answers of the lookups arrive as posted messages.
void PumpUntil(const std::function<bool()>& done, DWORD boundMs = 30000);

// Every lookup of the window and of its chat window has ended and been taken in.
bool LookupsDone(const CGameDialog& window);

}  // namespace testing_support
