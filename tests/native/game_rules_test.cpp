#include <gtest/gtest.h>

#include "game/GameRules.h"
#include "util/TextCodec.h"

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
        const char16_t* url;
        const char16_t* header;
        std::optional<std::u16string> index;
    } cases[] = {
        {u"http://g/game.html?sid=12&x=1", u"sid=", u"12"},
        {u"http://g/game.html?sid=12", u"sid=", std::nullopt},
        {u"http://g/game.html?x=1&y=2", u"sid=", std::nullopt},
        {u"http://g/game.html?sid=12&x=1", u"", std::nullopt},
        {u"http://g/game.html?sid=&x=1", u"sid=", u""},
        {u"http://g/a?sid=3&b&sid=4&", u"sid=", u"3"},
        {u"http://g/a?\u533a=\u4e03&b=1", u"\u533a=", u"\u4e03"},
    };
    for (const Case& c : cases) EXPECT_EQ(ServerIndex(c.url, c.header), c.index) << util::Utf16ToUtf8(c.url);
}

TEST(GameRules, TitlesGrowWithinTheirField) {
    EXPECT_EQ(TitleWithServerIndex(u"AB", u"12"), u"AB12\u670D");
    EXPECT_EQ(TitleWithServerIndex(u"AB12\u670D", u"12"), u"AB12\u670D");  // a reload adds nothing
    EXPECT_EQ(TitleWithServerIndex(u"AB12\u670D", u"13"), u"AB12\u670D" u"13\u670D");
    EXPECT_EQ(TitleWithPageText(u"\u6E38\u620F", u"S1"), u"\u6E38\u620F-S1");
    EXPECT_EQ(TitleWithPageText(std::u16string(250, u'a'), std::u16string(20, u'b')).size(), 255u);

    // A server name that comes after the server index goes before it.
    EXPECT_EQ(TitleWithLateServerName(u"AB", u"AB", u"ABS7"), u"ABS7");
    EXPECT_EQ(TitleWithLateServerName(u"AB12\u670D", u"AB", u"ABS7"), u"ABS712\u670D");
    EXPECT_EQ(TitleWithLateServerName(std::u16string(100, u'T') + u"12\u670D", std::u16string(100, u'T'),
                                      std::u16string(100, u'T') + std::u16string(155, u'N')),
              std::u16string(100, u'T') + std::u16string(155, u'N'));
    EXPECT_EQ(TitleWithLateServerName(u"XY", u"AB", u"ABS7"), u"XY");

    // A title holds what 255 bytes of GBK held on a Chinese system, and a
    // character is never split by the cut.
    const std::u16string cut = TitleWithPageText(u"a", std::u16string(200, u'\u670D'));
    EXPECT_EQ(cut, u"a-" + std::u16string(126, u'\u670D'));
    std::u16string faces;
    for (int i = 0; i < 100; ++i) faces += u"\U0001F600";
    std::u16string kept = u"a-";
    for (int i = 0; i < 63; ++i) kept += u"\U0001F600";
    EXPECT_EQ(TitleWithPageText(u"a", faces), kept);  // 4 each, as GB18030 writes them
}

TEST(GameRules, ScriptTargetByMaxHeaderThenLocalNetwork) {
    EXPECT_EQ(ChooseScriptTarget(u"http://g/game.html?sid=12&x=1", u"game.html"), ScriptTarget::GameDocument);
    EXPECT_EQ(ChooseScriptTarget(u"about:blank", u"game.html"), ScriptTarget::None);
    EXPECT_EQ(ChooseScriptTarget(u"http://192.168.1.5/x", u"game.html"), ScriptTarget::LocalNetworkPage);
    EXPECT_EQ(ChooseScriptTarget(u"about:blank", u""), ScriptTarget::GameDocument);
    EXPECT_EQ(ChooseScriptTarget(u"http://g/\u6E38\u620F.html", u"\u6E38\u620F"), ScriptTarget::GameDocument);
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
        const char16_t* link;
        bool allowed;
    } cases[] = {
        {u"http://pay.example/?a=1", true}, {u"HTTPS://pay.example/", true}, {u"hTtP://x", true},
        {u"http://", false},                {u" http://x", false},           {u"file:///C:/Windows/system32/calc.exe", false},
        {u"calc.exe", false},               {u"\\\\server\\share", false}, {u"javascript:alert(1)", false},
        {u"mailto:a@b", false},             {u"", false},                    {u"xhttp://a", false},
        {u"vbscript:msgbox(1)", false},     {u"C:\\Windows\\notepad.exe", false}, {u"steam://run/1", false},
        {u"\x01http://a", false},          {u"\thttps://a", false},        {u"https:/a", false},
        {u"\uFF48ttp://a", false},         {u"http://\u652F\u4ED8.example/", true},
    };
    for (const Case& c : cases) EXPECT_EQ(IsWebAddress(c.link), c.allowed) << util::Utf16ToUtf8(c.link);
}

}  // namespace
