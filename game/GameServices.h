#pragma once
// System services of the game window: the notification-area icon, the blink
// timer, clearing the browser's URL cache and starting the program again.
#include <windows.h>
#include <shellapi.h>

#include <string>

namespace game {

// The icon's callback message and identifier.
constexpr UINT kTrayMessage = 0x5F4;
constexpr UINT kTrayIconId = 128;

// The game's icon in the notification area while the window hides there.
class TrayIcon {
public:
    TrayIcon() noexcept = default;
    ~TrayIcon();
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;

    // The tip shows at most 63 characters of `tip`.
    bool Add(HWND owner, HICON icon, std::u16string_view tip) noexcept;
    void Remove() noexcept;
    bool IsShown() const noexcept { return m_shown; }
    // The tip as the shell was given it.
    const wchar_t* Tip() const noexcept { return m_data.szTip; }

private:
    NOTIFYICONDATAW m_data{};
    bool m_shown = false;
};

// A periodic multimedia timer whose ticks arrive as `message` posted to a
// window: the timer's own thread never touches the window's state.
class BlinkTimer {
public:
    BlinkTimer() noexcept = default;
    ~BlinkTimer() { Stop(); }
    BlinkTimer(const BlinkTimer&) = delete;
    BlinkTimer& operator=(const BlinkTimer&) = delete;

    bool Start(HWND target, UINT message, UINT periodMs) noexcept;
    void Stop() noexcept;
    bool IsRunning() const noexcept { return m_id != 0; }
    UINT Id() const noexcept { return m_id; }

private:
    static void CALLBACK Tick(UINT id, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) noexcept;

    struct Target {
        HWND window;
        UINT message;
    };
    Target m_target{};
    UINT m_id = 0;
};

// Deletes every entry of the URL cache (the browser's temporary files).
// Answers how many entries were deleted.
int ClearUrlCache() noexcept;

// The package's questions before the game ends or its cache is cleared,
// modal to everything, Cancel the default: true when the player agrees.
bool Confirm(HWND owner, std::u16string_view question, const std::wstring& caption);

// Takes the game's icon out of the notification area, if one is shown;
// from any thread, for a process that ends without its windows' help.
void RemoveShownTrayIcon() noexcept;

// How a program of this installation is started: this process's working
// directory and environment, with what this process hands over.
struct ProgramStart {
    std::wstring program;    // empty: the running program
    std::wstring arguments;  // after the program's name, as on a command line
    bool soundOff = false;   // the player's silenced sound
    bool afterCrash = false; // it restarts a crashed instance
    // One more variable for the new process alone, when named.
    const wchar_t* variable = nullptr;
    std::wstring value;
};

// Does not wait. With `started`, the caller gets the handles and closes them.
bool StartProgram(const ProgramStart& how, PROCESS_INFORMATION* started) noexcept;

// Starts the running program again, without arguments; does not wait.
// `soundOff` hands the player's silenced sound to the new instance,
// `afterCrash` tells it that it restarts a crashed one.
bool RelaunchSelf(bool soundOff = false, bool afterCrash = false) noexcept;

// Whether this instance restarts a crashed one; read once at start-up, like
// the sound below.
bool TakeHandedOverCrashRestart() noexcept;

// Whether the instance that started this one handed over silenced sound.
// Read once at start-up: the variable is removed from this process's
// environment, so that nothing this process starts inherits it.
bool TakeHandedOverSoundOff() noexcept;

}  // namespace game
