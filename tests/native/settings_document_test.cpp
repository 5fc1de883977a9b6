#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "config/SettingsDocument.h"

namespace {

using config::ReadDecimal;
using config::SettingsDocument;

SettingsDocument& Load(SettingsDocument& doc, const std::string& text) {
    EXPECT_TRUE(doc.Load(text.data(), text.size()));
    return doc;
}

TEST(ReadDecimal, ReadsLikeAtoi) {
    struct Case {
        const char* text;
        int value;
    } cases[] = {
        {"", 0},           {"abc", 0},          {"0x1F", 0},        {"16777215", 16777215},
        {"  42", 42},      {"-7", -7},          {"+9", 9},          {"12abc", 12},
        {"- 3", 0},        {"\t-800", -800},    {"2147483647", INT_MAX}, {"-2147483648", INT_MIN},
        {"99999999999999999999", INT_MAX},      {"-99999999999999999999", INT_MIN},
    };
    for (const Case& c : cases) EXPECT_EQ(ReadDecimal(c.text), c.value) << '"' << c.text << '"';
}

TEST(SettingsDocument, LooksUpSectionsAndKeysWithoutAsciiCase) {
    SettingsDocument doc;
    Load(doc, "[GLOBAL]\nLINKCOUNT=3\ntitle = \xd3\xce\xcf\xb7 \n[link1]\nurl=http://a/B\n");
    EXPECT_EQ(doc.GetInt("global", "linkCount", 0), 3);
    EXPECT_STREQ(doc.GetString("global", "title", ""), "\xd3\xce\xcf\xb7");  // trimmed, bytes kept
    EXPECT_STREQ(doc.GetString("Link1", "URL", ""), "http://a/B");
}

TEST(SettingsDocument, LookupsMovingBetweenSectionsAndDocumentsFindTheRightValues) {
    SettingsDocument doc;
    Load(doc, "[a]\nk=1\n[b]\nk=2\n[B]\nj=3\n");
    const struct {
        const char* section;
        const char* key;
        int value;
    } asked[] = {{"a", "k", 1}, {"b", "k", 2}, {"a", "k", 1}, {"B", "j", 3}, {"b", "k", 2},
                 {"c", "k", -1}, {"a", "j", -1}, {"A", "K", 1}, {"c", "k", -1}};
    for (const auto& a : asked) EXPECT_EQ(doc.GetInt(a.section, a.key, -1), a.value) << a.section << "/" << a.key;

    // More text loaded into the same document (the reader adds it to what
    // it holds): a section missing a moment ago is found now.
    Load(doc, "[c]\nk=30\n[b]\nk=20\n");
    EXPECT_EQ(doc.GetInt("c", "k", -1), 30);
    EXPECT_EQ(doc.GetInt("b", "k", -1), 20);
    EXPECT_EQ(doc.GetInt("a", "k", -1), 1);
}

TEST(SettingsDocument, MissingKeysTakeTheDefaultPresentOnesDoNot) {
    SettingsDocument doc;
    Load(doc, "[global]\nempty=\nhex=0xFF\n");
    EXPECT_EQ(doc.GetInt("global", "missing", 800), 800);
    EXPECT_EQ(doc.GetInt("nosection", "empty", 5), 5);
    EXPECT_EQ(doc.GetInt("global", "empty", 16777215), 0);
    EXPECT_EQ(doc.GetInt("global", "hex", 16777215), 0);
    EXPECT_STREQ(doc.GetString("global", "missing", "_blank"), "_blank");
    EXPECT_STREQ(doc.GetString("global", "empty", "_blank"), "");
}

TEST(SettingsDocument, TheLaterOfTwoEqualKeysCounts) {
    SettingsDocument doc;
    Load(doc, "[global]\nport=81\nPort=82\n");
    EXPECT_EQ(doc.GetInt("global", "port", 80), 82);
}

TEST(SettingsDocument, AByteOrderMarkIsSkippedInUtf8AndHidesTheHeaderOtherwise) {
    SettingsDocument utf8;
    Load(utf8, "\xEF\xBB\xBF[global]\nlinkCount=1\ntitle=\xE6\x9C\x8D\n[link1]\ntype=4\n");
    EXPECT_EQ(utf8.GetInt("global", "linkCount", -1), 1);
    EXPECT_EQ(utf8.GetText("global", "title", u""), u"\u670D");
    EXPECT_TRUE(utf8.Reading().utf8);
    EXPECT_TRUE(utf8.Reading().byteOrderMark);

    // The rest is GBK, not UTF-8: the mark stays part of the first line, as it always has.
    SettingsDocument gbk;
    Load(gbk, "\xEF\xBB\xBF[global]\nlinkCount=1\ntitle=\xB7\xFE\n[link1]\ntype=4\n");
    EXPECT_EQ(gbk.GetInt("global", "linkCount", -1), -1);
    EXPECT_EQ(gbk.GetInt("link1", "type", -1), 4);
    EXPECT_FALSE(gbk.Reading().utf8);
    EXPECT_FALSE(gbk.Reading().byteOrderMark);
}

// A byte-order mark in front of UTF-8, then codepage=, then what the bytes
// look like, then GBK. 小说 in GBK is D0 A1 CB B5, which is also UTF-8 for С˵.
TEST(SettingsDocument, TheDocumentsOwnWordOnItsEncodingWins) {
    const std::string gbkNovel = "\xD0\xA1\xCB\xB5";
    const std::string utf8Fu = "\xE6\x9C\x8D";  // 服
    struct Case {
        const char* what;
        std::string head;
        std::string codepage;
        std::string title;
        bool utf8;
        unsigned codePage;
        std::u16string shown;
    } cases[] = {
        {"GBK that is also UTF-8, named", "", "936", gbkNovel, false, 936, u"\u5C0F\u8BF4"},
        {"GBK that is also UTF-8, unnamed", "", "", gbkNovel, true, 936, u"\u0421\u02F5"},
        {"UTF-8 named Big5", "", "950", "caf\xC3\xA9", false, 950, u"caf\u77C7"},
        {"mark before UTF-8 named GBK", "\xEF\xBB\xBF", "936", utf8Fu, true, 936, u"\u670D"},
        {"UTF-8 named UTF-8", "", "65001", utf8Fu, true, 65001, u"\u670D"},
        {"GBK named UTF-8", "", "65001", "\xB7\xFE", true, 65001, u"\uFFFD\uFFFD"},
        {"GBK that is not UTF-8, unnamed", "", "", "\xB7\xFE", false, 936, u"\u670D"},
        {"ASCII only", "", "", "plain", false, 936, u"plain"},
        // A code page Windows lacks, or one a value cannot be read in on its
        // own, counts as none named.
        {"UTF-8 named an unknown page", "", "12345", utf8Fu, true, 936, u"\u670D"},
        {"UTF-8 named ISO-2022-JP", "", "50220", utf8Fu, true, 936, u"\u670D"},
        {"GBK named HZ", "", "52936", "\xB7\xFE", false, 936, u"\u670D"},
        {"GBK named UTF-7", "", "65000", "\xB7\xFE", false, 936, u"\u670D"},
        {"GBK named EBCDIC", "", "37", "\xB7\xFE", false, 936, u"\u670D"},
        {"GBK named the system's own", "", "0", "\xB7\xFE", false, 936, u"\u670D"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string codepage = c.codepage.empty() ? "" : "codepage=" + c.codepage + "\n";
        SettingsDocument doc;
        Load(doc, c.head + "[global]\nlinkCount=1\n" + codepage + "title=" + c.title + "\n");
        EXPECT_EQ(doc.GetInt("global", "linkCount", -1), 1);
        EXPECT_EQ(doc.Reading().utf8, c.utf8);
        EXPECT_EQ(doc.Reading().byteOrderMark, !c.head.empty());
        EXPECT_EQ(doc.Reading().codePage, c.codePage);
        EXPECT_EQ(doc.GetText("global", "title", u""), c.shown);
    }
}

TEST(SettingsDocument, TextsAreReadAsTheDocumentSaysAndMissingOnesTakeTheirDefault) {
    SettingsDocument doc;
    Load(doc, "[global]\ncodepage=950\ntitle=\xA4\xA4\xA4\xE5\nascii= plain \n");
    EXPECT_EQ(doc.Reading().declaredCodePage, 950);
    EXPECT_EQ(doc.Reading().codePage, 950u);
    EXPECT_EQ(doc.GetText("global", "title", u""), u"\u4E2D\u6587");  // 中文 in Big5
    EXPECT_EQ(doc.GetText("global", "ascii", u""), u"plain");
    EXPECT_EQ(doc.GetText("global", "missing", u"_blank"), u"_blank");
    EXPECT_STREQ(doc.GetString("global", "title", ""), "\xA4\xA4\xA4\xE5");  // the bytes stay as they are
}

TEST(SettingsDocument, SurvivesHostileText) {
    struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        {"no final newline", "[global]\nlinkCount=2"},
        {"NUL inside", std::string("[global]\nlinkCount=2\n\0garbage=1\n", 32)},
        {"1 MB line", "[global]\nlinkCount=2\ntitle=" + std::string(1 << 20, 'x') + "\n"},
        {"CR line ends", "[global]\r\nlinkCount=2\r\n"},
        {"unclosed header", "[global\nlinkCount=2\n[global]\nlinkCount=2\n"},
        {"binary bytes", "\xff\xfe\x01[\x80=\n=\n[]\n[global]\nlinkCount=2\n"},
    };
    for (const Case& c : cases) {
        SettingsDocument doc;
        ASSERT_TRUE(doc.Load(c.text.data(), c.text.size())) << c.what;
        EXPECT_EQ(doc.GetInt("global", "linkCount", 0), 2) << c.what;
    }
}

}  // namespace
