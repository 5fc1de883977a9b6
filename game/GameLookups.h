#pragma once
// The game window's account lookups: the player's name and the server's,
// asked of the platform service off the GUI thread, both at once, their
// answers taken into the title band as they arrive and their refusals told
// to the player one message box at a time.
#include <windows.h>

#include <deque>
#include <string>

#include "config/ConfigStore.h"
#include "game/LookupRunner.h"

namespace game {

class GameFrame;

class GameLookups {
public:
    // The answers come back as `message` to `window`.
    void Start(HWND window, UINT message, const config::GlobalSettings& settings, const std::string& serverNumber);
    // Each answer is stored as it would have been at start-up; true when
    // one changed what the band shows.
    bool TakeAnswers(GameFrame& frame);
    // An answer arriving while a refusal's box is open waits for it to be
    // closed. The window goes on without a refused answer.
    void ReportRefusals(HWND owner, const std::u16string& caption);

    // Every lookup ended; Stop waits for them.
    void Abort() noexcept { m_runner.Abort(); }
    void Stop() noexcept { m_runner.Stop(); }
    bool Idle() const noexcept { return m_runner.Idle(); }
    const std::u16string& ServerName() const noexcept { return m_serverName; }

private:
    LookupRunner m_runner;
    std::u16string m_serverName;
    std::deque<const wchar_t*> m_refusals;
    bool m_reporting = false;
};

}  // namespace game
