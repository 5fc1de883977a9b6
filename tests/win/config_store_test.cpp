// The package store in this process: mapping, documents and pictures.
#include <gtest/gtest.h>
#include <windows.h>
#include "framework/GdiPlus.h"

#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "config/ConfigStore.h"
#include "tests/support/PngWriter.h"
#include "tests/support/ZipWriter.h"
#include "tests/win/support/MessageBoxProbe.h"
#include "tests/win/support/Packages.h"
#include "tests/win/support/TempDir.h"
#include "util/TextCodec.h"

namespace {

using namespace testing_support;

std::vector<unsigned> s_installed;

// A 3 x 2 picture with a different colour in every pixel, half-transparent at the end.
std::string Checker() {
    return EncodePng(3, 2, {255, 0,   0, 255, /**/ 0,  255, 0,  255, /**/ 0,  0,  255, 255,
                            10,  20, 30, 255, /**/ 40, 50,  60, 255, /**/ 70, 80, 90, 128});
}

class ConfigStoreTest : public ::testing::Test {
protected:
    void Open(std::vector<ZipEntry> entries) {
        m_dir.Write(L"config.zip", BuildZipString(entries));
        ASSERT_TRUE(m_store.OpenPackage());
    }

    TempDir m_dir;
    CurrentDirectoryScope m_cwd{m_dir.Path()};
    config::ConfigStore m_store;
};

TEST_F(ConfigStoreTest, LoadsAndParsesTheDocument) {
    Open(MinimalPackage(MinimalSettings("firstUrl=http://127.0.0.1/game\r\nsign=k\r\n")));
    MessageBoxWatcher boxes;
    ASSERT_TRUE(m_store.LoadDocument("config/cg.txt"));
    ASSERT_TRUE(m_store.ParseSettings());
    EXPECT_EQ(m_store.Global().firstUrl, u"http://127.0.0.1/game");
    EXPECT_EQ(m_store.Global().title, u"\u6D4B\u8BD5");  // 测试, in GBK in the package
    EXPECT_STREQ(m_store.GetString("global", "SIGN", ""), "k");
    EXPECT_EQ(m_store.GetInt("LINK1", "type", 0), 4);
    ASSERT_EQ(m_store.Links().size(), 1u);
    EXPECT_EQ(m_store.Links()[0].width, 100);
    EXPECT_TRUE(boxes.Seen().empty());
}

// codepage= decides over what the bytes look like, through Windows' own
// converter: 小说 in GBK is D0 A1 CB B5, which is UTF-8 for С˵ as well.
TEST_F(ConfigStoreTest, TheDocumentsCodePageWinsOverItsLookingLikeUtf8) {
    struct Case {
        const char* what;
        std::string settings;
        std::u16string title;
    } cases[] = {
        {"named GBK", "[global]\r\nlinkCount=1\r\ncodepage=936\r\ntitle=\xD0\xA1\xCB\xB5\r\n", u"\u5C0F\u8BF4"},
        {"unnamed", "[global]\r\nlinkCount=1\r\ntitle=\xD0\xA1\xCB\xB5\r\n", u"\u0421\u02F5"},
        {"named ISO-2022-JP, refused", "[global]\r\nlinkCount=1\r\ncodepage=50220\r\ntitle=\xD0\xA1\xCB\xB5\r\n",
         u"\u0421\u02F5"},
        {"named the Mac's GB2312, which glibc knows by another name",
         "[global]\r\nlinkCount=1\r\ncodepage=10008\r\ntitle=\xD0\xA1\xCB\xB5\r\n", u"\u5C0F\u8BF4"},
        {"marked UTF-8, named GBK", "\xEF\xBB\xBF[global]\r\nlinkCount=1\r\ncodepage=936\r\ntitle=\xE6\x9C\x8D\r\n",
         u"\u670D"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        config::ConfigStore store;
        m_dir.Write(L"config.zip", BuildZipString(MinimalPackage(c.settings + "[link1]\r\ntype=4\r\n")));
        ASSERT_TRUE(store.OpenPackage());
        ASSERT_TRUE(store.LoadDocument("config/cg.txt"));
        ASSERT_TRUE(store.ParseSettings());
        EXPECT_EQ(store.Global().title, c.title);
    }
}

// The verdict on each code page is one table on every system, so cgpack on
// Linux judges as the client does; here it meets Windows' own tables (Wine
// carries copies of them): every page the system has is one the table
// knows, and the table reads in exactly those whose ASCII stays ASCII.
BOOL CALLBACK CollectCodePage(LPWSTR number) {
    s_installed.push_back(static_cast<unsigned>(std::wcstoul(number, nullptr, 10)));
    return TRUE;
}

TEST(CodePageVerdict, AgreesWithTheSystemsOwnTables) {
    s_installed.clear();
    ASSERT_TRUE(::EnumSystemCodePagesW(CollectCodePage, CP_INSTALLED));
    ASSERT_FALSE(s_installed.empty());
    std::string ascii;
    for (char c = 0x20; c < 0x7F; ++c) ascii.push_back(c);
    ascii += "\t\r\n";
    for (unsigned codePage : s_installed) {
        if (codePage == 1200 || codePage == 1201 || codePage == 12000 || codePage == 12001) continue;  // UTF-16, UTF-32
        SCOPED_TRACE(codePage);
        EXPECT_NE(util::SupportOf(codePage), util::CodePageSupport::Unknown);
        wchar_t wide[128] = L"";
        const int units = ::MultiByteToWideChar(codePage, 0, ascii.data(), static_cast<int>(ascii.size()), wide, 128);
        const bool asciiStays = std::wstring(wide, units > 0 ? units : 0) == std::wstring(ascii.begin(), ascii.end());
        EXPECT_EQ(util::CanConvertCodePage(codePage), asciiStays);
    }
}

TEST_F(ConfigStoreTest, DecodesPicturesIntoImagesAndBitmaps) {
    Open({{"config/style.png", Checker()}});
    framework::CImage image;
    ASSERT_TRUE(m_store.LoadPackageImage("config/style.png", image));
    ASSERT_EQ(image.GetWidth(), 3);
    ASSERT_EQ(image.GetHeight(), 2);
    EXPECT_TRUE(image.HasAlpha());
    EXPECT_EQ(image.PixelAt(0, 0), 0xffff0000u);
    EXPECT_EQ(image.PixelAt(2, 0), 0xff0000ffu);
    EXPECT_EQ(image.PixelAt(1, 1), 0xff28323cu);
    EXPECT_EQ(image.PixelAt(2, 1), 0x8046505au);  // alpha kept, colour not premultiplied

    Gdiplus::Bitmap* raw = nullptr;
    ASSERT_TRUE(m_store.LoadPackageBitmap("config/style.png", &raw));
    std::unique_ptr<Gdiplus::Bitmap> bitmap(raw);
    EXPECT_EQ(bitmap->GetWidth(), 3u);
    EXPECT_EQ(bitmap->GetHeight(), 2u);
    Gdiplus::Color colour;
    ASSERT_EQ(bitmap->GetPixel(1, 0, &colour), Gdiplus::Ok);
    EXPECT_EQ(colour.GetValue(), 0xff00ff00u);
}

TEST_F(ConfigStoreTest, ReportsMissingAndBrokenPictures) {
    Open({{"config/bad.png", "not a picture"}, {"config/cg.txt", "[global]\n"}});
    MessageBoxWatcher boxes;
    framework::CImage image;
    Gdiplus::Bitmap* bitmap = reinterpret_cast<Gdiplus::Bitmap*>(1);

    EXPECT_FALSE(m_store.LoadPackageImage("config/missing.png", image));  // message
    EXPECT_FALSE(m_store.LoadPackageImage("config/bad.png", image));      // no message
    EXPECT_TRUE(image.IsNull());
    EXPECT_FALSE(m_store.LoadPackageBitmap("config/missing.png", &bitmap));  // message
    EXPECT_EQ(bitmap, nullptr);
    EXPECT_FALSE(m_store.LoadPackageBitmap("config/bad.png", &bitmap));  // message
    EXPECT_EQ(bitmap, nullptr);
    EXPECT_FALSE(m_store.LoadDocument("config/none.txt"));  // message

    const auto seen = boxes.Seen();
    ASSERT_EQ(seen.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(seen[i].caption, L"启动失败");
        EXPECT_EQ(seen[i].text, L"读取图片失败");
    }
    EXPECT_EQ(seen[3].text, L"读取ini文件失败");
}

TEST_F(ConfigStoreTest, PackageStaysReadableWhileOpen) {
    Open(MinimalPackage());
    // Other readers may open the package while it is mapped; writers may not.
    const std::wstring path = m_dir.File(L"config.zip");
    HANDLE reader = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(reader, INVALID_HANDLE_VALUE);
    if (reader != INVALID_HANDLE_VALUE) ::CloseHandle(reader);
    framework::CImage image;
    EXPECT_TRUE(m_store.LoadPackageImage("config/main1.png", image));
    EXPECT_EQ(image.GetWidth(), 40);
}

}  // namespace
