#pragma once
// Which window start-up runs, decided from the settings and the command line.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace app {

enum class LaunchMode { GameWindow, Launcher };

struct LaunchChoice {
    LaunchMode mode;
    std::u16string url;  // the game page, or the launcher page's start address (may be empty)
};

// The launcher frame carries its start address in a 256-byte field and hands
// it on through a 255-byte slot, so 254 (util::FieldLength) is the longest
// address it can open. A longer first argument would be opened cut, at a
// wrong address: it is ignored instead, and the launcher opens its
// configured page.
constexpr std::size_t kMaxStartUrlLength = 254;

// firstUrl longer than 2 characters opens the game window on it directly;
// otherwise the launcher runs, on the first command-line argument if there is one.
LaunchChoice ChooseLaunch(const std::u16string& firstUrl, const std::vector<std::u16string>& args);

// A command line without the program's name, as the system splits it off
// (to the closing quote when it starts with one, else to the first blank),
// nor the blanks after it: what a program started again is given.
std::u16string_view ArgumentsAfterProgram(std::u16string_view commandLine) noexcept;

}  // namespace app
