#pragma once
// Where a screenshot of the game goes: a folder named after the game in the
// player's Pictures folder, and a file named after the game and the moment,
// "<name> YYYY-MM-DD HH-MM-SS.png", with " (2)", " (3)" ... for more in the
// same second. Names are UTF-16 text as the file system takes them.
#include <optional>
#include <string>

namespace game {

struct CalendarTime {
    int year, month, day, hour, minute, second;
};

// A name Windows accepts for a file or folder: each character it forbids
// (< > : " / \ | ? * and control characters) becomes "_", dots and blanks
// at the end go, a device name (CON, NUL, COM1, COM¹ ...) gets "_" appended. A
// text with nothing left takes `fallback`.
std::wstring SafeFileName(const std::wstring& text, const std::wstring& fallback);

// Further screenshots in one second are numbered up to this.
constexpr int kMaxScreenshotAttempt = 999;

struct ScreenshotPath {
    std::wstring folder;  // the game's folder in the Pictures folder
    std::wstring file;    // the file in it
};

// The folder and file for the `attempt`th screenshot (from 1) in the second
// `time`, `name` being a SafeFileName. The name is cut, the same way for
// every attempt, so that the whole path stays within the classic path limit
// that Windows 7 and most programs still keep; none when even that leaves
// no room for it, or `attempt` is out of range.
std::optional<ScreenshotPath> ScreenshotPathFor(const std::wstring& pictures, const std::wstring& name,
                                                const CalendarTime& time, int attempt);

}  // namespace game
