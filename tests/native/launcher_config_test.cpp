#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/LauncherConfig.h"
#include "config/SettingsDocument.h"

namespace {

using config::LauncherConfig;

struct Parsed {
    bool ok;
    LauncherConfig config{};
};

Parsed Parse(const std::string& text) {
    config::SettingsDocument doc;
    EXPECT_TRUE(doc.Load(text.data(), text.size()));
    Parsed parsed{false};
    parsed.ok = config::ParseSettings(doc, parsed.config);
    return parsed;
}

TEST(ParseSettings, AMinimalDocumentTakesEveryDefault) {
    const Parsed p = Parse("[global]\nlinkCount=1\n[link1]\n");
    ASSERT_TRUE(p.ok);
    const auto& g = p.config.global;
    EXPECT_EQ(g.minGameWidth, 800);
    EXPECT_EQ(g.minGameHeight, 600);
    EXPECT_EQ(g.titleColor, 16777215);
    EXPECT_EQ(g.loginCenterColor, 16777215);
    EXPECT_EQ(g.titleBandColor, 0x000B0752);  // the dark red packages always had
    EXPECT_EQ(g.port, 80);
    EXPECT_EQ(g.qqOAuthHost, u"graph.qq.com");
    EXPECT_EQ(g.qqLoginHost, u"xui.ptlogin2.qq.com");
    EXPECT_EQ(p.config.edgeImages, std::vector<int>(8, 9));
    for (const std::u16string* text : {&p.config.gameHeader, &g.title, &g.firstUrl, &g.closeMsg}) {
        EXPECT_EQ(*text, u"");
    }
    EXPECT_STREQ(g.urlplatform, "");
    EXPECT_STREQ(g.sign, "");
    EXPECT_EQ(g.codepage, 936u);
    EXPECT_FALSE(g.utf8Document);
    EXPECT_EQ(g.logx, 0);
    EXPECT_EQ(g.titleHeight, 0);
    ASSERT_EQ(p.config.links.size(), 1u);
    EXPECT_EQ(p.config.links[0].url, u"_blank");
    EXPECT_TRUE(p.config.menus.empty());
    EXPECT_TRUE(p.config.gamePics.empty());
    EXPECT_TRUE(p.config.gameButtons.empty());
}

TEST(ParseSettings, ReadsEveryGlobalKey) {
    const Parsed p = Parse(
        "[global]\ngameheader=gameheader\nlinkCount=1\nleft=1\nright=2\ntop=3\nbottom=4\ntopLeftImage=5\n"
        "topRightImage=6\nbottomLeftImage=7\nbottomRight=8\ntopImage=9\nleftImage=10\nhtmlHeadHeight=11\n"
        "minGameWidth=1024\nminGameHeight=700\nurlplatform=http://p/api\nplatform=qq\ngkey=g1\nskey=s1\n"
        "sign=secret\nmaxheader=max\nserverindexheader=idx=\nedgeImage1=1\nedgeImage8=8\ntitleColor=255\n"
        "loginCenterColor=0\ntitleBandColor=16711680\ntitle=T\nfirstUrl=http://g/\nnotityTitle=N\nnotifyCloseTitle=NC\n"
        "clearFlashTitle=CT\nclearFlashMsg=CM\ncloseMsg=C\nversionUrl=V\nexeUrl=E\nupdateKey=K\nserver=S\nversion=1.0\n"
        "crashUrl=https://c/minidump\nport=8080\nlogx=12\nlogy=13\ntitlex=14\ntitley=15\ntitleWidth=16\ntitleHeight=17\n");
    ASSERT_TRUE(p.ok);
    const auto& g = p.config.global;
    EXPECT_EQ(p.config.gameHeader, u"gameheader");
    EXPECT_EQ((std::vector<int>{g.left, g.right, g.top, g.bottom, g.topLeftImage, g.topRightImage,
                                g.bottomLeftImage, g.bottomRight, g.topImage, g.leftImage, g.htmlHeadHeight}),
              (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(g.minGameWidth, 1024);
    EXPECT_EQ(g.minGameHeight, 700);
    EXPECT_STREQ(g.urlplatform, "http://p/api");
    EXPECT_STREQ(g.platform, "qq");
    EXPECT_STREQ(g.gkey, "g1");
    EXPECT_STREQ(g.skey, "s1");
    EXPECT_STREQ(g.sign, "secret");
    EXPECT_EQ(g.maxheader, u"max");
    EXPECT_EQ(g.serverindexheader, u"idx=");
    EXPECT_EQ(p.config.edgeImages, (std::vector<int>{1, 9, 9, 9, 9, 9, 9, 8}));
    EXPECT_EQ(g.titleColor, 255);
    EXPECT_EQ(g.loginCenterColor, 0);
    EXPECT_EQ(g.titleBandColor, 16711680);
    EXPECT_EQ(g.title, u"T");
    EXPECT_EQ(g.firstUrl, u"http://g/");
    EXPECT_EQ(g.notityTitle, u"N");
    EXPECT_EQ(g.notifyCloseTitle, u"NC");
    EXPECT_EQ(g.clearFlashTitle, u"CT");
    EXPECT_EQ(g.clearFlashMsg, u"CM");
    EXPECT_EQ(g.closeMsg, u"C");
    EXPECT_EQ(g.versionUrl, u"V");
    EXPECT_EQ(g.exeUrl, u"E");
    EXPECT_EQ(g.updateKey, u"K");
    EXPECT_EQ(g.server, u"S");
    EXPECT_EQ(g.version, u"1.0");
    EXPECT_EQ(g.crashUrl, u"https://c/minidump");
    EXPECT_EQ(g.port, 8080);
    EXPECT_EQ((std::vector<int>{g.logx, g.logy, g.titlex, g.titley, g.titleWidth, g.titleHeight}),
              (std::vector<int>{12, 13, 14, 15, 16, 17}));
}

TEST(ParseSettings, RefusesDocumentsWithoutLinksButKeepsWhatItRead) {
    for (const char* text : {"[global]\ntitle=T\nfirstUrl=http://x/\n", "[global]\nlinkCount=0\ntitle=T\n",
                             "[global]\nlinkCount=-5\ntitle=T\n", "[global]\nlinkCount=abc\ntitle=T\n",
                             // A byte-order mark before a document that is not UTF-8 stays part of
                             // its first line, which then is no section header.
                             "\xEF\xBB\xBF[global]\nlinkCount=1\ntitle=\xB2\xE2\xCA\xD4\n[link1]\n"}) {
        config::SettingsDocument doc;
        const std::string s(text);
        doc.Load(s.data(), s.size());
        LauncherConfig c{};
        EXPECT_FALSE(config::ParseSettings(doc, c)) << text;
        EXPECT_TRUE(c.links.empty());
    }
    const Parsed p = Parse("[global]\nlinkCount=0\ntitle=T\ntitleColor=\n");
    EXPECT_EQ(p.config.global.title, u"T");
    EXPECT_EQ(p.config.global.titleColor, 0);  // present but empty: black
}

TEST(ParseSettings, ReadsListsByCountNotByWhatIsWritten) {
    const Parsed p = Parse(
        "[gamebutton1]\nx=-100\ny=5\ntype=3\nimage=2\nshortCut=5\ntitle=Close\nurl=http://u/\ntips=tip\ncolor=255\n"
        "[gamebutton2]\nimage=7\n"
        "[global]\nlinkCount=3\nmenuCount=-1\npicCount=2\ngameButtonCount=2\n"
        "[link1]\nurl=http://login/\nx=1\ny=2\nwidth=300\nheight=200\ntype=4\n"
        "[gamePic1]\nx=1\ny=2\nwidth=3\nheight=4\ninterval=5\ncount=6\n"
        "[gamePic2]\nx=10\ny=20\nwidth=30\nheight=40\n");
    ASSERT_TRUE(p.ok);
    ASSERT_EQ(p.config.links.size(), 3u);
    const auto& l = p.config.links;
    EXPECT_EQ(l[0].url, u"http://login/");
    EXPECT_EQ((std::vector<int>{l[0].x, l[0].y, l[0].width, l[0].height, l[0].type}),
              (std::vector<int>{1, 2, 300, 200, 4}));
    for (int i : {1, 2}) {
        EXPECT_EQ(l[i].url, u"_blank");
        EXPECT_EQ(l[i].x + l[i].y + l[i].width + l[i].height + l[i].type, 0);
    }
    EXPECT_TRUE(p.config.menus.empty());
    ASSERT_EQ(p.config.gamePics.size(), 2u);
    EXPECT_EQ(p.config.gamePics[0].interval, 5);
    EXPECT_EQ(p.config.gamePics[0].count, 6);

    ASSERT_EQ(p.config.gameButtons.size(), 2u);
    const auto& b = p.config.gameButtons[0];
    EXPECT_EQ((std::vector<int>{b.x, b.y, b.type, b.image, b.shortCut, b.color, b.width, b.height}),
              (std::vector<int>{-100, 5, 3, 2, 5, 255, 30, 40}));  // size from gamePic2, written later
    EXPECT_EQ(b.title, u"Close");
    EXPECT_EQ(b.url, u"http://u/");
    EXPECT_EQ(b.tips, u"tip");
    const auto& unnamed = p.config.gameButtons[1];  // image 7 names no picture
    EXPECT_EQ(unnamed.width, 0);
    EXPECT_EQ(unnamed.height, 0);
    EXPECT_EQ(unnamed.color, 16777215);
    EXPECT_EQ(b.muteImage, 2) << "muteImage is image when not given";
    EXPECT_EQ(unnamed.muteImage, 7);
}

TEST(ParseSettings, TheSoundButtonsMutedPictureIsItsOwnKey) {
    const Parsed p = Parse("[global]\nlinkCount=1\ngameButtonCount=3\n[link1]\n"
                           "[gamebutton1]\ntype=19\nimage=2\nmuteImage=5\n"
                           "[gamebutton2]\ntype=19\nimage=2\nmuteImage=\n"
                           "[gamebutton3]\ntype=20\nmuteImage=4\n");
    ASSERT_EQ(p.config.gameButtons.size(), 3u);
    EXPECT_EQ(p.config.gameButtons[0].muteImage, 5);
    EXPECT_EQ(p.config.gameButtons[1].muteImage, 0) << "present but empty reads as 0, as every integer";
    EXPECT_EQ(p.config.gameButtons[2].muteImage, 4) << "read for every type";
}

TEST(ParseSettings, ReadsMenus) {
    const Parsed p = Parse("[global]\nlinkCount=1\nmenuCount=2\n[menu1]\ntitle=Refresh\ntype=7\nshortCut=5\n");
    ASSERT_EQ(p.config.menus.size(), 2u);
    EXPECT_EQ(p.config.menus[0].title, u"Refresh");
    EXPECT_EQ(p.config.menus[0].type, 7);
    EXPECT_EQ(p.config.menus[0].shortCut, 5);
    EXPECT_EQ(p.config.menus[1].title, u"");
}

TEST(ParseSettings, CutsEveryTextToItsField) {
    const std::string longText(400, 'a');
    std::string doc = "[global]\nlinkCount=1\ngameButtonCount=1\nmenuCount=1\n";
    for (const char* key : {"gameheader", "title", "firstUrl", "notityTitle", "clearFlashMsg", "closeMsg",
                            "urlplatform", "sign", "serverindexheader", "version"}) {
        doc += std::string(key) + "=" + longText + "\n";
    }
    doc += "[link1]\nurl=" + longText + "\n[menu1]\ntitle=" + longText + "\n";
    doc += "[gamebutton1]\ntitle=" + std::string(40, 'b') + "\nurl=" + longText + "\ntips=" + longText + "\n";
    const Parsed p = Parse(doc);
    ASSERT_TRUE(p.ok);
    const auto& c = p.config;
    struct Field {
        const std::u16string& text;
        std::size_t width;
    } fields[] = {
        {c.gameHeader, 64},          {c.global.title, 128},     {c.global.firstUrl, 128},
        {c.global.notityTitle, 64},  {c.global.clearFlashMsg, 128}, {c.global.closeMsg, 64},
        {c.global.serverindexheader, 255}, {c.global.version, 64},      {c.links[0].url, 256},
        {c.menus[0].title, 32}, {c.gameButtons[0].title, 32}, {c.gameButtons[0].url, 256}, {c.gameButtons[0].tips, 32},
    };
    for (const Field& f : fields) EXPECT_EQ(f.text.size(), f.width - 1);
    EXPECT_EQ(std::string(c.global.urlplatform).size(), 254u);
    EXPECT_EQ(std::string(c.global.sign).size(), 254u);
    EXPECT_EQ(c.gameButtons[0].title, std::u16string(31, u'b'));
}

// A field holds what its bytes held on a Chinese system: a Chinese character
// counts two, whatever the document's encoding, and none is cut in half.
TEST(ParseSettings, CutsChineseTextsBetweenCharactersAsAChineseSystemCounted) {
    std::string gbk, utf8;
    for (int i = 0; i < 40; ++i) {
        gbk += "\xB7\xFE";       // 服
        utf8 += "\xE6\x9C\x8D";  // 服
    }
    for (const std::string& text : {gbk, utf8}) {
        const Parsed p = Parse("[global]\nlinkCount=1\ntitle=" + text + "\nclosemsg=a" + text + "\n[link1]\n");
        ASSERT_TRUE(p.ok);
        EXPECT_EQ(p.config.global.title, std::u16string(40, u'\u670D'));
        EXPECT_EQ(p.config.global.closeMsg, u"a" + std::u16string(31, u'\u670D'));  // 63 of "a" and 40 characters
    }
}

// How the document's texts are read: UTF-8 when the whole document is UTF-8
// and holds more than ASCII, else in the code page it names (GBK when it
// names none or one the system cannot convert), never in the system's own.
TEST(ParseSettings, ReadsTextsAsUtf8OrInTheCodePageThePackageNames) {
    const std::u16string title = u"\u9F99\u57CE\u9738\u4E1A";  // 龙城霸业
    struct Case {
        const char* what;
        std::string document;
        std::u16string title;
        bool utf8;
        unsigned codepage;
    } cases[] = {
        {"GBK", "[global]\nlinkCount=1\ntitle=\xC1\xFA\xB3\xC7\xB0\xD4\xD2\xB5\n[link1]\n", title, false, 936},
        {"UTF-8", "[global]\nlinkCount=1\ntitle=\xE9\xBE\x99\xE5\x9F\x8E\xE9\x9C\xB8\xE4\xB8\x9A\n[link1]\n",
         title, true, 936},
        {"UTF-8 with a byte-order mark before [global]",
         "\xEF\xBB\xBF[global]\nlinkCount=1\ntitle=\xE9\xBE\x99\xE5\x9F\x8E\xE9\x9C\xB8\xE4\xB8\x9A\n[link1]\n",
         title, true, 936},
        {"a byte-order mark and ASCII alone", "\xEF\xBB\xBF[global]\nlinkCount=1\ntitle=T\n[link1]\n", u"T", true, 936},
        {"Big5 named by codepage=950",
         "[global]\ncodepage=950\nlinkCount=1\ntitle=\xC0\x73\xAB\xB0\xC5\x51\xB7\x7E\n[link1]\n",
         u"\u9F8D\u57CE\u9738\u696D", false, 950},  // 龍城霸業
        {"a byte-order mark before UTF-8 overrules codepage=950, which keeps the fonts",
         "\xEF\xBB\xBF[global]\ncodepage=950\nlinkCount=1\ntitle=\xE9\xBE\x99\xE5\x9F\x8E\xE9\x9C\xB8\xE4\xB8\x9A\n[link1]\n",
         title, true, 950},
        {"codepage=936 over GBK that is UTF-8 as well", "[global]\ncodepage=936\nlinkCount=1\ntitle=\xD0\xA1\xCB\xB5\n[link1]\n",
         u"\u5C0F\u8BF4", false, 936},  // 小说, in UTF-8 С˵
        {"a code page nobody converts reads as GBK",
         "[global]\ncodepage=12345\nlinkCount=1\ntitle=\xC1\xFA\xB3\xC7\xB0\xD4\xD2\xB5\n[link1]\n", title, false, 936},
        {"UTF-16 is no code page a document's lines can be read in",
         "[global]\ncodepage=1200\nlinkCount=1\ntitle=\xC1\xFA\xB3\xC7\xB0\xD4\xD2\xB5\n[link1]\n", title, false, 936},
        {"the system's own code page is never meant",
         "[global]\ncodepage=0\nlinkCount=1\ntitle=\xC1\xFA\xB3\xC7\xB0\xD4\xD2\xB5\n[link1]\n", title, false, 936},
        {"ASCII alone", "[global]\nlinkCount=1\ntitle=T\n[link1]\n", u"T", false, 936},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Parsed p = Parse(c.document);
        ASSERT_TRUE(p.ok);
        EXPECT_EQ(p.config.global.title, c.title);
        EXPECT_EQ(p.config.global.utf8Document, c.utf8);
        EXPECT_EQ(p.config.global.codepage, c.codepage);
    }
}

TEST(ParseSettings, ATenMegabyteDocumentIsReadWhole) {
    std::string doc = "[global]\nlinkCount=1\n";
    while (doc.size() < (10u << 20)) doc += "[pad" + std::to_string(doc.size()) + "]\nkey=" + std::string(200, 'v') + "\n";
    doc += "[link1]\nurl=http://last/\n";
    const Parsed p = Parse(doc);
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.config.links[0].url, u"http://last/");
}

TEST(ParseSettings, AbsurdCountsFinishQuickly) {
    const Parsed p = Parse("[global]\nlinkCount=2000000000\nmenuCount=2147483647\npicCount=99999999\n");
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.config.links.size(), static_cast<std::size_t>(config::kMaxSectionCount));
    EXPECT_EQ(p.config.menus.size(), static_cast<std::size_t>(config::kMaxSectionCount));
    EXPECT_EQ(p.config.gamePics.size(), static_cast<std::size_t>(config::kMaxSectionCount));
}

}  // namespace
