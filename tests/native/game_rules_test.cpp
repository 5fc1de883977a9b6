#include <gtest/gtest.h>

#include "game/GameRules.h"

namespace {

using namespace game;

config::GameButtonEntry Button(int type, int shortCut) {
    config::GameButtonEntry b{};
    b.type = type;
    b.shortCut = shortCut;
    return b;
}

config::MenuEntry Menu(int type, int shortCut) {
    config::MenuEntry m{};
    m.type = type;
    m.shortCut = shortCut;
    return m;
}

TEST(BindKeys, LaterPassesWinAndOnlyF1ToF12Bind) {
    const auto slots = BindKeys(
        {Button(8, 3), Button(5, 1), Button(11, 2), Button(7, 4), Button(6, 5), Button(10, 6), Button(8, 9),
         Button(5, 0), Button(5, 13), Button(5, -1), Button(14, 7), Button(1, 8)},
        {Menu(3, 3), Menu(2, 10), Menu(1, 11), Menu(1, 12), Menu(3, 12), Menu(9, 2)});
    EXPECT_EQ(slots[0], KeyAction::None);
    EXPECT_EQ(slots[1], KeyAction::CloseButton);
    EXPECT_EQ(slots[2], KeyAction::ToggleFullScreen);
    EXPECT_EQ(slots[3], KeyAction::ToggleFullScreen);  // the menu pass runs after the tray button's
    EXPECT_EQ(slots[4], KeyAction::Minimise);
    EXPECT_EQ(slots[5], KeyAction::Maximise);
    EXPECT_EQ(slots[6], KeyAction::Restore);
    EXPECT_EQ(slots[7], KeyAction::None);  // GM button: no key
    EXPECT_EQ(slots[8], KeyAction::None);  // link button: no key
    EXPECT_EQ(slots[9], KeyAction::HideToTray);
    EXPECT_EQ(slots[10], KeyAction::ConfirmClearCache);
    EXPECT_EQ(slots[11], KeyAction::ConfirmClose);
    EXPECT_EQ(slots[12], KeyAction::ToggleFullScreen);
}

TEST(BindKeys, MenusBindTheSoundAndTheScreenshotAfterTheOthers) {
    const auto slots = BindKeys({Button(19, 1), Button(20, 2), Button(8, 3), Button(11, 4)},
                                {Menu(4, 3), Menu(5, 4), Menu(5, 5), Menu(4, 6), Menu(3, 6)});
    EXPECT_EQ(slots[1], KeyAction::None) << "the sound button binds no key of its own";
    EXPECT_EQ(slots[2], KeyAction::None) << "nor the screenshot button";
    EXPECT_EQ(slots[3], KeyAction::ToggleSound);
    EXPECT_EQ(slots[4], KeyAction::Screenshot);
    EXPECT_EQ(slots[5], KeyAction::Screenshot);
    EXPECT_EQ(slots[6], KeyAction::ToggleSound) << "the sound pass runs after full screen's";
}

TEST(BindKeys, TheLastEntryOfAPassWins) {
    const auto slots = BindKeys({Button(6, 2), Button(10, 2), Button(6, 2)}, {});
    EXPECT_EQ(slots[2], KeyAction::Restore);  // restore's pass comes after maximise's
}

TEST(GameRules, ServerIndexSitsBetweenItsHeaderAndTheNextAmpersand) {
    struct Case {
        const char* url;
        const char* header;
        std::optional<std::string> index;
    } cases[] = {
        {"http://g/game.html?sid=12&x=1", "sid=", std::string("12")},
        {"http://g/game.html?sid=12", "sid=", std::nullopt},
        {"http://g/game.html?x=1&y=2", "sid=", std::nullopt},
        {"http://g/game.html?sid=12&x=1", "", std::nullopt},
        {"http://g/game.html?sid=&x=1", "sid=", std::string("")},
        {"http://g/a?sid=3&b&sid=4&", "sid=", std::string("3")},
    };
    for (const Case& c : cases) EXPECT_EQ(ServerIndex(c.url, c.header), c.index) << c.url;
}

TEST(GameRules, TitlesGrowWithinTheirField) {
    EXPECT_EQ(TitleWithServerIndex("AB", "12"), "AB12\xb7\xfe");
    EXPECT_EQ(TitleWithServerIndex("AB12\xb7\xfe", "12"), "AB12\xb7\xfe");  // a reload adds nothing
    EXPECT_EQ(TitleWithServerIndex("AB12\xb7\xfe", "13"), "AB12\xb7\xfe" "13\xb7\xfe");
    EXPECT_EQ(TitleWithPageText("\xd3\xce\xcf\xb7", "S1"), "\xd3\xce\xcf\xb7-S1");
    EXPECT_EQ(TitleWithPageText(std::string(250, 'a'), std::string(20, 'b')).size(), 255u);

    // A server name that comes after the server index goes before it.
    EXPECT_EQ(TitleWithLateServerName("AB", "AB", "ABS7"), "ABS7");
    EXPECT_EQ(TitleWithLateServerName("AB12\xb7\xfe", "AB", "ABS7"), "ABS712\xb7\xfe");
    EXPECT_EQ(TitleWithLateServerName(std::string(100, 'T') + "12\xb7\xfe", std::string(100, 'T'),
                                      std::string(100, 'T') + std::string(155, 'N')),
              std::string(100, 'T') + std::string(155, 'N'));
    EXPECT_EQ(TitleWithLateServerName("XY", "AB", "ABS7"), "XY");

    // A double-byte character is never split by the cut.
    std::string chinese;
    for (int i = 0; i < 200; ++i) chinese += "\xb7\xfe";
    const std::string cut = TitleWithPageText("a", chinese);
    EXPECT_EQ(cut.size(), 254u);  // "a-" and 126 whole characters
    EXPECT_EQ(CutText("ab\xb7\xfe", 3), "ab");
    EXPECT_EQ(CutText("ab\xb7\xfe", 4), "ab\xb7\xfe");
}

TEST(GameRules, ScriptTargetByMaxHeaderThenLocalNetwork) {
    EXPECT_EQ(ChooseScriptTarget("http://g/game.html?sid=12&x=1", "game.html"), ScriptTarget::GameDocument);
    EXPECT_EQ(ChooseScriptTarget("about:blank", "game.html"), ScriptTarget::None);
    EXPECT_EQ(ChooseScriptTarget("http://192.168.1.5/x", "game.html"), ScriptTarget::LocalNetworkPage);
    EXPECT_EQ(ChooseScriptTarget("about:blank", ""), ScriptTarget::GameDocument);
}

TEST(GameRules, RightClicksLandOnThePageBelowTheTopBand) {
    auto p = MapToPage(500, 300, 100, 50, 40, 6, false, false);
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(MouseCallText(2, *p, false), "2,394,210,0");
    p = MapToPage(500, 300, 100, 50, 40, 6, true, false);
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(MouseCallText(3, *p, true), "3,400,210,1");
    EXPECT_FALSE(MapToPage(500, 89, 100, 50, 40, 6, false, false).has_value());
    EXPECT_TRUE(MapToPage(500, 90, 100, 50, 40, 6, false, false).has_value());
    p = MapToPage(7, 9, 100, 50, 40, 6, false, true);
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(MouseCallText(2, *p, false), "2,7,9,0");
}

TEST(GameRules, PagesMayOnlyLinkToWebAddresses) {
    struct Case {
        const char* link;
        bool allowed;
    } cases[] = {
        {"http://pay.example/?a=1", true}, {"HTTPS://pay.example/", true}, {"hTtP://x", true},
        {"http://", false},                {" http://x", false},           {"file:///C:/Windows/system32/calc.exe", false},
        {"calc.exe", false},               {"\\\\server\\share", false}, {"javascript:alert(1)", false},
        {"mailto:a@b", false},             {"", false},                    {"xhttp://a", false},
        {"vbscript:msgbox(1)", false},     {"C:\\Windows\\notepad.exe", false}, {"steam://run/1", false},
        {"\x01http://a", false},          {"\thttps://a", false},        {"https:/a", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsWebAddress(c.link), c.allowed) << c.link;
}

}  // namespace
