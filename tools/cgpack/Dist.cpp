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

namespace cgpack {
namespace {

namespace fs = std::filesystem;

extern "C" char** environ;

std::string Absolute(const std::string& path) { return fs::absolute(fs::u8path(path)).lexically_normal().u8string(); }

}  // namespace

std::string NameProblem(std::string_view name) {
    if (name.empty()) return "the game's name is empty";
    if (name.size() > 200) return "the game's name is longer than 200 bytes";
    for (const char c : name) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return "the game's name holds a control character";
        if (std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos) {
            return std::string("the game's name holds '") + c + "', which Windows allows in no file or folder name";
        }
    }
    if (name.back() == '.' || name.back() == ' ' || name.front() == ' ') {
        return "the game's name starts with a blank or ends with a blank or '.', which Windows drops from folder names";
    }
    return {};
}

std::string NsisEscape(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '$': out += "$$"; break;
            case '"': out += "$\\\""; break;
            case '\n': out += "$\\n"; break;
            case '\r': out += "$\\r"; break;
            case '\t': out += "$\\t"; break;
            default: out += c;
        }
    }
    return out;
}

std::string NsisString(std::string_view text) { return "\"" + NsisEscape(text) + "\""; }

std::string NsisScript(const DistInputs& in) {
    // Every operator-given text reaches the script through NsisEscape: the
    // game's name inside the script's own strings, the paths as whole strings.
    const std::string n = NsisEscape(in.name);
    const std::string key = "\"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + n + "\"";
    const std::string menu = "$SMPROGRAMS\\" + n;
    const std::string gameLink = "\"" + menu + "\\" + n + ".lnk\"";
    const std::string uninstallLink = "\"" + menu + "\\$(^UninstallLink).lnk\"";
    const std::string desktopLink = "\"$DESKTOP\\" + n + ".lnk\"";
    const bool icon = !in.icon.empty();
    const std::string iconPath = icon ? "\"$INSTDIR\\game.ico\"" : "\"$INSTDIR\\GameClient.exe\"";
    std::string s;
    auto line = [&s](const std::string& text) { s += text + "\n"; };
    line("; Made by cgpack dist.");
    line("Unicode true");
    line("SetCompressor /SOLID lzma");
    line("RequestExecutionLevel user");
    line("Name \"" + n + "\"");
    line("OutFile " + NsisString(Absolute(in.output)));
    // The client needs no rights beyond the player's own: no elevation, and the
    // player's own programs folder, unless /D= or the folder page says otherwise.
    line("InstallDir \"$LOCALAPPDATA\\Programs\\" + n + "\"");
    line("InstallDirRegKey HKCU " + key + " \"InstallLocation\"");
    if (icon) {
        line("Icon " + NsisString(Absolute(in.icon)));
        line("UninstallIcon " + NsisString(Absolute(in.icon)));
    }
    line("!include \"MUI2.nsh\"");
    line("!define MUI_ABORTWARNING");
    line("!define MUI_FINISHPAGE_RUN \"$INSTDIR\\GameClient.exe\"");
    line("!insertmacro MUI_PAGE_DIRECTORY");
    line("!insertmacro MUI_PAGE_INSTFILES");
    line("!insertmacro MUI_PAGE_FINISH");
    line("!insertmacro MUI_UNPAGE_CONFIRM");
    line("!insertmacro MUI_UNPAGE_INSTFILES");
    line("!insertmacro MUI_LANGUAGE \"SimpChinese\"");
    line("!insertmacro MUI_LANGUAGE \"English\"");
    line("");
    line("Section");
    line("  SetOutPath \"$INSTDIR\"");
    line("  File \"/oname=GameClient.exe\" " + NsisString(Absolute(in.exe)));
    line("  File \"/oname=config.zip\" " + NsisString(Absolute(in.package)));
    if (icon) line("  File \"/oname=game.ico\" " + NsisString(Absolute(in.icon)));
    line("  WriteUninstaller \"$INSTDIR\\uninstall.exe\"");
    // The client reads config.zip from its working directory: a shortcut
    // starts its program in $OUTDIR, which SetOutPath made the install folder.
    line("  CreateDirectory \"" + menu + "\"");
    line("  CreateShortCut " + gameLink + " \"$INSTDIR\\GameClient.exe\" \"\" " + iconPath);
    line("  CreateShortCut " + uninstallLink + " \"$INSTDIR\\uninstall.exe\"");
    line("  CreateShortCut " + desktopLink + " \"$INSTDIR\\GameClient.exe\" \"\" " + iconPath);
    line("  WriteRegStr HKCU " + key + " \"DisplayName\" \"" + n + "\"");
    line("  WriteRegStr HKCU " + key + " \"DisplayIcon\" " + iconPath);
    line("  WriteRegStr HKCU " + key + " \"InstallLocation\" \"$INSTDIR\"");
    line("  WriteRegStr HKCU " + key + " \"UninstallString\" '\"$INSTDIR\\uninstall.exe\"'");
    line("  WriteRegStr HKCU " + key + " \"QuietUninstallString\" '\"$INSTDIR\\uninstall.exe\" /S'");
    line("  WriteRegDWORD HKCU " + key + " \"NoModify\" 1");
    line("  WriteRegDWORD HKCU " + key + " \"NoRepair\" 1");
    line("SectionEnd");
    line("");
    // Only what was installed goes: the folder may be one the player chose
    // and filled with other things.
    line("Section \"Uninstall\"");
    line("  Delete " + desktopLink);
    line("  Delete " + gameLink);
    line("  Delete " + uninstallLink);
    line("  RMDir \"" + menu + "\"");
    line("  Delete \"$INSTDIR\\GameClient.exe\"");
    line("  Delete \"$INSTDIR\\config.zip\"");
    if (icon) line("  Delete \"$INSTDIR\\game.ico\"");
    line("  Delete \"$INSTDIR\\uninstall.exe\"");
    line("  RMDir \"$INSTDIR\"");
    line("  DeleteRegKey HKCU " + key);
    line("SectionEnd");
    return s;
}

std::string ProgramProblem(const std::string& exe) {
    std::ifstream in(fs::u8path(exe), std::ios::binary);
    if (!in) return exe + ": cannot be read (build it with scripts/build, or pass --exe PATH)";
    std::vector<unsigned char> head(4096);
    in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(in.gcount()));
    auto u16 = [&](std::size_t at) { return at + 2 <= head.size() ? head[at] | head[at + 1] << 8 : -1; };
    if (head.size() < 64 || head[0] != 'M' || head[1] != 'Z') return exe + ": not a Windows program";
    const std::size_t pe = static_cast<std::size_t>(u16(60)) | static_cast<std::size_t>(u16(62)) << 16;
    if (pe + 6 > head.size() || head[pe] != 'P' || head[pe + 1] != 'E' || head[pe + 2] != 0 || head[pe + 3] != 0) {
        return exe + ": not a Windows program";
    }
    const int machine = u16(pe + 4);
    if (machine == 0x8664) return exe + ": a 64-bit program, which 32-bit Windows cannot run; ship the 32-bit build";
    if (machine != 0x14c) return exe + ": not a 32-bit x86 Windows program";
    return {};
}

bool BuildInstaller(const DistInputs& inputs, std::string& log) {
    char folder[] = "/tmp/cgpack-dist-XXXXXX";
    if (::mkdtemp(folder) == nullptr) {
        log = "cannot make a temporary folder";
        return false;
    }
    const fs::path script = fs::path(folder) / "setup.nsi";
    const fs::path output = fs::path(folder) / "makensis.log";
    {
        std::ofstream out(script, std::ios::binary);
        out << "\xEF\xBB\xBF" << NsisScript(inputs);  // makensis reads a marked script as UTF-8
        if (!out) {
            log = "cannot write " + script.string();
            return false;
        }
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::string scriptArg = script.string();
    std::array<char*, 5> argv = {const_cast<char*>("makensis"), const_cast<char*>("-V2"), const_cast<char*>("-NOCD"),
                                 scriptArg.data(), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "makensis", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (spawned == 0) ::waitpid(pid, &status, 0);
    {
        std::ifstream in(output, std::ios::binary);
        log.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    if (spawned != 0) {
        log = "makensis cannot be started (install Debian's nsis package: scripts/setup)";
        return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace cgpack
