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
        {SectionKind::GameButton, "color", "#FF0000", "written in hexadecimal (#FF0000) and reads as 0, black; write it in decimal: 255"},
        {SectionKind::GameButton, "color", "16777216", "colour 'color' in [s] is 16777216, outside 0"},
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
