#include "config/LauncherConfig.h"

#include <cstdio>
#include <cstring>

#include "config/SettingsDocument.h"
#include "util/TextCodec.h"

namespace config {
namespace {

constexpr int kWhite = 16777215;

class Reader {
public:
    explicit Reader(const SettingsDocument& document) : m_document(document) {}

    void Section(const char* format, int number) { std::snprintf(m_section, sizeof m_section, format, number); }
    void Section(const char* name) { std::snprintf(m_section, sizeof m_section, "%s", name); }

    int Int(const char* key, int fallback = 0) const { return m_document.GetInt(m_section, key, fallback); }
    // A text of a field `width` bytes wide.
    void Text(std::u16string& field, const char* key, std::size_t width, std::u16string_view fallback = u"") const {
        field = FitField(m_document.GetText(m_section, key, fallback), width);
    }
    template <std::size_t N>
    void Bytes(char (&field)[N], const char* key) const {
        CopyField(field, m_document.GetString(m_section, key, ""));
    }

private:
    const SettingsDocument& m_document;
    char m_section[32] = "global";
};

int Count(int value) { return value < 0 ? 0 : (value > kMaxSectionCount ? kMaxSectionCount : value); }

}  // namespace

std::u16string FitField(std::u16string_view text, std::size_t width) {
    return util::CutToField(text, width == 0 ? 0 : width - 1);
}

void CopyField(char* field, std::size_t width, const char* text) noexcept {
    if (width == 0) return;
    std::size_t length = 0;
    while (length + 1 < width && text[length] != '\0') ++length;
    std::memcpy(field, text, length);
    std::memset(field + length, 0, width - length);
}

bool ParseSettings(const SettingsDocument& document, LauncherConfig& config) {
    Reader r(document);
    GlobalSettings& g = config.global;
    g.codepage = document.Reading().codePage;
    g.utf8Document = document.Reading().utf8;

    r.Section("global");
    r.Text(config.gameHeader, "gameheader", 64);
    config.links.clear();

    const int linkCount = r.Int("linkCount");
    g.left = r.Int("left");
    g.right = r.Int("right");
    g.top = r.Int("top");
    g.bottom = r.Int("bottom");
    g.topLeftImage = r.Int("topLeftImage");
    g.topRightImage = r.Int("topRightImage");
    g.bottomLeftImage = r.Int("bottomLeftImage");
    g.bottomRight = r.Int("bottomRight");
    g.topImage = r.Int("topImage");
    g.leftImage = r.Int("leftImage");
    g.htmlHeadHeight = r.Int("htmlHeadHeight");
    g.minGameWidth = r.Int("minGameWidth", 800);
    g.minGameHeight = r.Int("minGameHeight", 600);

    r.Bytes(g.urlplatform, "urlplatform");
    r.Bytes(g.platform, "platform");
    r.Bytes(g.gkey, "gkey");
    r.Bytes(g.skey, "skey");
    r.Bytes(g.sign, "sign");
    r.Text(g.maxheader, "maxheader", 255);
    r.Text(g.serverindexheader, "serverindexheader", 255);

    config.edgeImages.clear();
    for (int i = 1; i <= 8; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "edgeImage%d", i);
        config.edgeImages.push_back(r.Int(key, 9));
    }

    g.titleColor = r.Int("titleColor", kWhite);
    g.loginCenterColor = r.Int("loginCenterColor", kWhite);
    g.titleBandColor = r.Int("titleBandColor", kDefaultTitleBandColor);
    r.Text(g.title, "title", 128);
    r.Text(g.firstUrl, "firstUrl", 128);
    r.Text(g.notityTitle, "notityTitle", 64);
    r.Text(g.notifyCloseTitle, "notifyCloseTitle", 64);
    r.Text(g.clearFlashTitle, "clearFlashTitle", 64);
    r.Text(g.clearFlashMsg, "clearFlashMsg", 128);
    r.Text(g.closeMsg, "closeMsg", 64);
    r.Text(g.qqOAuthHost, "qqOAuthHost", 64, u"graph.qq.com");
    r.Text(g.qqLoginHost, "qqLoginHost", 64, u"xui.ptlogin2.qq.com");
    r.Text(g.versionUrl, "versionUrl", 128);
    r.Text(g.exeUrl, "exeUrl", 128);
    r.Text(g.updateKey, "updateKey", 128);
    r.Text(g.server, "server", 64);
    r.Text(g.version, "version", 64);
    r.Text(g.crashUrl, "crashUrl", 256);
    g.port = r.Int("port", 80);
    const int menuCount = r.Int("menuCount");
    g.logx = r.Int("logx");
    g.logy = r.Int("logy");
    g.titlex = r.Int("titlex");
    g.titley = r.Int("titley");
    g.titleWidth = r.Int("titleWidth");
    g.titleHeight = r.Int("titleHeight");

    if (linkCount < 1) return false;

    for (int i = 1, n = Count(linkCount); i <= n; ++i) {
        r.Section("link%d", i);
        LinkEntry link;
        r.Text(link.url, "url", 256, u"_blank");
        link.x = r.Int("x");
        link.y = r.Int("y");
        link.width = r.Int("width");
        link.height = r.Int("height");
        link.type = r.Int("type");
        config.links.push_back(link);
    }

    config.menus.clear();
    for (int i = 1, n = Count(menuCount); i <= n; ++i) {
        r.Section("menu%d", i);
        MenuEntry menu;
        r.Text(menu.title, "title", 32);
        menu.type = r.Int("type");
        menu.shortCut = r.Int("shortCut");
        config.menus.push_back(menu);
    }

    config.gamePics.clear();
    r.Section("global");
    const int picCount = r.Int("picCount");
    for (int i = 1, n = Count(picCount); i <= n; ++i) {
        r.Section("gamePic%d", i);
        GamePicEntry pic;
        pic.x = r.Int("x");
        pic.y = r.Int("y");
        pic.width = r.Int("width");
        pic.height = r.Int("height");
        pic.interval = r.Int("interval");
        pic.count = r.Int("count");
        config.gamePics.push_back(pic);
    }

    config.gameButtons.clear();
    r.Section("global");
    const int gameButtonCount = r.Int("gameButtonCount");
    for (int i = 1, n = Count(gameButtonCount); i <= n; ++i) {
        r.Section("gamebutton%d", i);
        GameButtonEntry button;
        button.x = r.Int("x");
        button.y = r.Int("y");
        button.type = r.Int("type");
        button.image = r.Int("image");
        button.shortCut = r.Int("shortCut");
        r.Text(button.title, "title", 32);
        r.Text(button.url, "url", 256);
        r.Text(button.tips, "tips", 32);
        button.color = r.Int("color", kWhite);
        const bool named = button.image >= 1 && static_cast<std::size_t>(button.image) <= config.gamePics.size();
        button.width = named ? config.gamePics[button.image - 1].width : 0;
        button.height = named ? config.gamePics[button.image - 1].height : 0;
        button.muteImage = r.Int("muteImage", button.image);
        config.gameButtons.push_back(button);
    }
    return true;
}

}  // namespace config
