#include "tools/cgpack/Dist.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "framework/DeviceNames.h"
#include "util/TextCodec.h"

namespace cgpack {
namespace {

namespace fs = std::filesystem;

extern "C" char** environ;

// Removes the private folder however the build ends.
struct TemporaryFolder {
    fs::path path;
    ~TemporaryFolder() {
        std::error_code ignored;
        if (!path.empty()) fs::remove_all(path, ignored);
    }
};

}  // namespace

namespace {

// UTF-16 units of a UTF-8 text; false when it is not UTF-8.
bool Utf16Units(std::string_view text, std::size_t& units) {
    units = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const std::size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (length == 0 || i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        }
        units += length == 4 ? 2 : 1;
        i += length;
    }
    return true;
}

// What Windows refuses in a file or folder name; `what` names it in the message.
std::string FileNameProblem(std::string_view name, const std::string& what, std::size_t maxUnits) {
    if (name.empty()) return what + " is empty";
    std::size_t units = 0;
    if (!Utf16Units(name, units)) return what + " is not UTF-8 text";
    if (units > maxUnits) {
        return what + " is " + std::to_string(units) + " characters long (UTF-16), more than the " +
               std::to_string(maxUnits) + " that keep its shortcuts and files within Windows' path length";
    }
    for (const char c : name) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return what + " holds a control character";
        if (std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos) {
            return what + " holds '" + c + "', which Windows allows in no file or folder name";
        }
    }
    if (name.back() == '.' || name.back() == ' ' || name.front() == ' ') {
        return what + " starts with a blank or ends with a blank or '.', which Windows drops from file names";
    }
    const std::u16string text = util::Utf8ToUtf16(name);
    if (framework::IsDeviceName(std::wstring(text.begin(), text.end()))) {
        return what + " \"" + std::string(name) + "\" is a device name Windows reserves (CON, PRN, AUX, NUL, COM1 to COM9, " +
               "LPT1 to LPT9, COM\xC2\xB9 to COM\xC2\xB3, LPT\xC2\xB9 to LPT\xC2\xB3, in any case and with any extension)";
    }
    return {};
}

bool EndsWithExe(std::string_view name) {
    if (name.size() < 4) return false;
    std::string tail(name.substr(name.size() - 4));
    for (char& c : tail) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return tail == ".exe";
}

}  // namespace

std::string NameProblem(std::string_view name) { return FileNameProblem(name, "the game's name", kMaxNameUnits); }

std::string ExeNameProblem(std::string_view exeName) {
    std::string problem = FileNameProblem(exeName, "the program's name", kMaxExeNameUnits);
    if (!problem.empty()) return problem;
    if (!EndsWithExe(exeName) || exeName.size() == 4) return "the program's name must end in .exe, after a name";
    std::string lower(exeName);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    if (lower == "uninstall.exe") return "the program's name is the uninstaller's, uninstall.exe";
    return {};
}

std::string DefaultExeName(std::string_view name) {
    std::string stem;
    std::size_t units = 0;
    for (std::size_t i = 0; i < name.size();) {
        const auto c = static_cast<unsigned char>(name[i]);
        const std::size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
        const std::size_t width = length == 4 ? 2 : 1;
        if (units + width + 4 > kMaxExeNameUnits) break;
        const bool forbidden = c < 0x20 || c == 0x7f || std::string_view("\\/:*?\"<>|").find(static_cast<char>(c)) != std::string_view::npos;
        stem += forbidden ? std::string("_") : std::string(name.substr(i, length));
        units += width;
        i += length;
    }
    while (!stem.empty() && (stem.back() == ' ' || stem.back() == '.')) stem.pop_back();
    const std::string exeName = stem + ".exe";
    return ExeNameProblem(exeName).empty() ? exeName : "GameClient.exe";
}

bool ParseDocumentMode(std::string_view text, int& mode) {
    if (text == "11000") mode = kDocumentModeIe11;
    else if (text == "11001") mode = kDocumentModeEdge;
    else if (text == "none") mode = kNoDocumentMode;
    else return false;
    return true;
}

std::string NsisEscape(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '$': out += "$$"; break;
            // makensis expands ${NAME} before it reads "$$": the brace itself is escaped.
            case '{': out += "${U+7B}"; break;
            case '"': out += "$\\\""; break;
            case '\n': out += "$\\n"; break;
            case '\r': out += "$\\r"; break;
            case '\t': out += "$\\t"; break;
            default: out += c;
        }
    }
    return out;
}

std::string NsisVerbatim(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '{') out += "${U+7B}";
        else out += c;
    }
    return out;
}

std::string NsisScript(const DistInputs& in) {
    // The game's and the program's names are the only operator-given texts in
    // the script, always through NsisEscape (or NsisVerbatim where makensis
    // reads no variables). The files lie beside the script under fixed names:
    // makensis reads file names without escapes, so none of the operator's
    // paths is written into it.
    const std::string n = NsisEscape(in.name);
    const std::string exe = NsisEscape(in.exeName);
    const std::string keyPath = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
    const std::string key = "\"" + keyPath + n + "\"";
    const std::string menu = "$SMPROGRAMS\\" + n;
    const std::string gameLink = "\"" + menu + "\\" + n + ".lnk\"";
    const std::string uninstallLink = "\"" + menu + "\\$(UninstallLink).lnk\"";
    const std::string desktopLink = "\"$DESKTOP\\" + n + ".lnk\"";
    const std::string program = "\"$INSTDIR\\" + exe + "\"";
    // Read by the embedded browser control for the program of that file name.
    const std::string emulationKey =
        "HKCU \"Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\FEATURE_BROWSER_EMULATION\"";
    const std::string emulation = emulationKey + " \"" + exe + "\"";
    const std::string mode = std::to_string(in.documentMode);
    const bool icon = !in.icon.empty();
    const std::string iconPath = icon ? "\"$INSTDIR\\game.ico\"" : program;
    std::string s;
    auto line = [&s](const std::string& text) { s += text + "\n"; };
    line("; Made by cgpack dist.");
    // NSIS setup programs are 32-bit unless told otherwise, and Unicode only on request.
    line(in.x64 ? "Target amd64-unicode" : "Unicode true");
    line("SetCompressor /SOLID lzma");
    line("RequestExecutionLevel user");
    line("Name \"" + n + "\"");
    line("OutFile \"setup.exe\"");
    // The client needs no rights beyond the player's own: no elevation, and the
    // player's own programs folder, unless /D= or the folder page says otherwise.
    line("InstallDir \"$LOCALAPPDATA\\Programs\\" + n + "\"");
    // A reinstall finds the folder the last one wrote down. makensis keeps this
    // key as it is written, where WriteRegStr reads "$$" as "$": verbatim here.
    line("InstallDirRegKey HKCU \"" + keyPath + NsisVerbatim(in.name) + "\" \"InstallLocation\"");
    if (icon) {
        line("!define MUI_ICON \"game.ico\"");
        line("!define MUI_UNICON \"game.ico\"");
    }
    line("!include \"MUI2.nsh\"");
    line("!define MUI_ABORTWARNING");
    line("!define MUI_FINISHPAGE_RUN " + program);
    line("!insertmacro MUI_PAGE_DIRECTORY");
    line("!insertmacro MUI_PAGE_INSTFILES");
    line("!insertmacro MUI_PAGE_FINISH");
    line("!insertmacro MUI_UNPAGE_CONFIRM");
    line("!insertmacro MUI_UNPAGE_INSTFILES");
    line("!insertmacro MUI_LANGUAGE \"SimpChinese\"");
    line("!insertmacro MUI_LANGUAGE \"English\"");
    line("LangString UninstallLink ${LANG_SIMPCHINESE} \"卸载" + n + "\"");
    line("LangString UninstallLink ${LANG_ENGLISH} \"Uninstall " + n + "\"");
    // Every game made with cgpack writes down its program's file name
    // (ProgramFile) in its uninstall entry. A document mode is kept for a file
    // name while another registered installation has a program of that name:
    // $R0 the file name, $R1 the entry to pass over; $R2 is 1 when there is one.
    line("!macro OtherInstallationHas UN");
    line("Function ${UN}OtherInstallationHas");
    line("  Push $R3");
    line("  Push $R4");
    line("  Push $R5");
    line("  StrCpy $R2 0");
    line("  StrCpy $R3 0");
    line("  next_entry:");
    line("    EnumRegKey $R4 HKCU \"" + keyPath + "\" $R3");
    line("    StrCmp $R4 \"\" done");
    line("    IntOp $R3 $R3 + 1");
    line("    StrCmp $R4 $R1 next_entry");
    line("    ReadRegStr $R5 HKCU \"" + keyPath + "$R4\" \"ProgramFile\"");
    line("    StrCmp $R5 $R0 found");
    line("    ReadRegStr $R5 HKCU \"" + keyPath + "$R4\" \"InstallLocation\"");
    line("    StrCmp $R5 \"\" next_entry");
    line("    IfFileExists \"$R5\\$R0\" found next_entry");
    line("  found:");
    line("  StrCpy $R2 1");
    line("  done:");
    line("  Pop $R5");
    line("  Pop $R4");
    line("  Pop $R3");
    line("FunctionEnd");
    line("!macroend");
    line("!insertmacro OtherInstallationHas \"\"");
    line("!insertmacro OtherInstallationHas \"un.\"");
    line("");
    line("Section");
    // A release whose program has another name than the installed one's:
    // the old program and its document mode go (an entry without
    // ProgramFile was made when the program was always GameClient.exe).
    line("  ReadRegStr $R6 HKCU " + key + " \"ProgramFile\"");
    line("  ReadRegStr $R7 HKCU " + key + " \"InstallLocation\"");
    line("  StrCmp $R7 \"\" old_program_done");
    line("  StrCmp $R6 \"\" 0 old_program_known");
    line("  IfFileExists \"$R7\\GameClient.exe\" 0 old_program_done");
    line("  StrCpy $R6 \"GameClient.exe\"");
    line("  old_program_known:");
    line("  StrCmp $R6 \"" + exe + "\" old_program_done");
    line("  Delete \"$R7\\$R6\"");
    line("  StrCpy $R0 $R6");
    line("  StrCpy $R1 \"" + n + "\"");
    line("  Call OtherInstallationHas");
    line("  StrCmp $R2 1 old_program_done");
    line("  ClearErrors");
    line("  ReadRegDWORD $0 " + emulationKey + " $R6");
    line("  IfErrors old_program_done");
    line("  IntCmp $0 " + std::to_string(kDocumentModeIe11) + " old_mode_ours");
    line("  IntCmp $0 " + std::to_string(kDocumentModeEdge) + " old_mode_ours old_program_done old_program_done");
    line("  old_mode_ours:");
    line("  DeleteRegValue " + emulationKey + " $R6");
    line("  old_program_done:");
    line("  SetOutPath \"$INSTDIR\"");
    line("  File \"/oname=" + exe + "\" \"GameClient.exe\"");
    line("  File \"config.zip\"");
    if (icon) line("  File \"game.ico\"");
    line("  WriteUninstaller \"$INSTDIR\\uninstall.exe\"");
    // The client reads config.zip from its working directory: a shortcut
    // starts its program in $OUTDIR, which SetOutPath made the install folder.
    line("  CreateDirectory \"" + menu + "\"");
    line("  CreateShortCut " + gameLink + " " + program + " \"\" " + iconPath);
    line("  CreateShortCut " + uninstallLink + " \"$INSTDIR\\uninstall.exe\"");
    line("  CreateShortCut " + desktopLink + " " + program + " \"\" " + iconPath);
    line("  WriteRegStr HKCU " + key + " \"DisplayName\" \"" + n + "\"");
    line("  WriteRegStr HKCU " + key + " \"DisplayIcon\" " + iconPath);
    line("  WriteRegStr HKCU " + key + " \"InstallLocation\" \"$INSTDIR\"");
    line("  WriteRegStr HKCU " + key + " \"ProgramFile\" \"" + exe + "\"");
    line("  WriteRegStr HKCU " + key + " \"UninstallString\" '\"$INSTDIR\\uninstall.exe\"'");
    line("  WriteRegStr HKCU " + key + " \"QuietUninstallString\" '\"$INSTDIR\\uninstall.exe\" /S'");
    line("  WriteRegDWORD HKCU " + key + " \"NoModify\" 1");
    line("  WriteRegDWORD HKCU " + key + " \"NoRepair\" 1");
    // The client itself writes nothing; the player's own setup program is the
    // place, and its uninstaller can take it away again.
    if (in.documentMode != kNoDocumentMode) line("  WriteRegDWORD " + emulation + " " + mode);
    line("SectionEnd");
    line("");
    // Only what was installed goes: the folder may be one the player chose
    // and filled with other things.
    line("Section \"Uninstall\"");
    line("  Delete " + desktopLink);
    line("  Delete " + gameLink);
    line("  Delete " + uninstallLink);
    line("  RMDir \"" + menu + "\"");
    line("  Delete " + program);
    line("  Delete \"$INSTDIR\\config.zip\"");
    if (icon) line("  Delete \"$INSTDIR\\game.ico\"");
    line("  Delete \"$INSTDIR\\uninstall.exe\"");
    // The client's own update folder: a staged release, its state, files
    // a swap put aside. Everything in it is the client's.
    line("  Delete \"$INSTDIR\\update\\*.*\"");
    line("  RMDir \"$INSTDIR\\update\"");
    line("  RMDir \"$INSTDIR\"");
    line("  DeleteRegKey HKCU " + key);
    if (in.documentMode != kNoDocumentMode) {
        // Only the value this setup program wrote: one that someone changed
        // since is theirs, one another installed game's program reads too is
        // that game's.
        line("  StrCpy $R0 \"" + exe + "\"");
        line("  StrCpy $R1 \"" + n + "\"");
        line("  Call un.OtherInstallationHas");
        line("  StrCmp $R2 1 document_mode_kept");
        line("  ClearErrors");
        line("  ReadRegDWORD $0 " + emulation);
        line("  IfErrors document_mode_kept");
        line("  IntCmp $0 " + mode + " 0 document_mode_kept document_mode_kept");
        line("  DeleteRegValue " + emulation);
        line("  document_mode_kept:");
    }
    line("SectionEnd");
    return s;
}

Machine ProgramMachine(const std::string& exe) {
    std::ifstream in(fs::u8path(exe), std::ios::binary);
    if (!in) return Machine::Unreadable;
    std::vector<unsigned char> head(4096);
    in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(in.gcount()));
    auto u16 = [&](std::size_t at) { return static_cast<std::size_t>(head[at] | head[at + 1] << 8); };
    if (head.size() < 64 || head[0] != 'M' || head[1] != 'Z') return Machine::NotWindows;
    const std::size_t pe = u16(60) | u16(62) << 16;
    if (pe + 6 > head.size() || head[pe] != 'P' || head[pe + 1] != 'E' || head[pe + 2] != 0 || head[pe + 3] != 0) {
        return Machine::NotWindows;
    }
    switch (u16(pe + 4)) {
        case 0x14c: return Machine::X86;
        case 0x8664: return Machine::X64;
        default: return Machine::Other;
    }
}

bool BuildInstaller(const DistInputs& inputs, std::string& log) {
    char name[] = "/tmp/cgpack-dist-XXXXXX";
    if (::mkdtemp(name) == nullptr) {
        log = "cannot make a temporary folder\n";
        return false;
    }
    TemporaryFolder folder{name};
    const fs::path script = folder.path / "setup.nsi";
    const fs::path output = folder.path / "makensis.log";
    std::error_code failed;
    fs::copy_file(fs::u8path(inputs.exe), folder.path / "GameClient.exe", failed);
    if (!failed) fs::copy_file(fs::u8path(inputs.package), folder.path / "config.zip", failed);
    if (!failed && !inputs.icon.empty()) fs::copy_file(fs::u8path(inputs.icon), folder.path / "game.ico", failed);
    if (failed) {
        log = "cannot copy the files to install: " + failed.message() + "\n";
        return false;
    }
    {
        std::ofstream out(script, std::ios::binary);
        out << "\xEF\xBB\xBF" << NsisScript(inputs);  // makensis reads a marked script as UTF-8
        if (!out) {
            log = "cannot write " + script.string() + "\n";
            return false;
        }
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.path.c_str());
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::string scriptArg = script.string();
    std::array<char*, 4> argv = {const_cast<char*>("makensis"), const_cast<char*>("-V2"), scriptArg.data(), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "makensis", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        log = "makensis cannot be started (install Debian's nsis package: scripts/setup)\n";
        return false;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    {
        std::ifstream in(output, std::ios::binary);
        log.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
    // Copied, not renamed: the output may lie on another file system.
    fs::copy_file(folder.path / "setup.exe", fs::u8path(inputs.output), fs::copy_options::overwrite_existing, failed);
    if (failed) {
        log = inputs.output + ": cannot be written: " + failed.message() + "\n";
        return false;
    }
    return true;
}

}  // namespace cgpack
