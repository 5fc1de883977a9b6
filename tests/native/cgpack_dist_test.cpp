#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "tools/cgpack/Dist.h"

namespace {

TEST(CgpackDist, NamesThatCannotNameAFolderAreRefused) {
    const struct {
        const char* name;
        bool ok;
    } cases[] = {
        {"幻龙传说", true},        {"Game 2 $INSTDIR", true}, {"", false},       {"a/b", false},
        {"a\\b", false},           {"a:b", false},            {"a\"b", false},   {"a|b", false},
        {"a\nb", false},           {"ends with.", false},     {" lead", false},  {"tail ", false},
    };
    for (const auto& c : cases) EXPECT_EQ(cgpack::NameProblem(c.name).empty(), c.ok) << c.name;
}

TEST(CgpackDist, OperatorTextIsNeverReadAsScript) {
    EXPECT_EQ(cgpack::NsisEscape("a$INSTDIR\"b\r\n\tc"), "a$$INSTDIR$\\\"b$\\r$\\n$\\tc");
    EXPECT_EQ(cgpack::NsisEscape("a${NSISDIR}"), "a$$${U+7B}NSISDIR}");
    cgpack::DistInputs inputs{"游戏 $PROGRAMFILES", "/p/config.zip", "/p/GameClient.exe", "", "/p/GameSetup.exe"};
    const std::string script = cgpack::NsisScript(inputs);
    EXPECT_NE(script.find("Name \"游戏 $$PROGRAMFILES\""), std::string::npos) << script;
    EXPECT_EQ(script.find("游戏 $PROGRAMFILES"), std::string::npos);
    // Host paths stay out of the script: the files lie beside it under fixed names.
    EXPECT_EQ(script.find("/p/"), std::string::npos);
    EXPECT_EQ(script.find("game.ico"), std::string::npos);
    inputs.icon = "/p/a.ico";
    EXPECT_NE(cgpack::NsisScript(inputs).find("!define MUI_ICON \"game.ico\""), std::string::npos);
}

TEST(CgpackDist, TheScriptInstallsForThePlayerAndUninstallsOnlyItsOwnFiles) {
    const std::string script =
        cgpack::NsisScript({"幻龙", "config.zip", "GameClient.exe", "", "GameSetup.exe"});
    for (const char* part : {
             "Unicode true",
             "RequestExecutionLevel user",
             "InstallDir \"$LOCALAPPDATA\\Programs\\幻龙\"",
             // Shortcuts start the client in $OUTDIR: the install folder.
             "  SetOutPath \"$INSTDIR\"\n  File \"GameClient.exe\"\n  File \"config.zip\"",
             "CreateShortCut \"$DESKTOP\\幻龙.lnk\" \"$INSTDIR\\GameClient.exe\"",
             "CreateShortCut \"$SMPROGRAMS\\幻龙\\幻龙.lnk\" \"$INSTDIR\\GameClient.exe\"",
             "WriteRegStr HKCU \"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\幻龙\" \"UninstallString\"",
             "  Delete \"$INSTDIR\\config.zip\"",
             "  RMDir \"$INSTDIR\"\n",
         }) {
        EXPECT_NE(script.find(part), std::string::npos) << part;
    }
    EXPECT_EQ(script.find("RMDir /r"), std::string::npos);
}

TEST(CgpackDist, TheSetupProgramFollowsTheClientsMachine) {
    const std::string path = ::testing::TempDir() + "cgpack_dist_program.exe";
    auto write = [&](int machine, bool mz) {
        std::string bytes(512, '\0');
        if (mz) bytes[0] = 'M', bytes[1] = 'Z';
        bytes[60] = static_cast<char>(128);
        bytes.replace(128, 4, std::string("PE\0\0", 4));
        bytes[132] = static_cast<char>(machine & 0xff);
        bytes[133] = static_cast<char>(machine >> 8);
        std::ofstream(path, std::ios::binary) << bytes;
    };
    write(0x14c, true);
    EXPECT_EQ(cgpack::ProgramMachine(path), cgpack::Machine::X86);
    write(0x8664, true);
    EXPECT_EQ(cgpack::ProgramMachine(path), cgpack::Machine::X64);
    write(0xaa64, true);
    EXPECT_EQ(cgpack::ProgramMachine(path), cgpack::Machine::Other);
    write(0x14c, false);
    EXPECT_EQ(cgpack::ProgramMachine(path), cgpack::Machine::NotWindows);
    std::remove(path.c_str());
    EXPECT_EQ(cgpack::ProgramMachine(path), cgpack::Machine::Unreadable);

    cgpack::DistInputs inputs{"g", "config.zip", "GameClient.exe", "", "GameSetup.exe"};
    EXPECT_NE(cgpack::NsisScript(inputs).find("\nUnicode true\n"), std::string::npos);
    inputs.x64 = true;
    EXPECT_NE(cgpack::NsisScript(inputs).find("\nTarget amd64-unicode\n"), std::string::npos);
}

}  // namespace
