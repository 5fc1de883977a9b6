// Page and reply text into the system code page (936 in these tests).
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "util/Ccommon.h"

namespace {

const char kServerGbk[] = "\xb7\xfe\xce\xf1\xc6\xf7";  // 服务器 in GBK

class ChineseCodePage : public ::testing::Test {
protected:
    void SetUp() override {
        if (::GetOEMCP() != 936) GTEST_SKIP() << "needs the Chinese code page, OEM code page is " << ::GetOEMCP();
    }
};

TEST_F(ChineseCodePage, WideToOemFitsExactlyOrLeavesTheBufferAlone) {
    char out[16];
    std::memset(out, 'x', sizeof out);
    ASSERT_TRUE(WideToOem(L"服务器", out, 7));  // six bytes and the terminator
    EXPECT_STREQ(out, kServerGbk);

    std::memset(out, 'x', sizeof out);
    EXPECT_FALSE(WideToOem(L"服务器", out, 6));
    EXPECT_EQ(std::string(out, sizeof out), std::string(sizeof out, 'x'));

    ASSERT_TRUE(WideToOem(L"", out, 1));
    EXPECT_STREQ(out, "");
    ASSERT_TRUE(WideToOem(L"a\u00e9\U0001F600", out, sizeof out));  // no GBK form: the default character
    EXPECT_EQ(out[0], 'a');
}

TEST_F(ChineseCodePage, Utf8ToOemConvertsAndCutsAtWholeCharacters) {
    struct Case {
        const char* what;
        std::string utf8;
        std::string oem;
    } cases[] = {
        {"empty", "", ""},
        {"ascii", "player_01", "player_01"},
        {"chinese", "\xe6\x9c\x8d\xe5\x8a\xa1\xe5\x99\xa8", kServerGbk},
        {"300 ascii", std::string(300, 'a'), std::string(254, 'a')},
        {"one then chinese", "a" + [] {
             std::string s;
             for (int i = 0; i < 200; ++i) s += "\xe6\x9c\x8d";
             return s;
         }(),
         "a" + [] {
             std::string s;
             for (int i = 0; i < 126; ++i) s += "\xb7\xfe";
             return s;
         }()},
    };
    for (const Case& c : cases) {
        char out[255];
        std::memset(out, 'x', sizeof out);
        Utf8ToOem(c.utf8.c_str(), out);
        EXPECT_EQ(std::string(out), c.oem) << c.what;
    }
}

TEST_F(ChineseCodePage, Utf8ToOemSurvivesBrokenText) {
    char out[255];
    for (const char* broken : {"\xff\xfe", "\xe6\x9c", "\xc0\x80", "ok\xed\xa0\x80"}) {
        std::memset(out, 'x', sizeof out);
        Utf8ToOem(broken, out);
        EXPECT_LT(std::strlen(out), 255u) << broken;
    }
}

}  // namespace
