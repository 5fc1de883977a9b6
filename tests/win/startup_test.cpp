// The whole program started under Windows in a folder of the test's making:
// what the player sees and how the process ends for each kind of package.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/PackageArchive.h"
#include "tests/support/PngWriter.h"
#include "tests/support/ZipWriter.h"
#include "tests/win/support/MessageBoxProbe.h"
#include "tests/win/support/Packages.h"
#include "tests/win/support/TempDir.h"

namespace {

using namespace testing_support;

// Caption compared with every message box the tests examine; the box text alone tells the faults
// apart.
const std::wstring kCaption = L"启动失败";

// Takes the list by value so the kept entries can be moved out of it. Every entry of that name
// goes, the rest keep their order, and a name that is absent changes nothing.
std::vector<ZipEntry> Without(std::vector<ZipEntry> entries, const std::string& name) {
    std::vector<ZipEntry> kept;
    for (ZipEntry& e : entries) {
        if (e.name != name) kept.push_back(std::move(e));
    }
    return kept;
}

// The replacement goes to the end of the archive, whatever place the old entry had, and a name not
// yet present is simply added. Its name is read before the entry itself is moved.
std::vector<ZipEntry> With(std::vector<ZipEntry> entries, ZipEntry replacement) {
    entries = Without(std::move(entries), replacement.name);
    entries.push_back(std::move(replacement));
    return entries;
}

struct Case {
    const char* what;
    // False means that no config.zip is written at all, which is a different case from a file with
    // nothing in it; package is then ignored.
    bool hasPackage;
    std::string package;
    // An empty list is a demand too: the program must then end without showing a box.
    std::vector<std::wstring> texts;  // the message boxes expected, in order
};

std::vector<Case> Cases() {
    // This document has no links but does set firstUrl, and its case packs it without a picture
    // and expects no box.
    const std::string noLinks = "[global]\r\nlinkCount=0\r\nfirstUrl=http://127.0.0.1/game\r\n";
    const std::string bom = "\xEF\xBB\xBF" + MinimalSettings();
    return {
        {"no package", false, "", {}},
        {"a text file named config.zip", true, "[global]\r\nlinkCount=1\r\n", {L"OpenZip失败"}},
        {"document under another case", true,
         BuildZipString(With(Without(MinimalPackage(), "config/cg.txt"), {"Config/cg.txt", MinimalSettings()})),
         {L"读取ini文件失败"}},
        {"document with a backslash", true,
         BuildZipString(With(Without(MinimalPackage(), "config/cg.txt"), {"config\\cg.txt", MinimalSettings()})),
         {L"读取ini文件失败"}},
        {"document declared huge", true,
         BuildZipString(With(MinimalPackage(), {"config/cg.txt", MinimalSettings(), true,
                                                config::PackageArchive::kMaxEntrySize + 1})),
         {L"读取ini文件失败"}},
        {"document with a bad checksum", true,
         BuildZipString(With(MinimalPackage(), {"config/cg.txt", MinimalSettings(), true, std::nullopt, true})),
         {L"读取ini文件失败"}},
        {"no links, game page set, no picture", true, BuildZipString({{"config/cg.txt", noLinks}}), {}},
        {"byte-order mark before the first header", true, BuildZipString(MinimalPackage(bom)), {}},
        {"no background picture", true, BuildZipString(Without(MinimalPackage(), "config/main1.png")),
         {L"读取图片失败"}},
        {"no background picture, game page set", true,
         BuildZipString(Without(MinimalPackage(MinimalSettings("firstUrl=http://127.0.0.1/game\r\n")),
                                "config/main1.png")),
         {L"读取图片失败"}},
        {"background picture that is no picture", true,
         BuildZipString(With(MinimalPackage(), {"config/main1.png", "not a png at all"})), {L"读取图片失败"}},
    };
}

// Each case gets a folder of its own, so no package can leak into the next run. The program must
// end by itself with exit code 0 even after it has reported a fault.
TEST(Startup, ReportsEachPackageFaultAndEnds) {
    for (const Case& c : Cases()) {
        TempDir dir;
        if (c.hasPackage) dir.Write(L"config.zip", c.package);
        const ClientRun run = RunClient(dir.Path());
        ASSERT_TRUE(run.started) << c.what;
        EXPECT_TRUE(run.exited) << c.what;
        EXPECT_EQ(run.exitCode, 0u) << c.what;
        // The counts must agree before the loop below indexes run.boxes by the positions of
        // c.texts, hence the assertion that stops the test.
        ASSERT_EQ(run.boxes.size(), c.texts.size()) << c.what;
        for (std::size_t i = 0; i < c.texts.size(); ++i) {
            EXPECT_EQ(run.boxes[i].caption, kCaption) << c.what;
            EXPECT_EQ(run.boxes[i].text, c.texts[i]) << c.what;
        }
    }
}

TEST(Startup, AnEmptyPackageIsReported) {
    TempDir dir;
    dir.Write(L"config.zip", "");
    const ClientRun run = RunClient(dir.Path());
    EXPECT_TRUE(run.exited);
    ASSERT_EQ(run.boxes.size(), 1u);
    EXPECT_EQ(run.boxes[0].caption, kCaption);
    // Windows refuses to map an empty file; where it does not, the size check speaks.
    EXPECT_TRUE(run.boxes[0].text == L"CreateMapFile fail" || run.boxes[0].text == L"没有附加配置文件,请打包配置文件")
        << std::string(run.boxes[0].text.begin(), run.boxes[0].text.end());
}

TEST(Startup, ReadsThePackageOfTheWorkingDirectoryOnly) {
    // A complete package beside a copy of the program, started from an empty folder.
    TempDir programDir, workDir;
    const std::wstring exe = programDir.File(L"GameClient.exe");
    ASSERT_TRUE(::CopyFileW(ClientProgram().c_str(), exe.c_str(), FALSE));
    // The package lacks its picture on purpose. Had the program read it, the picture error would
    // appear as in the table above, so an empty box list shows that the program's own folder was
    // not consulted.
    programDir.Write(L"config.zip", BuildZipString(Without(MinimalPackage(), "config/main1.png")));
    const ClientRun run = RunClient(workDir.Path(), L"", 3, exe);
    ASSERT_TRUE(run.started);
    EXPECT_TRUE(run.exited);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_TRUE(run.boxes.empty());
}

}  // namespace
