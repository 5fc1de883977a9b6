#include <gtest/gtest.h>

#include <string>

#include "tools/cgpack/SettingsSchema.h"
#include "tools/cgpack/ValueCheck.h"

namespace {

using cgpack::SectionKind;

TEST(CgpackValue, SaysWhatAValueReadsAs) {
    struct Case {
        SectionKind kind;
        const char* key;
        std::string value;
        const char* problem;  // empty: reads as written
    };
    const Case cases[] = {
        {SectionKind::GamePic, "x", "-12", ""},
        {SectionKind::GamePic, "x", "+7", ""},
        {SectionKind::GamePic, "x", "12px", "'x' in [s] is '12px' and reads as 12"},
        {SectionKind::GamePic, "x", "0x1F", "'x' in [s] is written in hexadecimal (0x1F) and reads as 0; write it in decimal: 31"},
        {SectionKind::GameButton, "color", "16777216", "colour 'color' in [s] is 16777216, outside 0 … 16777215; a colour is a decimal number 0x00BBGGRR"},
        {SectionKind::GameButton, "color", "", "'color' in [s] is empty and reads as 0, not as its default 16777215"},
        {SectionKind::GamePic, "x", "", ""},
        {SectionKind::GamePic, "y", "2147483647", ""},
        {SectionKind::GamePic, "y", "-2147483648", ""},
        {SectionKind::GamePic, "y", "2147483648", "beyond a 32-bit number; it reads as 2147483647"},
        {SectionKind::Global, "picCount", "100000", "the client reads at most 99999"},
        {SectionKind::Menu, "title", "0123456789012345678901234567890", ""},
        {SectionKind::Menu, "title", "01234567890123456789012345678901", "is 32 long (1 for each ASCII character, 2 for any other); the client keeps only the first 31: '0123456789012345678901234567890'"},
        {SectionKind::Global, "sign", std::string(255, 'k'), "is 255 bytes; the client keeps only the first 254"},
        {SectionKind::Global, "crashUrl", "", ""},
        {SectionKind::Global, "crashUrl", "https://crash.example.com/api/1/minidump/?key=k", ""},
        {SectionKind::Global, "crashUrl", "HTTP://127.0.0.1:8000/crash", ""},
        {SectionKind::Global, "crashUrl", "ftp://example.com/", "is 'ftp://example.com/', not an http:// or https:// address"},
        {SectionKind::Global, "crashUrl", "http://", "not an http:// or https:// address"},
        {SectionKind::Global, "crashUrl", "http://" + std::string(249, 'a'), "the client keeps only the first 255"},
    };
    for (const Case& c : cases) {
        const cgpack::KeySpec* spec = cgpack::FindKey(c.kind, c.key);
        ASSERT_NE(spec, nullptr) << c.key;
        const std::string& value = c.value;
        const std::string problem = cgpack::ValueProblem(*spec, "[s]", value, std::u16string(value.begin(), value.end()));
        if (*c.problem == '\0') {
            EXPECT_EQ(problem, "") << c.key << "=" << c.value;
        } else {
            EXPECT_NE(problem.find(c.problem), std::string::npos) << c.key << "=" << c.value << ": " << problem;
        }
    }
}

// Every colour message states the one rule and the decimal most likely meant.
TEST(CgpackValue, AColourWrittenOtherwiseGetsTheRuleAndTheDecimalMeant) {
    struct Case {
        const char* value;
        const char* problem;
    };
    const std::string rule = "; a colour is a decimal number 0x00BBGGRR, that is blue x 65536 + green x 256 + red";
    const Case cases[] = {
        {"#FFD766", "reads as 0, black" "RULE: taking #FFD766 in web order (red 255, green 215, blue 102), write 6739967"},
        {"#ffd766", "reads as 0, black" "RULE: taking #ffd766 in web order (red 255, green 215, blue 102), write 6739967"},
        {"0xFFD766", "reads as 0, black" "RULE: taking 0xFFD766 as 0x00BBGGRR, as Windows writes a COLORREF (red 102, green 215, blue 255), write 16766822"},
        {"&H0000FF", "reads as 0, black" "RULE: taking &H0000FF as 0x00BBGGRR, as Windows writes a COLORREF (red 255, green 0, blue 0), write 255"},
        {"255,215,102", "reads as 255" "RULE: taking 255,215,102 as red 255, green 215, blue 102, write 6739967"},
        {"0, 0 ,255", "reads as 0, black" "RULE: taking 0, 0 ,255 as red 0, green 0, blue 255, write 16711680"},
        {"gold", "reads as 0, black" "RULE; for example gold (red 255, green 215, blue 102, web #FFD766) is 6739967"},
        {"256,0,0", "reads as 256" "RULE; for example gold"},
        {"#FFD7", "reads as 0, black" "RULE; for example gold"},
        {"0x1000000", "reads as 0, black" "RULE; for example gold"},
    };
    const cgpack::KeySpec* spec = cgpack::FindKey(SectionKind::Global, "titleColor");
    ASSERT_NE(spec, nullptr);
    for (const Case& c : cases) {
        std::string expected = std::string("colour 'titleColor' in [global] is '") + c.value + "' and " + c.problem;
        expected.replace(expected.find("RULE"), 4, rule);
        const std::string value = c.value;
        const std::string problem = cgpack::ValueProblem(*spec, "[global]", value, std::u16string(value.begin(), value.end()));
        EXPECT_EQ(problem.substr(0, expected.size()), expected) << value;
    }
}

TEST(CgpackValue, SuggestsTheNamesMeant) {
    EXPECT_EQ(cgpack::SuggestKey(SectionKind::Global, "notifyTitle"), "; did you mean 'notityTitle'?");
    EXPECT_EQ(cgpack::SuggestKey(SectionKind::Global, "edgeImage9"), "; only edgeImage1 to edgeImage8 are read");
    EXPECT_EQ(cgpack::SuggestKey(SectionKind::GamePic, "image"), "; it belongs in [gamebuttonN]");
    EXPECT_EQ(cgpack::SuggestKey(SectionKind::Link, "somethingElse"), "");
    EXPECT_EQ(cgpack::SuggestSection("gamepick2"), "; did you mean [gamePic2]?");
    EXPECT_EQ(cgpack::SuggestSection("link01"), "; did you mean [link1]?");
    EXPECT_EQ(cgpack::SuggestSection("menu0"), " (numbers count from 1)");
    EXPECT_EQ(cgpack::SuggestSection("settings"), "");
}

}  // namespace
