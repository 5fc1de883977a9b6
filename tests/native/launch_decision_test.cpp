#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/LaunchDecision.h"
#include "util/TextCodec.h"

namespace {

using app::ChooseLaunch;
using app::LaunchMode;

TEST(ChooseLaunch, PicksTheWindowFromFirstUrlAndTheCommandLine) {
    const std::u16string tooLong(app::kMaxStartUrlLength + 1, u'u');
    const std::u16string longest(app::kMaxStartUrlLength, u'u');
    // Lengths count as a Chinese system's fields did: 2 for each Chinese character.
    const std::u16string longestChinese = u"u" + std::u16string((app::kMaxStartUrlLength - 1) / 2, u'\u533A');
    const std::u16string tooLongChinese = longestChinese + u"\u533A";
    struct Case {
        const char16_t* firstUrl;
        std::vector<std::u16string> args;
        LaunchMode mode;
        std::u16string url;
    } cases[] = {
        {u"", {u"GameClient.exe"}, LaunchMode::Launcher, u""},
        {u"ab", {u"GameClient.exe"}, LaunchMode::Launcher, u""},
        {u"abc", {u"GameClient.exe"}, LaunchMode::GameWindow, u"abc"},
        {u"\u533A", {u"GameClient.exe"}, LaunchMode::Launcher, u""},
        {u"a\u533A", {u"GameClient.exe"}, LaunchMode::GameWindow, u"a\u533A"},
        {u"http://game/", {u"GameClient.exe", u"http://arg/"}, LaunchMode::GameWindow, u"http://game/"},
        {u"", {u"GameClient.exe", u"http://arg/"}, LaunchMode::Launcher, u"http://arg/"},
        {u"", {u"GameClient.exe", u"http://one/", u"http://two/"}, LaunchMode::Launcher, u"http://one/"},
        {u"xy", {u"GameClient.exe", longest}, LaunchMode::Launcher, longest},
        {u"", {u"GameClient.exe", tooLong}, LaunchMode::Launcher, u""},
        {u"", {u"GameClient.exe", longestChinese}, LaunchMode::Launcher, longestChinese},
        {u"", {u"GameClient.exe", tooLongChinese}, LaunchMode::Launcher, u""},
        {u"", {}, LaunchMode::Launcher, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(util::Utf16ToUtf8(c.firstUrl) + " with " + std::to_string(c.args.size()) + " arguments");
        const auto choice = ChooseLaunch(c.firstUrl, c.args);
        EXPECT_EQ(choice.mode, c.mode);
        EXPECT_EQ(choice.url, c.url);
    }
}

TEST(ArgumentsAfterProgram, DropsTheProgramsNameAsTheSystemSplitsIt) {
    const struct {
        const char16_t* commandLine;
        const char16_t* arguments;
    } cases[] = {
        {u"\"C:\\Game Dir\\GameClient.exe\" http://a/ \"b c\"", u"http://a/ \"b c\""},
        {u"\"C:\\Game Dir\\GameClient.exe\"", u""},
        {u"GameClient.exe \t  x  y ", u"x  y "},
        {u"GameClient.exe", u""},
        {u"\"unterminated x", u""},
        {u"", u""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(app::ArgumentsAfterProgram(c.commandLine), std::u16string_view(c.arguments))
            << util::Utf16ToUtf8(c.commandLine);
    }
}

}  // namespace
