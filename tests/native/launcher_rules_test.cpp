#include <gtest/gtest.h>

#include <climits>

#include "launcher/LauncherRules.h"
#include "util/TextCodec.h"

namespace {

using namespace launcher;

TEST(LauncherRules, TakesTheGamePageButNotTheQqLogin) {
    struct Case {
        const char16_t* url;
        const char16_t* header;
        bool game;
    } cases[] = {
        {u"http://s1.game.example/gameheader/play?skey=3", u"gameheader", true},
        {u"http://s1.game.example/GAMEHEADER/play", u"gameheader", false},  // case-sensitive
        {u"http://login.example/", u"gameheader", false},
        {u"https://graph.qq.com/oauth/login_jump?to=gameheader", u"gameheader", false},
        {u"https://xui.ptlogin2.qq.com/cgi-bin/xlogin?u=gameheader", u"gameheader", false},
        {u"https://graph.qq.com/oauth/other?gameheader", u"gameheader", true},
        {u"about:blank", u"", true},  // an empty header matches everything
        {u"https://graph.qq.com/oauth/login_jump", u"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsGamePage(c.url, c.header), c.game) << util::Utf16ToUtf8(c.url);
}

TEST(LauncherRules, LoginHostsAreSettingsAndOverlongAddressesAreNotTaken) {
    QqLoginHosts hosts;
    hosts.oauth = u"login.example";
    EXPECT_FALSE(IsGamePage(u"https://login.example/oauth/login_jump?/game/", u"/game/", hosts));
    EXPECT_TRUE(IsGamePage(u"https://graph.qq.com/oauth/login_jump?/game/", u"/game/", hosts));
    const std::u16string longest = u"http://g/game/" + std::u16string(kMaxGameUrlLength - 14, u'x');
    EXPECT_TRUE(IsGamePage(longest, u"/game/"));
    EXPECT_FALSE(IsGamePage(longest + u"x", u"/game/"));
    // Lengths count as a Chinese system's fields did: 2 for each Chinese character.
    const std::u16string chinese = u"http://g/game/" + std::u16string((kMaxGameUrlLength - 14) / 2, u'\u533A');
    EXPECT_TRUE(IsGamePage(chinese, u"/game/"));
    EXPECT_FALSE(IsGamePage(chinese + u"\u533A", u"/game/"));
    EXPECT_TRUE(IsGamePage(u"http://g/\u6E38\u620F/play", u"/\u6E38\u620F/"));
}

TEST(LauncherRules, RevealsOnTheFirstRealDocument) {
    EXPECT_FALSE(RevealsPage(u"about:blank"));
    EXPECT_FALSE(RevealsPage(u"res://x/about:blank#"));
    EXPECT_FALSE(RevealsPage(u"javacript:void(0)"));
    EXPECT_TRUE(RevealsPage(u"javascript:void(0)"));
    EXPECT_TRUE(RevealsPage(u"http://127.0.0.1/login.html"));
    EXPECT_TRUE(RevealsPage(u""));
}

TEST(LauncherRules, CloseCaptionIsTheProgramName) {
    EXPECT_EQ(CaptionFromModulePath(u"C:\\Games\\My.Client\\GameClient.exe"), u"GameClient");
    EXPECT_EQ(CaptionFromModulePath(u"C:\\Games\\game.v2.exe"), u"game.v2");
    EXPECT_EQ(CaptionFromModulePath(u"C:\\Games\\GameClient"), u"GameClient");
    EXPECT_EQ(CaptionFromModulePath(u"GameClient.exe"), u"GameClient");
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
