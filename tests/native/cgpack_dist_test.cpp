#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "tools/cgpack/Dist.h"

namespace {

std::string Repeat(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

TEST(CgpackDist, NamesThatCannotNameAFolderAreRefused) {
    const struct {
        std::string name;
        bool ok;
    } cases[] = {
        {"幻龙传说", true},        {"Game 2 $INSTDIR", true}, {"", false},       {"a/b", false},
        {"a\\b", false},           {"a:b", false},            {"a\"b", false},   {"a|b", false},
        {"a\nb", false},           {"ends with.", false},     {" lead", false},  {"tail ", false},
        // Device names, in any case, with any extension, blanks before it.
        {"con", false},            {"CON", false},            {"Prn.game", false}, {"aux.tar.gz", false},
        {"nul .txt", false},       {"COM1", false},           {"com9.exe", false}, {"lpt5", false},
        {"COM\xC2\xB9", false},     {"lpt\xC2\xB3.x", false},   {"com0", true},      {"COM10", true},
        {"console", true},         {"nul-free", true},        {"LPT", true},       {"游戏con", true},
        // Length in UTF-16 units: a character beyond the basic plane is two.
        {Repeat("幻", 64), true},  {Repeat("幻", 65), false}, {Repeat("a", 65), false},
        {Repeat("\xF0\x9F\x90\x89", 32), true},              {Repeat("\xF0\x9F\x90\x89", 32) + "a", false},
        {"\xE5\xB9", false},       {"a\xFF" "b", false},
    };
    for (const auto& c : cases) EXPECT_EQ(cgpack::NameProblem(c.name).empty(), c.ok) << c.name;
    EXPECT_NE(cgpack::NameProblem("Con.txt").find("device name"), std::string::npos);
    EXPECT_NE(cgpack::NameProblem(Repeat("幻", 65)).find("65 characters"), std::string::npos);
}

TEST(CgpackDist, TheProgramsNameIsAnExeNameOfItsOwn) {
    const struct {
        std::string name;
        bool ok;
    } cases[] = {
        {"GameClient.exe", true}, {"幻龙传说.EXE", true},  {"my game.Exe", true},    {"game", false},
        {".exe", false},          {"game.exe.txt", false}, {"uninstall.exe", false}, {"UnInstall.EXE", false},
        {"con.exe", false},       {"a/b.exe", false},      {"game.exe ", false},     {"", false},
        {Repeat("a", 60) + ".exe", true},                  {Repeat("a", 61) + ".exe", false},
    };
    for (const auto& c : cases) EXPECT_EQ(cgpack::ExeNameProblem(c.name).empty(), c.ok) << c.name;
}

// Each game gets a program of its own name, and with it a document mode of its own.
TEST(CgpackDist, TheDefaultProgramNameIsTheGames) {
    const struct {
        std::string name;
        std::string exe;
    } cases[] = {
        {"幻龙传说", "幻龙传说.exe"},
        {"Game 2 $INSTDIR{x}", "Game 2 $INSTDIR{x}.exe"},
        {"a/b:c*d?e\"f<g>h|i\\j", "a_b_c_d_e_f_g_h_i_j.exe"},
        {Repeat("幻", 64), Repeat("幻", 60) + ".exe"},
        {Repeat("a", 59) + "\xF0\x9F\x90\x89", Repeat("a", 59) + ".exe"},
        {"uninstall", "GameClient.exe"},
        {"con", "GameClient.exe"},
        {"", "GameClient.exe"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cgpack::DefaultExeName(c.name), c.exe) << c.name;
        EXPECT_EQ(cgpack::ExeNameProblem(cgpack::DefaultExeName(c.name)), "") << c.name;
    }
}

TEST(CgpackDist, DocumentModesAreTheTwoOfInternetExplorer11OrNone) {
    const struct {
        const char* text;
        bool ok;
        int mode;
    } cases[] = {{"11000", true, 11000}, {"11001", true, 11001}, {"none", true, 0},
                 {"11", false, 0},       {"10001", false, 0},    {"", false, 0}, {"NONE", false, 0}};
    for (const auto& c : cases) {
        int mode = -1;
        EXPECT_EQ(cgpack::ParseDocumentMode(c.text, mode), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(mode, c.mode) << c.text;
        }
    }
}

TEST(CgpackDist, OperatorTextIsNeverReadAsScript) {
    EXPECT_EQ(cgpack::NsisEscape("a$INSTDIR\"b\r\n\tc"), "a$$INSTDIR$\\\"b$\\r$\\n$\\tc");
    EXPECT_EQ(cgpack::NsisEscape("a${NSISDIR}"), "a$$${U+7B}NSISDIR}");
    cgpack::DistInputs inputs{"游戏 $PROGRAMFILES", "/p/config.zip", "/p/GameClient.exe", "", "/p/GameSetup.exe"};
    const std::string script = cgpack::NsisScript(inputs);
    EXPECT_NE(script.find("Name \"游戏 $$PROGRAMFILES\""), std::string::npos) << script;
    // Unescaped only where makensis reads no variables.
    std::string elsewhere = script;
    const std::size_t verbatim = elsewhere.find("InstallDirRegKey ");
    ASSERT_NE(verbatim, std::string::npos);
    elsewhere.erase(verbatim, elsewhere.find('\n', verbatim) - verbatim);
    EXPECT_EQ(elsewhere.find("游戏 $PROGRAMFILES"), std::string::npos);
    inputs.exeName = "$PROGRAMFILES.exe";
    const std::string named = cgpack::NsisScript(inputs);
    auto count = [&named](const std::string& part) {
        int n = 0;
        for (std::size_t at = named.find(part); at != std::string::npos; at = named.find(part, at + 1)) ++n;
        return n;
    };
    EXPECT_GT(count("PROGRAMFILES.exe"), 5);
    EXPECT_EQ(count("PROGRAMFILES.exe"), count("$$PROGRAMFILES.exe"));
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
             "  SetOutPath \"$INSTDIR\"\n  File \"/oname=GameClient.exe\" \"GameClient.exe\"\n  File \"config.zip\"",
             "CreateShortCut \"$DESKTOP\\幻龙.lnk\" \"$INSTDIR\\GameClient.exe\"",
             "CreateShortCut \"$SMPROGRAMS\\幻龙\\幻龙.lnk\" \"$INSTDIR\\GameClient.exe\"",
             "WriteRegStr HKCU \"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\幻龙\" \"UninstallString\"",
             "  Delete \"$INSTDIR\\config.zip\"",
             // What the client's updates left, and only that.
             "  Delete \"$INSTDIR\\update\\*.*\"\n  RMDir \"$INSTDIR\\update\"\n  RMDir \"$INSTDIR\"\n",
         }) {
        EXPECT_NE(script.find(part), std::string::npos) << part;
    }
    EXPECT_EQ(script.find("RMDir /r"), std::string::npos);
}

// makensis stores InstallDirRegKey's key as written but reads "$$" in
// WriteRegStr's as "$": the key a reinstall looks in must be the one written.
TEST(CgpackDist, AReinstallLooksUpTheKeyTheInstallWrote) {
    const std::string script =
        cgpack::NsisScript({"a$b{c}", "config.zip", "GameClient.exe", "", "GameSetup.exe"});
    const std::string key = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
    EXPECT_NE(script.find("InstallDirRegKey HKCU \"" + key + "a$b${U+7B}c}\" \"InstallLocation\""), std::string::npos)
        << script;
    EXPECT_NE(script.find("WriteRegStr HKCU \"" + key + "a$$b${U+7B}c}\" \"InstallLocation\" \"$INSTDIR\""),
              std::string::npos);
    EXPECT_EQ(cgpack::NsisVerbatim("$x{y}"), "$x${U+7B}y}");
}

TEST(CgpackDist, TheProgramsNameCarriesTheShortcutsTheEntryAndTheDocumentMode) {
    cgpack::DistInputs inputs{"幻龙", "config.zip", "GameClient.exe", "", "GameSetup.exe"};
    inputs.exeName = "幻龙$.exe";
    const std::string emulation =
        "HKCU \"Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\FEATURE_BROWSER_EMULATION\" "
        "\"幻龙$$.exe\"";
    std::string script = cgpack::NsisScript(inputs);
    for (const std::string& part : {
             std::string("  File \"/oname=幻龙$$.exe\" \"GameClient.exe\""),
             std::string("!define MUI_FINISHPAGE_RUN \"$INSTDIR\\幻龙$$.exe\""),
             std::string("CreateShortCut \"$DESKTOP\\幻龙.lnk\" \"$INSTDIR\\幻龙$$.exe\""),
             std::string("CreateShortCut \"$SMPROGRAMS\\幻龙\\幻龙.lnk\" \"$INSTDIR\\幻龙$$.exe\""),
             std::string("\"DisplayIcon\" \"$INSTDIR\\幻龙$$.exe\""),
             std::string("  Delete \"$INSTDIR\\幻龙$$.exe\""),
             "  WriteRegDWORD " + emulation + " 11000\n",
             std::string("  WriteRegStr HKCU \"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\幻龙\" "
                         "\"ProgramFile\" \"幻龙$$.exe\""),
             // Taken away only while no other installed game's program has the
             // name and it holds what was written.
             "  StrCpy $R0 \"幻龙$$.exe\"\n  StrCpy $R1 \"幻龙\"\n  Call un.OtherInstallationHas\n"
             "  StrCmp $R2 1 document_mode_kept\n  ClearErrors\n  ReadRegDWORD $0 " + emulation + "\n  IfErrors document_mode_kept\n"
             "  IntCmp $0 11000 0 document_mode_kept document_mode_kept\n  DeleteRegValue " + emulation +
                 "\n  document_mode_kept:\n",
         }) {
        EXPECT_NE(script.find(part), std::string::npos) << part << "\n" << script;
    }
    // Only the file beside the script keeps the client's own name; the
    // other mentions find the program of an installation made before the
    // program's name was written down.
    EXPECT_EQ(script.find("$INSTDIR\\GameClient.exe"), std::string::npos);
    // A release of the same game whose program had another name: the old
    // program and, unless another game's program has that name, its mode go.
    for (const std::string& part : {
             std::string("  StrCmp $R6 \"幻龙$$.exe\" old_program_done\n  Delete \"$R7\\$R6\"\n"),
             std::string("  Call OtherInstallationHas\n  StrCmp $R2 1 old_program_done\n"),
             std::string("  DeleteRegValue HKCU \"Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\"
                         "FEATURE_BROWSER_EMULATION\" $R6\n"),
         }) {
        EXPECT_NE(script.find(part), std::string::npos) << part;
    }

    inputs.documentMode = cgpack::kDocumentModeEdge;
    script = cgpack::NsisScript(inputs);
    EXPECT_NE(script.find("  WriteRegDWORD " + emulation + " 11001\n"), std::string::npos);
    EXPECT_NE(script.find("  IntCmp $0 11001 0 "), std::string::npos);
    inputs.documentMode = cgpack::kNoDocumentMode;
    script = cgpack::NsisScript(inputs);
    // Nothing written for this program; a renamed release still takes the old program's away.
    EXPECT_EQ(script.find("WriteRegDWORD " + emulation.substr(0, emulation.rfind(' '))), std::string::npos);
    EXPECT_NE(script.find("DeleteRegValue HKCU \"Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\"
                          "FEATURE_BROWSER_EMULATION\" $R6\n"),
              std::string::npos);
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
