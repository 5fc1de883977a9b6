#pragma once
// The players' setup program: an NSIS script that installs GameClient.exe and
// config.zip, and the run of Debian's makensis over it.
#include <cstddef>
#include <string>
#include <string_view>

namespace cgpack {

// The mode the embedded browser renders the client's pages in, as
// FEATURE_BROWSER_EMULATION values: 11000 the newest mode Internet Explorer
// has for pages that declare a standards <!DOCTYPE>, 11001 that mode whatever
// the doctype says, 0 nothing written (the control's own IE7 mode). A page's
// X-UA-Compatible header or meta element still has the last word.
constexpr int kDocumentModeIe11 = 11000;
constexpr int kDocumentModeEdge = 11001;
constexpr int kNoDocumentMode = 0;

struct DistInputs {
    std::string name;     // the game's name (UTF-8): texts, folder, shortcuts
    std::string package;  // host paths of what goes in
    std::string exe;
    std::string icon;     // optional
    std::string output;   // the setup program to write
    // A 64-bit client gets a 64-bit setup program (64-bit Windows only).
    bool x64 = false;
    // The installed program's file name (UTF-8); the document mode, the
    // shortcuts and the uninstall entry follow it.
    std::string exeName = "GameClient.exe";
    int documentMode = kDocumentModeIe11;
};

// The longest game and program names, in UTF-16 units (what Windows counts).
// The Start-menu shortcut "...\Start Menu\Programs\NAME\Uninstall NAME.lnk"
// holds the name twice; under a profile folder of up to 40 characters it
// stays within MAX_PATH, beyond which the shell fails to make it without a
// word.
constexpr std::size_t kMaxNameUnits = 64;
constexpr std::size_t kMaxExeNameUnits = 64;

// Why `name` cannot name a folder and shortcuts on Windows; empty when it can.
std::string NameProblem(std::string_view name);

// Why `exeName` cannot name the installed program; empty when it can.
std::string ExeNameProblem(std::string_view exeName);

// The program's file name for a game without --exe-name: the game's name
// (characters Windows allows in no file name replaced by '_', cut to fit)
// with ".exe", so that every game has its own document mode and its
// launcher's close question is captioned with the game's name.
// "GameClient.exe" where that gives no name Windows takes.
std::string DefaultExeName(std::string_view name);

// "11000", "11001" or "none"; false for anything else.
bool ParseDocumentMode(std::string_view text, int& mode);

// A text for the inside of an NSIS double-quoted string: "$" doubled, "{"
// written as its code point, quotes and line ends escaped, so nothing an
// operator writes is read as a variable, a define, a second argument or a
// command.
std::string NsisEscape(std::string_view text);

// The same for the few strings makensis stores as they are, without reading
// variables in them (InstallDirRegKey's key): only its preprocessor's "${" is
// kept from them. Quotes and line ends must not be in `text`.
std::string NsisVerbatim(std::string_view text);

// The whole script, UTF-8 without the byte-order mark.
std::string NsisScript(const DistInputs& inputs);

enum class Machine { Unreadable, NotWindows, X86, X64, Other };
// What the Windows program `exe` runs on, from its PE header.
Machine ProgramMachine(const std::string& exe);

// Copies the files into a private temporary folder, writes the script beside
// them and runs makensis there. False with makensis's output or the reason.
bool BuildInstaller(const DistInputs& inputs, std::string& log);

}  // namespace cgpack
