#pragma once
// The players' setup program: an NSIS script that installs GameClient.exe and
// config.zip, and the run of Debian's makensis over it.
#include <string>
#include <string_view>

namespace cgpack {

struct DistInputs {
    std::string name;     // the game's name (UTF-8): texts, folder, shortcuts
    std::string package;  // host paths of what goes in
    std::string exe;
    std::string icon;     // optional
    std::string output;   // the setup program to write
    // A 64-bit client gets a 64-bit setup program (64-bit Windows only).
    bool x64 = false;
};

// Why `name` cannot name a folder and shortcuts on Windows; empty when it can.
std::string NameProblem(std::string_view name);

// A text for the inside of an NSIS double-quoted string: "$" doubled, "{"
// written as its code point, quotes and line ends escaped, so nothing an
// operator writes is read as a variable, a define, a second argument or a
// command.
std::string NsisEscape(std::string_view text);

// The whole script, UTF-8 without the byte-order mark.
std::string NsisScript(const DistInputs& inputs);

enum class Machine { Unreadable, NotWindows, X86, X64, Other };
// What the Windows program `exe` runs on, from its PE header.
Machine ProgramMachine(const std::string& exe);

// Copies the files into a private temporary folder, writes the script beside
// them and runs makensis there. False with makensis's output or the reason.
bool BuildInstaller(const DistInputs& inputs, std::string& log);

}  // namespace cgpack
