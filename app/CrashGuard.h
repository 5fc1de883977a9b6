#pragma once
// The crash guard: whatever exception reaches the top of any thread of the
// client (an access violation, a stack overflow, an uncaught C++ exception,
// the C run time's invalid-parameter and pure-call handlers, std::terminate)
// leaves a minidump and a short text report in
// %LOCALAPPDATA%\<title>\Crashes\ and one box for the player: start the
// game again, and send the report where the package says (crashUrl).
//
// The work runs on a thread made at installation that waits on an event:
// the crashing thread may have no stack left or a damaged heap, so it only
// wakes that thread and waits.
#include <windows.h>

#include <string>

namespace app {

struct CrashHooks {
    // Takes the game's icon out of the notification area.
    void (*removeTrayIcon)() noexcept = nullptr;
    // The player's own sound choice, handed to the restarted game.
    bool (*playerSoundOff)() noexcept = nullptr;
};

struct CrashPackage {
    std::u16string title;    // folder name and the box's caption; the program's name when empty
    std::u16string version;  // sent with the report
    std::u16string crashUrl; // empty: nothing is ever sent
};

// Installs the handlers once per process and starts the waiting thread;
// `startedAfterCrash` says this start restarts a crashed instance.
bool InstallCrashGuard(const CrashHooks& hooks, bool startedAfterCrash) noexcept;

// What the report and the box take from the package, once it is read.
void SetCrashPackage(const CrashPackage& package) noexcept;

}  // namespace app
