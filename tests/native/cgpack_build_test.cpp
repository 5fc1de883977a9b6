#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "config/LauncherConfig.h"
#include "config/PackageArchive.h"
#include "config/SettingsDocument.h"
#include "tools/cgpack/PackageBuild.h"
#include "tools/cgpack/SettingsDump.h"
#include "tools/cgpack/TextCodec.h"
#include "tools/cgpack/ZipWriter.h"

namespace {

namespace fs = std::filesystem;
using cgpack::DocumentEncoding;
using cgpack::SourceFile;

std::string ReadBack(const std::vector<std::uint8_t>& zip, const std::string& name) {
    config::PackageArchive archive;
    EXPECT_TRUE(archive.Open(zip.data(), zip.size()));
    std::vector<std::uint8_t> bytes;
    EXPECT_EQ(archive.ReadEntry(name, bytes), config::EntryStatus::Ok) << name;
    return std::string(bytes.begin(), bytes.end());
}

TEST(CgpackBuild, PacksEntriesTheClientReadsWithTheDocumentInGbk) {
    const std::string picture("\x89PNG\0\x01\x02", 7);
    const cgpack::BuiltPackage package = cgpack::BuildPackage(
        {{"config/cg.txt", "\xEF\xBB\xBF[global]\ntitle=\xE4\xB8\xAD\xE6\x96\x87 \xE2\x82\xAC\n"},
         {"config/Logo.png", picture},
         {"a/b c.bin", std::string(100000, 'z')}},
        DocumentEncoding::Gbk);
    ASSERT_TRUE(package.ok) << package.error;
    EXPECT_EQ(package.notes, (std::vector<std::string>{"a/b c.bin: no setting refers to it; the client never reads it",
                                                       "config/Logo.png: no setting refers to it; the client never reads it"}));
    EXPECT_EQ(cgpack::ListZipEntries(package.zip.data(), package.zip.size()),
              (std::vector<std::string>{"a/b c.bin", "config/Logo.png", "config/cg.txt"}));
    // No byte-order mark; 中文 and the euro sign in code page 936.
    EXPECT_EQ(ReadBack(package.zip, "config/cg.txt"), "[global]\ntitle=\xD6\xD0\xCE\xC4 \x80\n");
    EXPECT_EQ(ReadBack(package.zip, "config/Logo.png"), picture);
    EXPECT_EQ(ReadBack(package.zip, "a/b c.bin"), std::string(100000, 'z'));
    // Deflated (method 8 in the first local header), so well below 100000 bytes.
    EXPECT_EQ(package.zip[8], 8);
    EXPECT_LT(package.zip.size(), 2000u);
}

TEST(CgpackBuild, TheSameFilesGiveTheSameBytes) {
    const std::vector<SourceFile> files = {{"config/cg.txt", "[global]\n"}, {"x", "1"}};
    const std::vector<SourceFile> reversed = {files[1], files[0]};
    EXPECT_EQ(cgpack::BuildPackage(files, DocumentEncoding::Gbk).zip,
              cgpack::BuildPackage(reversed, DocumentEncoding::Gbk).zip);
}

TEST(CgpackBuild, KeepsTheDocumentAsItIsWithoutConversion) {
    const std::string text = "\xEF\xBB\xBF[global]\ntitle=\xD6\xD0\n";
    const cgpack::BuiltPackage package = cgpack::BuildPackage({{"config/cg.txt", text}}, DocumentEncoding::None);
    ASSERT_TRUE(package.ok);
    EXPECT_EQ(ReadBack(package.zip, "config/cg.txt"), text);
}

TEST(CgpackBuild, RefusesADocumentItCannotConvert) {
    struct Case {
        const char* name;
        std::string text;
        const char* error;
    };
    const Case cases[] = {
        {"character without a GBK form", "[global]\ntitle=ab\xF0\x9F\x98\x80\n",
         "config/cg.txt: line 2, column 9: character \xF0\x9F\x98\x80 (U+1F600) has no GBK form: build with "
         "--encoding none to keep the document UTF-8, which the client reads as it is, or save it in a code page that "
         "holds the character, name that code page in [global] with codepage= (1252 for Western European) and build "
         "with --encoding none"},
        {"already GBK", "[global]\ntitle=\xD6\xD0\n",
         "config/cg.txt: line 2, column 7: bytes that are not UTF-8 (if it is GBK already, build with --encoding none)"},
        {"neither UTF-8 nor GBK", "[global]\ntitle=\xFF\xFE\x41\n",
         "config/cg.txt: line 2, column 7: bytes that are not UTF-8 (save it as UTF-8: in Notepad, Save As with "
         "Encoding UTF-8)"},
        {"European title", "[global]\ntitle=M\xC3\xA4rchen\n",
         "config/cg.txt: line 2, column 8: character \xC3\xA4 (U+00E4) has no GBK form: build with --encoding none "
         "to keep the document UTF-8, which the client reads as it is, or save it in a code page that holds the "
         "character, name that code page in [global] with codepage= (1252 for Western European) and build with "
         "--encoding none"},
    };
    for (const Case& c : cases) {
        const cgpack::BuiltPackage package = cgpack::BuildPackage({{"config/cg.txt", c.text}}, DocumentEncoding::Gbk);
        EXPECT_FALSE(package.ok) << c.name;
        EXPECT_EQ(package.error, c.error) << c.name;
    }
}

TEST(CgpackBuild, NotesEntriesTheClientWillNotFind) {
    const cgpack::BuiltPackage package = cgpack::BuildPackage(
        {{"config/cg.txt", "[global]\nlinkCount=1\n[link1]\ntype=1\n"},
         {"config/" + std::string(250, 'n'), "x"},
         {"config/1_n.png", "p"},
         {"config/style@2x.png", "p"},
         {"config/notes.txt", "x"},
         {"README", "x"}},
        DocumentEncoding::Gbk);
    ASSERT_TRUE(package.ok) << package.error;
    EXPECT_EQ(package.notes, (std::vector<std::string>{
                                 "config/" + std::string(250, 'n') + ": a name of 256 bytes or more is never found by the client",
                                 "README: no setting refers to it; the client never reads it",
                                 "config/notes.txt: no setting refers to it; the client never reads it",
                             }));
}

// The folder given holds config/, or is the config folder itself; anything else builds nothing.
TEST(CgpackBuild, TakesEitherLayoutAndSaysWhichItRead) {
    struct Case {
        const char* name;
        std::vector<SourceFile> files;
        std::vector<std::string> entries;  // empty: nothing built
        const char* said;                  // layout, or the error
    };
    const std::string doc = "[global]\n";
    const Case cases[] = {
        {"folder holding config/", {{"config/cg.txt", doc}, {"config/main1.png", "p"}},
         {"config/cg.txt", "config/main1.png"}, "the folder holds config/cg.txt"},
        {"the config folder itself", {{"cg.txt", doc}, {"main1.png", "p"}, {"sub/x.png", "p"}},
         {"config/cg.txt", "config/main1.png", "config/sub/x.png"}, "the folder is the config folder itself"},
        {"one folder too high", {{"pkg/config/cg.txt", doc}, {"pkg/config/main1.png", "p"}}, {},
         "no config/cg.txt, but pkg/config/cg.txt: give build the folder that holds config/cg.txt"},
        {"name in capitals", {{"Config/CG.TXT", doc}}, {}, "no config/cg.txt, but Config/CG.TXT"},
        {"no document", {{"main1.png", "p"}}, {}, "no cg.txt: give build the folder that holds config/cg.txt"},
    };
    for (const Case& c : cases) {
        const cgpack::BuiltPackage package = cgpack::BuildPackage(c.files, DocumentEncoding::None);
        EXPECT_EQ(package.ok, !c.entries.empty()) << c.name;
        EXPECT_NE((package.ok ? package.layout : package.error).find(c.said), std::string::npos)
            << c.name << ": " << package.layout << package.error;
        if (package.ok) {
            EXPECT_EQ(cgpack::ListZipEntries(package.zip.data(), package.zip.size()), c.entries) << c.name;
        }
    }
}

TEST(CgpackBuild, LeavesOutSystemAndEditorLitter) {
    const std::vector<std::string> litter = {
        ".DS_Store", "config/.DS_Store", "config/Thumbs.db", "config/desktop.ini", "config/cg.txt.bak",
        "config/cg.txt~", "config/.cg.txt.swp", "__MACOSX/config/._main1.png", "config/._logo.png",
        "config/~$notes.txt", ".git/HEAD", "config/#cg.txt#"};
    std::vector<SourceFile> files = {{"config/cg.txt", "[global]\n"}, {"config/main1.png", "p"},
                                     {"config/my.backup.png", "p"}};
    for (const std::string& name : litter) files.push_back({name, "sign=secret"});
    const cgpack::BuiltPackage package = cgpack::BuildPackage(files, DocumentEncoding::None);
    ASSERT_TRUE(package.ok) << package.error;
    EXPECT_EQ(cgpack::ListZipEntries(package.zip.data(), package.zip.size()),
              (std::vector<std::string>{"config/cg.txt", "config/main1.png", "config/my.backup.png"}));
    std::vector<std::string> sorted = litter;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(package.leftOut, sorted);
}

// Notepad's "Unicode" and "Unicode big endian", with the mark or without it.
TEST(CgpackBuild, ReadsADocumentSavedAsUtf16) {
    const std::u16string text = u"[global]\r\ntitle=\u4E2D\u6587 \u20AC\r\n";
    const auto encode = [&](bool little, bool mark) {
        std::string bytes;
        std::u16string units = mark ? u"\uFEFF" + text : text;
        for (char16_t unit : units) {
            const char low = static_cast<char>(unit & 0xff), high = static_cast<char>(unit >> 8);
            bytes += little ? std::string{low, high} : std::string{high, low};
        }
        return bytes;
    };
    struct Case {
        bool little, mark;
        const char* said;
    };
    const Case cases[] = {{true, true, "UTF-16 little-endian"}, {true, false, "UTF-16 little-endian"},
                          {false, true, "UTF-16 big-endian"}, {false, false, "UTF-16 big-endian"}};
    for (const Case& c : cases) {
        const std::string saved = encode(c.little, c.mark);
        EXPECT_EQ(cgpack::DetectUtf16(saved) == cgpack::Utf16Order::LittleEndian, c.little) << c.said << c.mark;
        const cgpack::BuiltPackage gbk = cgpack::BuildPackage({{"config/cg.txt", saved}}, DocumentEncoding::Gbk);
        ASSERT_TRUE(gbk.ok) << gbk.error;
        EXPECT_EQ(ReadBack(gbk.zip, "config/cg.txt"), "[global]\r\ntitle=\xD6\xD0\xCE\xC4 \x80\r\n") << c.said;
        ASSERT_FALSE(gbk.notes.empty());
        EXPECT_EQ(gbk.notes[0], std::string("config/cg.txt: saved as ") + c.said +
                                    (c.little ? " (Notepad's \"Unicode\")" : " (Notepad's \"Unicode big endian\")") +
                                    "; packed as GBK");
        const cgpack::BuiltPackage kept = cgpack::BuildPackage({{"config/cg.txt", saved}}, DocumentEncoding::None);
        ASSERT_TRUE(kept.ok) << kept.error;
        EXPECT_EQ(ReadBack(kept.zip, "config/cg.txt"), "[global]\r\ntitle=\xE4\xB8\xAD\xE6\x96\x87 \xE2\x82\xAC\r\n");
    }
    for (const std::string& other : {std::string("[global]\n"), std::string("\xEF\xBB\xBF[a]\nx=\xE4\xB8\xAD\n"),
                                     std::string("\xD6\xD0\xCE\xC4"), std::string()}) {
        EXPECT_EQ(cgpack::DetectUtf16(other), cgpack::Utf16Order::None) << other;
    }
}

TEST(CgpackBuild, CollectsAFolderByRelativeNamesLeavingOutThePackage) {
    const fs::path root = fs::temp_directory_path() / ("cgpack_collect_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    fs::remove_all(root);
    fs::create_directories(root / "config" / "Sub");
    std::ofstream(root / "config" / "cg.txt") << "[global]\n";
    std::ofstream(root / "config" / "Sub" / "A.png") << "png";
    std::ofstream(root / "config.zip") << "old package";
    std::vector<SourceFile> files;
    std::string error;
    ASSERT_TRUE(cgpack::CollectFolder(root, root / "config.zip", files, error)) << error;
    std::vector<std::string> names;
    for (const SourceFile& f : files) names.push_back(f.name);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"config/Sub/A.png", "config/cg.txt"}));
    EXPECT_FALSE(cgpack::CollectFolder(root / "missing", {}, files, error));
    fs::remove_all(root);
}

TEST(CgpackText, ConvertsGbkBackToUtf8) {
    EXPECT_EQ(cgpack::GbkToUtf8("a\xD6\xD0\xCE\xC4\x80"), "a\xE4\xB8\xAD\xE6\x96\x87\xE2\x82\xAC");
    // A lead byte without its trail byte.
    EXPECT_EQ(cgpack::GbkToUtf8("x\xD6"), "x\xEF\xBF\xBD");
}

TEST(CgpackShow, WritesTheSettingsAsTheClientHoldsThem) {
    const std::string text =
        "[global]\nlinkCount=1\ntitle=\xD6\xD0\ntitleColor=0x10\npicCount=1\ngameButtonCount=1\n"
        "[gamePic1]\nwidth=20\nheight=30\n[gamebutton1]\nimage=1\ntitle=" + std::string(40, 'b') + "\n";
    config::SettingsDocument document;
    ASSERT_TRUE(document.Load(text.data(), text.size()));
    config::LauncherConfig settings{};
    ASSERT_TRUE(config::ParseSettings(document, settings));
    const std::string shown = cgpack::DumpSettings(settings, document.Reading());
    for (const std::string& line : std::vector<std::string>{"; texts read as code page 936 (GBK, Simplified Chinese)\n",
          "title=\xE4\xB8\xAD\n", "codepage=936\n", "titleColor=0\n", "loginCenterColor=16777215\n", "minGameWidth=800\n",
          "edgeImage8=9\n", "port=80\n", "[link1]\nurl=_blank\n", "title=" + std::string(31, 'b') + "\n",
          "color=16777215\n", "; width=20\n; height=30\n"}) {
        EXPECT_NE(shown.find(line), std::string::npos) << line << "\nin:\n" << shown;
    }

    // A UTF-8 document: codepage= is not what its texts are read in.
    const std::string utf8 = "[global]\nlinkCount=1\ntitle=\xE4\xB8\xAD\n";
    ASSERT_TRUE(document.Load(utf8.data(), utf8.size()));
    config::LauncherConfig read{};
    ASSERT_TRUE(config::ParseSettings(document, read));
    const std::string dumped = cgpack::DumpSettings(read, document.Reading());
    EXPECT_EQ(dumped.find("\ncodepage="), std::string::npos) << dumped;
    EXPECT_NE(dumped.find("; codepage=936: the texts are read as UTF-8; this only chooses the fonts' language\n"),
              std::string::npos)
        << dumped;
}

}  // namespace
