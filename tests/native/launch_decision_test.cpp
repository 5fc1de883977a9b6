#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/LaunchDecision.h"

namespace {

using app::ChooseLaunch;
using app::LaunchMode;

TEST(ChooseLaunch, PicksTheWindowFromFirstUrlAndTheCommandLine) {
    const std::string tooLong(app::kMaxStartUrlLength + 1, 'u');
    const std::string longest(app::kMaxStartUrlLength, 'u');
    struct Case {
        const char* firstUrl;
        std::vector<const char*> argv;
        LaunchMode mode;
        std::string url;
    } cases[] = {
        {"", {"GameClient.exe"}, LaunchMode::Launcher, ""},
        {"ab", {"GameClient.exe"}, LaunchMode::Launcher, ""},
        {"abc", {"GameClient.exe"}, LaunchMode::GameWindow, "abc"},
        {"http://game/", {"GameClient.exe", "http://arg/"}, LaunchMode::GameWindow, "http://game/"},
        {"", {"GameClient.exe", "http://arg/"}, LaunchMode::Launcher, "http://arg/"},
        {"", {"GameClient.exe", "http://one/", "http://two/"}, LaunchMode::Launcher, "http://one/"},
        {"xy", {"GameClient.exe", longest.c_str()}, LaunchMode::Launcher, longest},
        {"", {"GameClient.exe", tooLong.c_str()}, LaunchMode::Launcher, ""},
        {"", {}, LaunchMode::Launcher, ""},
    };
    for (const Case& c : cases) {
        const auto choice = ChooseLaunch(c.firstUrl, static_cast<int>(c.argv.size()), c.argv.data());
        EXPECT_EQ(choice.mode, c.mode) << c.firstUrl << " argc " << c.argv.size();
        EXPECT_EQ(choice.url, c.url) << c.firstUrl << " argc " << c.argv.size();
    }
}

}  // namespace
