// The one place where bytes become text: UTF-8 both ways, the code pages
// through the system's converter (iconv here), and text limits counted as a
// Chinese system's byte fields counted them.
#include <gtest/gtest.h>

#include <string>

#include "util/TextCodec.h"

namespace {

TEST(TextCodec, Utf8RoundTripsAndReplacesWhatIsNotUtf8) {
    const std::u16string text = u"a\u00e9\u9F99\U0001F600";
    const std::string utf8 = "a\xC3\xA9\xE9\xBE\x99\xF0\x9F\x98\x80";
    EXPECT_EQ(util::Utf8ToUtf16(utf8), text);
    EXPECT_EQ(util::Utf16ToUtf8(text), utf8);
    struct Case {
        const char* what;
        std::string bytes;
        std::u16string text;
        std::size_t firstInvalid;
    } cases[] = {
        {"empty", "", u"", std::string::npos},
        {"GBK bytes", "\xC1\xFA\xB3\xC7", u"\uFFFD\uFFFD\uFFFD\uFFFD", 0},
        {"cut sequence", "ok\xE9\xBE", u"ok\uFFFD\uFFFD", 2},
        {"overlong NUL", "\xC0\x80", u"\uFFFD\uFFFD", 0},
        {"surrogate", "x\xED\xA0\x80", u"x\uFFFD\uFFFD\uFFFD", 1},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(util::Utf8ToUtf16(c.bytes), c.text);
        EXPECT_EQ(util::FindInvalidUtf8(c.bytes), c.firstInvalid);
    }
    // A lone surrogate has no UTF-8 form.
    EXPECT_EQ(util::Utf16ToUtf8(u"a\xD800" u"b"), "a\xEF\xBF\xBD" "b");
}

TEST(TextCodec, CodePagesThePackagesNameConvertBothWays) {
    struct Case {
        unsigned codePage;
        std::string bytes;
        std::u16string text;
    } cases[] = {
        {936, "\xC1\xFA\xB3\xC7\xB0\xD4\xD2\xB5", u"\u9F99\u57CE\u9738\u4E1A"},  // 龙城霸业
        {936, "\x80", u"\u20AC"},                                              // Windows' euro sign
        {950, "\xC0\x73\xAB\xB0\xC5\x51\xB7\x7E", u"\u9F8D\u57CE\u9738\u696D"},  // 龍城霸業
        {932, "\x83\x51\x81\x5B\x83\x80", u"\u30B2\u30FC\u30E0"},              // ゲーム
        {949, "\xB0\xD4\xC0\xD3", u"\uAC8C\uC784"},                            // 게임
        {1258, "\xD0\xE2u ch\xF5i", u"\u0110\u00E2u ch\u01A1i"},
        {1252, "caf\xE9", u"caf\u00E9"},
        {util::kUtf8CodePage, "\xE6\x9C\x8D", u"\u670D"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codePage);
        ASSERT_TRUE(util::CanConvertCodePage(c.codePage));
        EXPECT_EQ(util::DecodeCodePage(c.codePage, c.bytes), c.text);
        // Vietnamese spells some letters two ways; which one goes out is the
        // converter's choice.
        if (c.codePage != 1258) {
            EXPECT_EQ(util::EncodeCodePage(c.codePage, c.text), c.bytes);
        }
    }
    // What a code page has no form for, and bytes it does not define.
    EXPECT_EQ(util::EncodeCodePage(950, u"\u53CCx"), "?x");  // 双 is simplified only
    EXPECT_EQ(util::DecodeCodePage(936, "a\xFF"), u"a\uFFFD");
}

// The verdict on a code page is Windows', on every system: cgpack on Linux
// must judge a package as the client does.
TEST(TextCodec, CodePagesAreJudgedAsWindowsHasThem) {
    using util::CodePageSupport;
    struct Case {
        unsigned codePage;
        CodePageSupport support;
    } cases[] = {
        {936, CodePageSupport::Readable},   {950, CodePageSupport::Readable},   {932, CodePageSupport::Readable},
        {949, CodePageSupport::Readable},   {1258, CodePageSupport::Readable},  {1252, CodePageSupport::Readable},
        {437, CodePageSupport::Readable},   {858, CodePageSupport::Readable},   {54936, CodePageSupport::Readable},
        {65001, CodePageSupport::Readable},
        // Windows has these; glibc knows them by other names, or not at all.
        {20936, CodePageSupport::Readable}, {720, CodePageSupport::Readable},   {10008, CodePageSupport::Readable},
        {10004, CodePageSupport::Readable}, {20949, CodePageSupport::Readable}, {28605, CodePageSupport::Readable},
        // EBCDIC, 7-bit national pages, shift sequences, CP_SYMBOL.
        {37, CodePageSupport::Refused},     {1047, CodePageSupport::Refused},   {20105, CodePageSupport::Refused},
        {50220, CodePageSupport::Refused},  {50225, CodePageSupport::Refused},  {50229, CodePageSupport::Refused},
        {52936, CodePageSupport::Refused},  {57002, CodePageSupport::Refused},  {57011, CodePageSupport::Refused},
        {65000, CodePageSupport::Refused},  {42, CodePageSupport::Refused},
        // The system's own code pages, UTF-16 (managed code only) and nonsense.
        {0, CodePageSupport::Unknown},      {3, CodePageSupport::Unknown},      {1200, CodePageSupport::Unknown},
        {12345, CodePageSupport::Unknown},  {50226, CodePageSupport::Unknown},  {65002, CodePageSupport::Unknown},
        {70000, CodePageSupport::Unknown},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(util::SupportOf(c.codePage), c.support) << c.codePage;
        EXPECT_EQ(util::CanConvertCodePage(c.codePage), c.support == CodePageSupport::Readable) << c.codePage;
    }
}

// Every page the table calls readable reads ASCII as ASCII through the
// converter here, the pages glibc knows under other names or not at all
// included: a wrong name would read nothing.
TEST(TextCodec, EveryReadableCodePageReadsItsAsciiAsAscii) {
    std::string ascii;
    for (char c = 0x20; c < 0x7F; ++c) ascii.push_back(c);
    ascii += "\t\r\n";
    const std::u16string expected(ascii.begin(), ascii.end());
    for (unsigned codePage = 0; codePage <= 65535; ++codePage) {
        if (util::SupportOf(codePage) != util::CodePageSupport::Readable) continue;
        std::u16string decoded = util::DecodeCodePage(codePage, ascii);
        // glibc's tables give two of Windows' pages a character of their
        // own for one ASCII byte: IBM864 the Arabic percent sign, JOHAB the
        // won sign for the backslash; Windows' own keep ASCII.
        if (codePage == 864 && decoded.size() == expected.size()) decoded[5] = u'%';
        if (codePage == 1361 && decoded.size() == expected.size()) decoded[60] = u'\\';
        EXPECT_EQ(decoded, expected) << codePage;
    }
    // Names glibc knows other than as CP and the number.
    EXPECT_EQ(util::DecodeCodePage(20936, "\xB7\xFE"), u"\u670D");  // GB2312
    EXPECT_EQ(util::DecodeCodePage(10008, "\xB7\xFE"), u"\u670D");  // the Mac's GB2312
    EXPECT_EQ(util::DecodeCodePage(28605, "\xA4"), u"\u20AC");      // ISO-8859-15
}

TEST(TextCodec, FieldLengthCountsAsGbkBytesAndCutsBetweenCharacters) {
    EXPECT_EQ(util::FieldLength(u""), 0u);
    EXPECT_EQ(util::FieldLength(u"abc"), 3u);
    EXPECT_EQ(util::FieldLength(u"\u9F99\u57CE"), 4u);
    EXPECT_EQ(util::FieldLength(u"\u00e9"), 2u);  // beyond ASCII counts two, like GBK's é
    EXPECT_EQ(util::FieldLength(u"\U0001F600"), 4u);
    EXPECT_EQ(util::FieldLength(u"\xD800"), 2u);  // a lone surrogate is one character

    struct Case {
        std::u16string text;
        std::size_t max;
        std::u16string kept;
    } cases[] = {
        {u"ab\u670D", 3, u"ab"},
        {u"ab\u670D", 4, u"ab\u670D"},
        {u"a\U0001F600b", 4, u"a"},
        {u"a\U0001F600b", 5, u"a\U0001F600"},
        {u"abc", 0, u""},
    };
    for (const Case& c : cases) EXPECT_EQ(util::CutToField(c.text, c.max), c.kept) << c.max;
}

TEST(TextCodec, ReadsDecimalsOfAsciiDigitsOnly) {
    EXPECT_EQ(util::ReadDecimal(u"6"), 6);
    EXPECT_EQ(util::ReadDecimal(u" -12x"), -12);
    EXPECT_EQ(util::ReadDecimal(u"\uFF16"), 0);  // a full-width 6 is no digit, on any system
    EXPECT_EQ(util::ReadDecimal(u"99999999999999"), 2147483647);
    EXPECT_EQ(util::ReadDecimal(u""), 0);
}

}  // namespace
