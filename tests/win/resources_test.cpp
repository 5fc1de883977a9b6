// The resources compiled into GameClient.exe, read as Windows reads them.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <string>

#include "tests/win/support/MessageBoxProbe.h"

namespace {

class Resources : public ::testing::Test {
protected:
    void SetUp() override {
        const std::wstring exe = testing_support::ClientProgram();
        m_module = ::LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(m_module, nullptr);
    }
    void TearDown() override {
        if (m_module != nullptr) ::FreeLibrary(m_module);
    }

    const std::uint8_t* Find(LPCWSTR type, int id, DWORD* size = nullptr) const {
        HRSRC info = ::FindResourceW(m_module, MAKEINTRESOURCEW(id), type);
        if (info == nullptr) return nullptr;
        if (size != nullptr) *size = ::SizeofResource(m_module, info);
        return static_cast<const std::uint8_t*>(::LockResource(::LoadResource(m_module, info)));
    }

    HMODULE m_module = nullptr;
};

struct DialogTemplate {
    DWORD style;
    short cx, cy;
    WORD controls;
    WORD pointSize;
    std::wstring typeface;
};

// DLGTEMPLATEEX: fixed header, then menu, class and title (each empty here), then the font.
DialogTemplate ReadDialog(const std::uint8_t* p) {
    DialogTemplate t{};
    auto word = [&](std::size_t offset) { return *reinterpret_cast<const WORD*>(p + offset); };
    auto dword = [&](std::size_t offset) { return *reinterpret_cast<const DWORD*>(p + offset); };
    EXPECT_EQ(word(0), 1);       // dlgVer
    EXPECT_EQ(word(2), 0xFFFF);  // signature
    t.style = dword(12);
    t.controls = word(16);
    t.cx = static_cast<short>(word(22));
    t.cy = static_cast<short>(word(24));
    std::size_t offset = 26;
    for (int field = 0; field < 3; ++field) {  // menu, class, title
        if (word(offset) == 0xFFFF) {
            offset += 4;
        } else {
            while (word(offset) != 0) offset += 2;
            offset += 2;
        }
    }
    t.pointSize = word(offset);
    offset += 6;  // pointsize, weight, italic, charset
    for (; word(offset) != 0; offset += 2) t.typeface.push_back(static_cast<wchar_t>(word(offset)));
    return t;
}

TEST_F(Resources, SocketFailureTextIsString237) {
    wchar_t text[64] = L"";
    ASSERT_GT(::LoadStringW(m_module, 237, text, 64), 0);
    EXPECT_STREQ(text, L"网络初始化失败");
}

TEST_F(Resources, DialogTemplatesHaveTheirStylesSizesAndFonts) {
    struct Expected {
        int id;
        DWORD style;
        short cx, cy;
        WORD pointSize;
        const wchar_t* typeface;
    } expected[] = {
        {102, 0x90080040, 403, 250, 9, L"宋体"},
        {107, 0x96000040, 270, 188, 9, L"宋体"},
        {129, 0x00080048, 316, 183, 8, L"MS Shell Dlg"},
    };
    for (const Expected& e : expected) {
        const std::uint8_t* data = Find(RT_DIALOG, e.id);
        ASSERT_NE(data, nullptr) << e.id;
        const DialogTemplate t = ReadDialog(data);
        EXPECT_EQ(t.style, e.style) << e.id;
        EXPECT_EQ(t.cx, e.cx) << e.id;
        EXPECT_EQ(t.cy, e.cy) << e.id;
        EXPECT_EQ(t.controls, 0) << e.id;
        EXPECT_EQ(t.pointSize, e.pointSize) << e.id;
        EXPECT_EQ(t.typeface, e.typeface) << e.id;
    }
}

TEST_F(Resources, IconVersionAndManifestArePresent) {
    EXPECT_NE(Find(RT_GROUP_ICON, 128), nullptr);
    HICON icon = static_cast<HICON>(::LoadImageW(m_module, MAKEINTRESOURCEW(128), IMAGE_ICON, 32, 32, 0));
    EXPECT_NE(icon, nullptr);
    if (icon != nullptr) ::DestroyIcon(icon);
    EXPECT_NE(Find(RT_VERSION, 1), nullptr);
    DWORD size = 0;
    const auto* manifest = reinterpret_cast<const char*>(Find(RT_MANIFEST, 1, &size));
    ASSERT_NE(manifest, nullptr);
    EXPECT_NE(std::string(manifest, size).find("Microsoft.Windows.Common-Controls"), std::string::npos);
}

}  // namespace
