#include <gtest/gtest.h>

#include <climits>

#include "launcher/LauncherRules.h"

namespace {

using namespace launcher;

TEST(LauncherRules, TakesTheGamePageButNotTheQqLogin) {
    struct Case {
        const char* url;
        const char* header;
        bool game;
    } cases[] = {
        {"http://s1.game.example/gameheader/play?skey=3", "gameheader", true},
        {"http://s1.game.example/GAMEHEADER/play", "gameheader", false},  // case-sensitive
        {"http://login.example/", "gameheader", false},
        {"https://graph.qq.com/oauth/login_jump?to=gameheader", "gameheader", false},
        {"https://xui.ptlogin2.qq.com/cgi-bin/xlogin?u=gameheader", "gameheader", false},
        {"https://graph.qq.com/oauth/other?gameheader", "gameheader", true},
        {"about:blank", "", true},  // an empty header matches everything
        {"https://graph.qq.com/oauth/login_jump", "", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsGamePage(c.url, c.header), c.game) << c.url;
}

TEST(LauncherRules, LoginHostsAreSettingsAndOverlongAddressesAreNotTaken) {
    QqLoginHosts hosts;
    hosts.oauth = "login.example";
    EXPECT_FALSE(IsGamePage("https://login.example/oauth/login_jump?/game/", "/game/", hosts));
    EXPECT_TRUE(IsGamePage("https://graph.qq.com/oauth/login_jump?/game/", "/game/", hosts));
    const std::string longest = "http://g/game/" + std::string(kMaxGameUrlLength - 14, 'x');
    EXPECT_TRUE(IsGamePage(longest, "/game/"));
    EXPECT_FALSE(IsGamePage(longest + "x", "/game/"));
}

TEST(LauncherRules, RevealsOnTheFirstRealDocument) {
    EXPECT_FALSE(RevealsPage("about:blank"));
    EXPECT_FALSE(RevealsPage("res://x/about:blank#"));
    EXPECT_FALSE(RevealsPage("javacript:void(0)"));
    EXPECT_TRUE(RevealsPage("javascript:void(0)"));
    EXPECT_TRUE(RevealsPage("http://127.0.0.1/login.html"));
    EXPECT_TRUE(RevealsPage(""));
}

TEST(LauncherRules, CloseCaptionIsTheProgramName) {
    EXPECT_EQ(CaptionFromModulePath("C:\\Games\\My.Client\\GameClient.exe"), "GameClient");
    EXPECT_EQ(CaptionFromModulePath("C:\\Games\\game.v2.exe"), "game.v2");
    EXPECT_EQ(CaptionFromModulePath("C:\\Games\\GameClient"), "GameClient");
    EXPECT_EQ(CaptionFromModulePath("GameClient.exe"), "GameClient");
}

TEST(LauncherRules, KeyFilters) {
    struct Case {
        unsigned vk;
        bool ctrl, shift;
        KeyVerdict frame, page;
    } cases[] = {
        {0x0D, false, false, KeyVerdict::Skip, KeyVerdict::Skip},
        {0x1B, true, false, KeyVerdict::Skip, KeyVerdict::Skip},
        {0x70, false, false, KeyVerdict::Discard, KeyVerdict::Pass},  // F1
        {0x74, false, false, KeyVerdict::Discard, KeyVerdict::Pass},  // F5
        {0x7B, false, false, KeyVerdict::Discard, KeyVerdict::Pass},  // F12
        {0x7C, false, false, KeyVerdict::Pass, KeyVerdict::Pass},     // F13
        {'R', true, false, KeyVerdict::Discard, KeyVerdict::Pass},
        {'A', false, true, KeyVerdict::Discard, KeyVerdict::Pass},
        {'A', false, false, KeyVerdict::Pass, KeyVerdict::Pass},
        {'7', false, false, KeyVerdict::Pass, KeyVerdict::Pass},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FrameKeyVerdict(c.vk, c.ctrl, c.shift), c.frame) << c.vk;
        EXPECT_EQ(PageKeyVerdict(c.vk), c.page) << c.vk;
    }
}

TEST(LauncherRules, LinkEntriesMakeButtonsOfTheirPicturesAndOnePageOfItsOwnSize) {
    EXPECT_EQ(KindOfLink(1), LinkKind::Button);
    EXPECT_EQ(KindOfLink(3), LinkKind::Button);
    EXPECT_EQ(KindOfLink(4), LinkKind::Page);
    EXPECT_EQ(KindOfLink(0), LinkKind::Nothing);
    EXPECT_EQ(KindOfLink(5), LinkKind::Nothing);
    EXPECT_EQ(LinkPictureName(12, 'o'), "config/12_o.png");
    EXPECT_EQ(LinkButtonBox(30, 40, 80, 24), (skin::Box{30, 40, 110, 64}));
    EXPECT_EQ(LinkPageBox(10, 20, 300, 200), (skin::Box{10, 20, 310, 220}));
    // Sums beyond the 32-bit range stop at its ends instead of wrapping.
    EXPECT_EQ(LinkButtonBox(INT_MAX, INT_MIN, 80, -24), (skin::Box{INT_MAX, INT_MIN, INT_MAX, INT_MIN}));
    EXPECT_EQ(LinkPageBox(2000000000, -2000000000, 2000000000, -2000000000),
              (skin::Box{2000000000, -2000000000, INT_MAX, INT_MIN}));
}

}  // namespace
