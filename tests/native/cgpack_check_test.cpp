#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/support/PngWriter.h"
#include "tests/support/ZipWriter.h"
#include "tools/cgpack/PackageCheck.h"

namespace {

using cgpack::Finding;
using cgpack::Severity;
using testing_support::ZipEntry;

// The RFC 6979 test key's public point, and the same with Y's last bit flipped.
const std::string kUpdateKey = "BGD+1LolWp0xyWHrdMY1bWjASbiSO2H6bOZpYi5g8p+2eQP+EAi4vJmkGunpVii8ZPLxsgwtfp9Rd6PClNRGIpk=";
const std::string kOffCurveKey = "BGD+1LolWp0xyWHrdMY1bWjASbiSO2H6bOZpYi5g8p+2eQP+EAi4vJmkGunpVii8ZPLxsgwtfp9Rd6PClNRGIpg=";

// A package the client runs with; each case spoils one thing.
struct Package {
    std::string document =
        "[global]\n"            // 1
        "gameheader=/game/\n"   // 2
        "linkCount=2\n"         // 3
        "title=Client\n"        // 4
        "titleColor=255\n"      // 5
        "picCount=2\n"          // 6
        "edgeImage1=1\nedgeImage2=1\nedgeImage3=1\nedgeImage4=1\n"  // 7-10
        "edgeImage5=1\nedgeImage6=1\nedgeImage7=1\nedgeImage8=1\n"  // 11-14
        "gameButtonCount=1\n"   // 15
        "[link1]\n"             // 16
        "url=http://a/\n"       // 17
        "type=1\n"              // 18
        "[link2]\n"             // 19
        "url=http://a/login\n"  // 20
        "type=4\nwidth=300\nheight=200\n"  // 21-23
        "[gamePic1]\n"          // 24
        "x=0\ny=0\nwidth=20\nheight=20\n"  // 25-28
        "[gamePic2]\n"          // 29
        "x=20\ny=0\nwidth=10\nheight=10\ninterval=2\n"  // 30-34
        "[gamebutton1]\n"       // 35
        "x=-30\ntype=3\nimage=2\ntitle=Close\n";  // 36-39
    std::map<std::string, ZipEntry> entries;

    Package() {
        Put("config/main1.png", testing_support::SolidPng(40, 30, 0x102030ff));
        Put("config/style.png", testing_support::SolidPng(100, 100, 0x102030ff));
        Put("config/logo.png", testing_support::SolidPng(8, 8, 0x102030ff));
        for (const char* state : {"n", "d", "o"}) {
            Put(std::string("config/1_") + state + ".png", testing_support::SolidPng(10, 10, 0xffffffff));
        }
    }
    void Put(const std::string& name, const std::string& data) { entries[name] = ZipEntry{name, data}; }
    void Replace(const std::string& from, const std::string& to) {
        const std::size_t at = document.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        document.replace(at, from.size(), to);
    }
    std::vector<Finding> Check(bool zip64 = false) const {
        std::vector<ZipEntry> list;
        if (!document.empty()) list.push_back(ZipEntry{"config/cg.txt", document});
        for (const auto& entry : entries) list.push_back(entry.second);
        for (ZipEntry& entry : list) entry.zip64 = zip64;
        const std::vector<std::uint8_t> zip = testing_support::BuildZip(list);
        return cgpack::CheckPackage(zip.data(), zip.size());
    }
};

std::string Listing(const std::vector<Finding>& findings) {
    std::string out;
    for (const Finding& f : findings) out += "  " + cgpack::FormatFinding(f) + "\n";
    return out;
}

TEST(CgpackCheck, ACleanPackagePasses) {
    const std::vector<Finding> findings = Package().Check();
    EXPECT_TRUE(findings.empty()) << Listing(findings);
    EXPECT_EQ(cgpack::ExitStatus(findings), 0);
}

TEST(CgpackCheck, APackageThatUpdatesPasses) {
    Package package;
    package.Replace("gameButtonCount=1\n", "gameButtonCount=1\nversionUrl=https://u/game/version.json\nupdateKey=" +
                                              kUpdateKey + "\nversion=1.10.2\nexeUrl=http://u/GameClient.exe\n");
    const std::vector<Finding> findings = package.Check();
    EXPECT_TRUE(findings.empty()) << Listing(findings);
}

// Written with zip64 records, as `zip -fz` writes it: what the client reads,
// check reads.
TEST(CgpackCheck, AZip64PackagePasses) {
    const std::vector<Finding> findings = Package().Check(true);
    EXPECT_TRUE(findings.empty()) << Listing(findings);

    Package misnamed;
    misnamed.Put("Config/cg.txt", misnamed.document);
    misnamed.document.clear();
    const std::vector<Finding> missing = misnamed.Check(true);
    ASSERT_FALSE(missing.empty());
    EXPECT_EQ(cgpack::FormatFinding(missing[0]),
              "config/cg.txt: error: missing: the settings document; the client stops at start-up with "
              "\"读取ini文件失败\" (the package has 'Config/cg.txt'; names are exact and case-sensitive)");
}

struct ProblemCase {
    const char* name;
    std::function<void(Package&)> spoil;
    Severity severity;
    const char* entry;
    int line;
    std::string says;  // part of the message
};

// Headers of pictures in other formats, as far as their sizes.
std::string JpegHeader(int width, int height) {
    std::string jpeg("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 20);
    jpeg += std::string("\xFF\xC0\x00\x11\x08", 5) + char(height >> 8) + char(height & 0xff) + char(width >> 8) +
            char(width & 0xff) + std::string("\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01\xFF\xD9", 12);
    return jpeg;
}
std::string GifHeader(int width, int height) {
    return std::string("GIF89a") + char(width & 0xff) + char(width >> 8) + char(height & 0xff) + char(height >> 8) +
           std::string("\x80\x00\x00", 3);
}
std::string BmpHeader(int width, int height) {  // rows stored top-down: a negative height
    std::string bmp("BM", 2);
    bmp += std::string(12, '\0');
    const std::uint32_t fields[3] = {40, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(-height)};
    for (std::uint32_t v : fields) {
        for (int i = 0; i < 4; ++i) bmp += char((v >> (8 * i)) & 0xff);
    }
    return bmp + std::string(24, '\0');
}

const ProblemCase kProblems[] = {
    {"JPEG under a .png name", [](Package& p) { p.Put("config/logo.png", JpegHeader(8, 8)); }, Severity::Warning,
     "config/logo.png", 0,
     "a JPEG picture under a .png name (8 x 8): the client draws it, reading what it is, but without transparency; "
     "save it as PNG so that every tool reads it as the client does"},
    {"GIF under a .png name", [](Package& p) { p.Put("config/style.png", GifHeader(100, 100)); }, Severity::Warning,
     "config/style.png", 0, "a GIF picture under a .png name (100 x 100): the client draws it, reading what it is, but save"},
    {"BMP under a .png name", [](Package& p) { p.Put("config/main1.png", BmpHeader(40, 30)); }, Severity::Warning,
     "config/main1.png", 0, "a BMP picture under a .png name (40 x 30)"},
    {"GIF under a .png name smaller than its rectangles",
     [](Package& p) { p.Put("config/style.png", GifHeader(25, 100)); }, Severity::Error, "config/cg.txt", 29,
     "[gamePic2] (x=20 y=0 width=10 height=10) reaches beyond config/style.png (25 x 100)"},
    {"missing document", [](Package& p) { p.document.clear(); }, Severity::Error, "config/cg.txt", 0, "missing"},
    {"document under another case",
     [](Package& p) {
         p.Put("Config/cg.txt", p.document);
         p.document.clear();
     },
     Severity::Error, "config/cg.txt", 0, "the package has 'Config/cg.txt'"},
    {"zipped one folder too high",
     [](Package& p) {
         p.Put("pkg/config/cg.txt", p.document);
         p.document.clear();
         p.Put("pkg/config/main1.png", p.entries["config/main1.png"].data);
         p.entries.erase("config/main1.png");
     },
     Severity::Error, "config/main1.png", 0,
     "missing: the launcher's background, read at start-up: the client stops with \"读取图片失败\" (the package has 'pkg/config/main1.png': everything sits "
     "one folder deeper, in 'pkg/'; zip the folder config/ itself, so that the package's names start with config/, "
     "or make the package with cgpack build)"},
    {"the config folder's files zipped without it",
     [](Package& p) {
         p.Put("cg.txt", p.document);
         p.document.clear();
     },
     Severity::Error, "config/cg.txt", 0,
     "(the package has 'cg.txt' at its top: the files must be inside a folder config/; zip the folder config/ "
     "itself, or make the package with cgpack build)"},
    {"document saved as UTF-16",
     [](Package& p) {
         std::string wide = "\xFF\xFE";
         for (char c : p.document) wide += std::string{c, '\0'};
         p.document = wide;
     },
     Severity::Error, "config/cg.txt", 0,
     "saved as UTF-16 little-endian (Notepad's \"Unicode\"), which the client cannot read: it finds none of the "
     "settings and does not start; save it as UTF-8 (in Notepad, Save As with Encoding UTF-8) or make the package "
     "with cgpack build, which converts it"},
    {"missing launcher background", [](Package& p) { p.entries.erase("config/main1.png"); }, Severity::Error,
     "config/main1.png", 0, "missing"},
    {"missing style", [](Package& p) { p.entries.erase("config/style.png"); }, Severity::Error, "config/style.png", 0,
     "missing"},
    {"missing logo", [](Package& p) { p.entries.erase("config/logo.png"); }, Severity::Error, "config/logo.png", 0,
     "missing"},
    {"missing launcher button picture", [](Package& p) { p.entries.erase("config/1_d.png"); }, Severity::Error,
     "config/1_d.png", 0, "pressed picture of the launcher button of [link1]"},
    {"byte-order mark hides the global section of a GBK document",
     [](Package& p) {
         p.document.insert(0, "\xEF\xBB\xBF");
         p.Replace("title=Client", "title=\xD6\xD0");
     },
     Severity::Error, "config/cg.txt", 1,
     "starts with a UTF-8 byte-order mark but is not UTF-8 (line 4 is not), so the client reads it in code page 936 "
     "(GBK, Simplified Chinese) and takes the mark for part of the section header [global]"},
    {"linkCount below 1", [](Package& p) { p.Replace("linkCount=2", "linkCount=0"); }, Severity::Error,
     "config/cg.txt", 3, "below 1 the client silently does not start"},
    {"edge picture outside the list", [](Package& p) { p.Replace("edgeImage3=1", "edgeImage3=5"); },
     Severity::Error, "config/cg.txt", 9, "edgeImage3 is 5 but there are 2 gamePic entries"},
    {"edge pictures left at their default",
     [](Package& p) {
         p.Replace("edgeImage2=1\n", "");
         p.Replace("edgeImage8=1\n", "");
     },
     Severity::Error, "config/cg.txt", 1,
     "edgeImage2, edgeImage8 are missing and read as 9, but there are 2 gamePic entries: those pieces"},
    {"button picture outside the list", [](Package& p) { p.Replace("image=2", "image=7"); }, Severity::Warning,
     "config/cg.txt", 38, "image 7 of [gamebutton1] names no gamePic entry"},
    {"rectangle beyond the style picture", [](Package& p) { p.Replace("width=20", "width=200"); }, Severity::Error,
     "config/cg.txt", 24, "[gamePic1] (x=0 y=0 width=200 height=20) reaches beyond config/style.png (100 x 100)"},
    {"hover state beyond the style picture", [](Package& p) { p.Replace("interval=2", "interval=50"); },
     Severity::Error, "config/cg.txt", 29, "the hover picture of [gamebutton1] in [gamePic2] (y=120"},
    {"colour in hexadecimal", [](Package& p) { p.Replace("titleColor=255", "titleColor=0xFFFFFF"); },
     Severity::Warning, "config/cg.txt", 5, "reads as 0, black; a colour is a decimal number 0x00BBGGRR, that is blue x 65536 + green x 256 + red: taking 0xFFFFFF as 0x00BBGGRR, as Windows writes a COLORREF (red 255, green 255, blue 255), write 16777215"},
    {"text longer than its field", [](Package& p) { p.Replace("title=Close", "title=" + std::string(40, 'x')); },
     Severity::Warning, "config/cg.txt", 39, "is 40 long (1 for each ASCII character, 2 for any other); the client keeps only the first 31"},
    {"Chinese text counted as a Chinese system counted it",
     [](Package& p) { p.Replace("title=Close", "title=" + std::string(30, 'x') + "\xD6\xD0"); }, Severity::Warning,
     "config/cg.txt", 39, "is 32 long (1 for each ASCII character, 2 for any other); the client keeps only the first 31: '" +
                              std::string(30, 'x') + "'"},
    {"lookup key longer than its field", [](Package& p) { p.Replace("title=Client", "title=Client\nsign=" + std::string(300, 'k')); },
     Severity::Warning, "config/cg.txt", 5, "'sign' in [global] is 300 bytes; the client keeps only the first 254"},
    {"unknown key", [](Package& p) { p.Replace("titleColor=", "titleColour="); }, Severity::Warning,
     "config/cg.txt", 5, "unknown key 'titleColour' in [global] is not read; did you mean 'titleColor'?"},
    {"key of another section", [](Package& p) { p.Replace("type=1\n", "type=1\npicCount=3\n"); },
     Severity::Warning, "config/cg.txt", 19, "it belongs in [global]"},
    {"same key twice", [](Package& p) { p.Replace("title=Client\n", "title=Client\nTITLE=Other\n"); },
     Severity::Warning, "config/cg.txt", 5, "'title' appears again in [global] (first at line 4)"},
    {"count beyond the sections", [](Package& p) { p.Replace("linkCount=2", "linkCount=3"); }, Severity::Warning,
     "config/cg.txt", 3, "linkCount is 3 but the document has no [link3]"},
    {"section beyond the count", [](Package& p) { p.document += "[link3]\ntype=4\n"; }, Severity::Warning,
     "config/cg.txt", 40, "[link3] is not read: linkCount is 2"},
    {"misspelt section", [](Package& p) { p.Replace("[gamebutton1]", "[gamebuton1]"); }, Severity::Warning,
     "config/cg.txt", 35, "did you mean [gamebutton1]?"},
    {"header without its bracket", [](Package& p) { p.Replace("[link2]", "[link2"); }, Severity::Warning,
     "config/cg.txt", 19, "the client reads none of the keys below it"},
    {"undecodable picture",
     [](Package& p) {
         const std::string png = testing_support::SolidPng(8, 8, 0x102030ff);
         p.Put("config/logo.png", png.substr(0, png.size() - 20));
     },
     Severity::Error, "config/logo.png", 0, "cannot be decoded"},
    {"entry with a wrong checksum",
     [](Package& p) {
         p.entries["config/logo.png"].wrongCrc = true;
     },
     Severity::Error, "config/logo.png", 0, "cannot be read (damaged"},
    {"entry in LZMA", [](Package& p) { p.entries["config/logo.png"].method = 14; }, Severity::Error,
     "config/logo.png", 0,
     "compressed with LZMA (method 14): the client reads only Deflate (8) and Store (0); repack the package with "
     "one of them (cgpack build deflates): the game window's logo"},
    {"entry in Deflate64", [](Package& p) { p.entries["config/main1.png"].method = 9; }, Severity::Error,
     "config/main1.png", 0, "compressed with Deflate64 (method 9)"},
    {"entry in BZip2", [](Package& p) { p.entries["config/1_o.png"].method = 12; }, Severity::Error,
     "config/1_o.png", 0, "compressed with BZip2 (method 12)"},
    {"entry in a method of no name", [](Package& p) { p.entries["config/style.png"].method = 77; }, Severity::Error,
     "config/style.png", 0, "compressed with method 77, which the zip format does not define"},
    {"entry with a password", [](Package& p) { p.entries["config/logo.png"].encrypted = true; }, Severity::Error,
     "config/logo.png", 0,
     "protected by a password: the client reads no encrypted entry; repack the package without a password, with "
     "Deflate or Store (cgpack build does): the game window's logo"},
    {"entry with an AES password",
     [](Package& p) {
         p.entries["config/logo.png"].encrypted = true;
         p.entries["config/logo.png"].method = 99;
     },
     Severity::Error, "config/logo.png", 0, "protected by a password"},
    {"entry too large",
     [](Package& p) { p.entries["config/style.png"].declaredSize = (64u << 20) + 1; }, Severity::Error,
     "config/style.png", 0, "larger than the client reads"},
    {"byte-order mark before a comment of a GBK document",
     [](Package& p) {
         p.document.insert(0, "\xEF\xBB\xBF; saved by an editor\n");
         p.Replace("title=Client", "title=\xD6\xD0");
     },
     Severity::Warning, "config/cg.txt", 1, "starts with a UTF-8 byte-order mark but is not UTF-8 (line 5 is not)"},
    {"document neither GBK nor UTF-8", [](Package& p) { p.Replace("title=Client", "title=\xFF\xFF"); },
     Severity::Warning, "config/cg.txt", 4, "the document is neither UTF-8 nor GBK throughout (line 4 is not)"},
    {"code page Windows lacks", [](Package& p) { p.Replace("title=Client", "title=Client\ncodepage=12345"); },
     Severity::Warning, "config/cg.txt", 5,
     "codepage=12345 names no code page Windows has: the client reads the texts as if it named none, as code page "
     "936 (GBK, Simplified Chinese)"},
    {"GBK that is UTF-8 as well, named", [](Package& p) { p.Replace("title=Client", "title=\xD0\xA1\xCB\xB5\ncodepage=936"); },
     Severity::Warning, "config/cg.txt", 5,
     "(\"title=\xE5\xB0\x8F\xE8\xAF\xB4\"; in UTF-8 it would be \"title=\xD0\xA1\xCB\xB5\")"},
    {"code page of shift sequences",
     [](Package& p) { p.Replace("title=Client", "title=\xE6\xB8\xB8\xE6\x88\x8F\ncodepage=50220"); },
     Severity::Warning, "config/cg.txt", 5,
     "codepage=50220 names a code page a settings document cannot be read in (EBCDIC, the 7-bit pages, ISO-2022, "
     "HZ, ISCII and UTF-7 give its ASCII bytes other meanings): the client reads the texts as if it named none, as "
     "UTF-8"},
    {"code page under a byte-order mark",
     [](Package& p) {
         p.document.insert(0, "\xEF\xBB\xBF");
         p.Replace("title=Client", "title=\xE6\xB8\xB8\xE6\x88\x8F\ncodepage=950");
     },
     Severity::Warning, "config/cg.txt", 5, "codepage=950 does not decide how the texts read: the document starts"},
    {"code page of a UTF-8 document",
     [](Package& p) { p.Replace("title=Client", "title=\xE6\xB8\xB8\xE6\x88\x8F\ncodepage=936"); },
     Severity::Warning, "config/cg.txt", 5,
     "codepage=936, and the document is UTF-8 throughout as well: the client reads its texts in code page 936, as "
     "codepage= says (\"title=\xE5\xA8\x93\xE5\x91\x8A\xE5\x9E\x99\"; in UTF-8 it would be "
     "\"title=\xE6\xB8\xB8\xE6\x88\x8F\"); if they are UTF-8, remove codepage="},
    {"empty colour", [](Package& p) { p.Replace("titleColor=255", "titleColor="); }, Severity::Warning,
     "config/cg.txt", 5, "is empty and reads as 0, not as its default 16777215"},
    {"muted picture on another type", [](Package& p) { p.Replace("image=2\n", "image=2\nmuteImage=1\n"); },
     Severity::Warning, "config/cg.txt", 39, "muteImage of [gamebutton1] is read only for buttons of type 19"},
    {"muted picture outside the list",
     [](Package& p) { p.Replace("type=3\nimage=2\n", "type=19\nimage=2\nmuteImage=7\n"); }, Severity::Warning,
     "config/cg.txt", 39, "muteImage 7 of [gamebutton1] names no gamePic entry (there are 2): the button keeps"},
    {"muted picture of another size",
     [](Package& p) { p.Replace("type=3\nimage=2\n", "type=19\nimage=2\nmuteImage=1\n"); }, Severity::Warning,
     "config/cg.txt", 39, "muteImage 1 of [gamebutton1] is 20 x 20 but the button is 10 x 10"},
    {"muted hover picture beyond the style picture",
     [](Package& p) {
         p.Replace("picCount=2", "picCount=3");
         p.Replace("type=3\nimage=2\n", "type=19\nimage=2\nmuteImage=3\n");
         p.document += "[gamePic3]\nx=40\ny=80\nwidth=10\nheight=10\n";  // 41-45
     },
     Severity::Error, "config/cg.txt", 41, "the hover picture of [gamebutton1] in [gamePic3] (y=100, interval=0)"},
    {"empty game header", [](Package& p) { p.Replace("gameheader=/game/", "gameheader="); }, Severity::Warning,
     "config/cg.txt", 2, "gameheader is empty"},
    {"picture for twice the size not twice",
     [](Package& p) { p.Put("config/style@2x.png", testing_support::SolidPng(200, 199, 0x102030ff)); },
     Severity::Warning, "config/style@2x.png", 0,
     "200 x 199, not twice config/style.png (100 x 100, so 200 x 200): the client enlarges config/style.png instead"},
    {"launcher button picture for twice the size not twice",
     [](Package& p) { p.Put("config/1_o@2x.png", testing_support::SolidPng(10, 10, 0xffffffff)); },
     Severity::Warning, "config/1_o@2x.png", 0, "not twice config/1_o.png"},
    {"picture for twice the size of nothing the client reads",
     [](Package& p) { p.Put("config/Style@2x.png", testing_support::SolidPng(200, 200, 0x102030ff)); },
     Severity::Warning, "config/Style@2x.png", 0, "of config/Style.png, which the client does not read: never used"},
    {"undecodable picture for twice the size",
     [](Package& p) { p.Put("config/logo@2x.png", "not a picture"); }, Severity::Warning, "config/logo@2x.png", 0,
     "cannot be decoded"},
    // The signed updates' settings, written after line 15.
    {"update key that is not base64 of a point",
     [](Package& p) { p.Replace("gameButtonCount=1\n", "gameButtonCount=1\nversionUrl=http://u/v.json\nupdateKey=BGD+1Lol\n"); },
     Severity::Error, "config/cg.txt", 17, "'updateKey' in [global] is not a public key as cgpack keygen prints it"},
    {"update key off the curve",
     [](Package& p) { p.Replace("gameButtonCount=1\n", "gameButtonCount=1\nversionUrl=http://u/v.json\nupdateKey=" + kOffCurveKey + "\n"); },
     Severity::Error, "config/cg.txt", 17, "'updateKey' in [global] is not a public key"},
    {"version address without an update key",
     [](Package& p) { p.Replace("gameButtonCount=1\n", "gameButtonCount=1\nversionUrl=http://u/v.json\n"); },
     Severity::Warning, "config/cg.txt", 16, "versionUrl is set but updateKey is not: clients never update"},
    {"update key without a version address",
     [](Package& p) { p.Replace("gameButtonCount=1\n", "gameButtonCount=1\nupdateKey=" + kUpdateKey + "\n"); },
     Severity::Warning, "config/cg.txt", 16, "updateKey is set but versionUrl is not: clients never update"},
    {"version address not on the web",
     [](Package& p) { p.Replace("gameButtonCount=1\n", "gameButtonCount=1\nversionUrl=ftp://u/v.json\nupdateKey=" + kUpdateKey + "\n"); },
     Severity::Warning, "config/cg.txt", 16, "versionUrl is 'ftp://u/v.json', not an http:// or https:// address"},
    {"release version not dotted numbers",
     [](Package& p) { p.Replace("gameButtonCount=1\n", "gameButtonCount=1\nversionUrl=http://u/v.json\nupdateKey=" + kUpdateKey + "\nversion=1.2 beta\n"); },
     Severity::Warning, "config/cg.txt", 18, "version is '1.2 beta', not dotted numbers"},
};

class CgpackProblem : public testing::TestWithParam<ProblemCase> {};

TEST_P(CgpackProblem, IsReportedWhereItStands) {
    const ProblemCase& c = GetParam();
    Package package;
    c.spoil(package);
    const std::vector<Finding> findings = package.Check();
    bool found = false;
    for (const Finding& f : findings) {
        if (f.severity == c.severity && f.entry == c.entry && f.line == c.line &&
            f.message.find(c.says) != std::string::npos) {
            found = true;
        }
    }
    EXPECT_TRUE(found) << "wanted " << c.entry << ":" << c.line << " " << c.says << "\ngot:\n" << Listing(findings);
    EXPECT_EQ(cgpack::ExitStatus(findings), c.severity == Severity::Error ? 2 : 1) << Listing(findings);
}

INSTANTIATE_TEST_SUITE_P(Table, CgpackProblem, testing::ValuesIn(kProblems),
                         [](const testing::TestParamInfo<ProblemCase>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p != '\0'; ++p) {
                                 name += (*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9') ? *p : '_';
                             }
                             return name;
                         });

TEST(CgpackCheck, TheNewButtonsAndTheirKeysAreKnown) {
    Package package;
    package.Replace("gameButtonCount=1", "gameButtonCount=2\nmenuCount=2");
    package.Replace("type=3\nimage=2\n", "type=19\nimage=2\nmuteImage=2\n");
    package.document += "[gamebutton2]\nx=-60\ntype=20\nimage=2\n[menu1]\ntype=4\nshortCut=2\n[menu2]\ntype=5\nshortCut=3\n";
    const std::vector<Finding> findings = package.Check();
    EXPECT_TRUE(findings.empty()) << Listing(findings);
}

TEST(CgpackCheck, PicturesForTwiceTheSizePassWhenTheyAreExactlyTwice) {
    Package package;
    package.Put("config/main1@2x.png", testing_support::SolidPng(80, 60, 0x102030ff));
    package.Put("config/style@2x.png", testing_support::SolidPng(200, 200, 0x102030ff));
    package.Put("config/logo@2x.png", testing_support::SolidPng(16, 16, 0x102030ff));
    for (const char* state : {"n", "d", "o"}) {
        package.Put(std::string("config/1_") + state + "@2x.png", testing_support::SolidPng(20, 20, 0xffffffff));
    }
    const std::vector<Finding> findings = package.Check();
    EXPECT_TRUE(findings.empty()) << Listing(findings);
}

// What operators' editors write: GBK, UTF-8 (Notepad's default), UTF-8 with
// a byte-order mark, Big5 named by codepage=. The client reads each right.
TEST(CgpackCheck, EveryEncodingTheClientReadsPassesAndCheckSaysWhichReadingItIs) {
    struct Case {
        const char* what;
        std::string prefix;
        std::string title;
        const char* reading;
    } cases[] = {
        {"GBK", "", "\xD3\xCE\xCF\xB7", "code page 936 (GBK, Simplified Chinese)"},
        {"UTF-8", "", "\xE6\xB8\xB8\xE6\x88\x8F", "UTF-8"},
        {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF", "\xE6\xB8\xB8\xE6\x88\x8F", "UTF-8 (its byte-order mark skipped)"},
        {"Big5", "", "\xB9\x43\xC0\xB8\ncodepage=950", "code page 950 (Big5, Traditional Chinese)"},
        // Pages Windows has under numbers glibc does not know, or not at all.
        {"GB2312", "", "\xB7\xFE\ncodepage=20936", "code page 20936"},
        {"Mac Arabic", "", "Client\ncodepage=10004", "code page 10004"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Package package;
        package.document.insert(0, c.prefix);
        package.Replace("title=Client", "title=" + c.title);
        const std::vector<Finding> findings = package.Check();
        EXPECT_TRUE(findings.empty()) << Listing(findings);
        std::vector<ZipEntry> list{ZipEntry{"config/cg.txt", package.document}};
        const std::vector<std::uint8_t> zip = testing_support::BuildZip(list);
        EXPECT_EQ(cgpack::DocumentReadingOf(zip.data(), zip.size()), c.reading);
    }
}

TEST(CgpackCheck, ABrokenArchiveIsOneErrorOnThePackage) {
    const std::string text = "[global]\nlinkCount=1\n";
    const std::vector<Finding> findings =
        cgpack::CheckPackage(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), "my.zip");
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(cgpack::FormatFinding(findings[0]),
              "my.zip: error: not a zip archive the client can open; it stops at start-up with \"OpenZip失败\"");
}

TEST(CgpackCheck, LauncherPicturesOnlyWarnWhenTheLauncherIsSkipped) {
    Package package;
    package.Replace("gameheader=/game/", "gameheader=/game/\nfirstUrl=http://g/");
    package.entries.erase("config/1_o.png");
    const std::vector<Finding> findings = package.Check();
    ASSERT_EQ(findings.size(), 1u) << Listing(findings);
    EXPECT_EQ(findings[0].severity, Severity::Warning);
    EXPECT_EQ(findings[0].entry, "config/1_o.png");
}

TEST(CgpackCheck, ReportListsErrorsBeforeWarningsWithTheirLines) {
    Package package;
    package.Replace("titleColor=255", "titleColor=0x10");
    package.entries.erase("config/logo.png");
    const std::vector<Finding> findings = cgpack::ErrorsFirst(package.Check());
    ASSERT_EQ(findings.size(), 2u) << Listing(findings);
    EXPECT_EQ(cgpack::FormatFinding(findings[0]), "config/logo.png: error: missing: the game window's logo: the player sees \"读取图片失败\" when "
              "the game window opens, after login, and a window left unfinished");
    EXPECT_EQ(cgpack::FormatFinding(findings[1]),
              "config/cg.txt:5: warning: colour 'titleColor' in [global] is '0x10' and reads as 0, black; a colour is a "
              "decimal number 0x00BBGGRR, that is blue x 65536 + green x 256 + red: taking 0x10 as 0x00BBGGRR, as "
              "Windows writes a COLORREF (red 16, green 0, blue 0), write 16");
}

}  // namespace
