#include "tools/cgpack/SettingsDump.h"

#include "util/TextCodec.h"

namespace cgpack {
namespace {

class Writer {
public:
    explicit Writer(const config::DocumentReading& reading) : m_reading(reading) {}

    void Comment(const std::string& text) { m_out += "; " + text + "\n"; }
    void Section(const std::string& name) { m_out += (m_out.empty() ? "[" : "\n[") + name + "]\n"; }
    void Int(const char* key, long long value) { m_out += std::string(key) + "=" + std::to_string(value) + "\n"; }
    void Text(const char* key, const std::u16string& value) {
        m_out += std::string(key) + "=" + util::Utf16ToUtf8(value) + "\n";
    }
    // The lookups' keys are held as the document's bytes.
    void Text(const char* key, const char* bytes) { Text(key, config::DecodeDocumentText(m_reading, bytes)); }
    std::string Take() { return std::move(m_out); }

private:
    const config::DocumentReading& m_reading;
    std::string m_out;
};

const char* CodePageName(unsigned codePage) {
    switch (codePage) {
        case 936: return "GBK, Simplified Chinese";
        case 950: return "Big5, Traditional Chinese";
        case 932: return "Shift-JIS, Japanese";
        case 949: return "Korean";
        case 1258: return "Vietnamese";
        case 1252: return "Western European";
        case 54936: return "GB18030";
        default: return nullptr;
    }
}

}  // namespace

std::string DescribeReading(const config::DocumentReading& reading) {
    if (reading.utf8) return reading.byteOrderMark ? "UTF-8 (its byte-order mark skipped)" : "UTF-8";
    const char* name = CodePageName(reading.codePage);
    return "code page " + std::to_string(reading.codePage) + (name != nullptr ? std::string(" (") + name + ")" : "");
}

std::string DumpSettings(const config::LauncherConfig& settings, const config::DocumentReading& reading) {
    Writer w(reading);
    const config::GlobalSettings& g = settings.global;
    w.Comment("texts read as " + DescribeReading(reading));
    w.Section("global");
    w.Text("gameheader", settings.gameHeader);
    w.Int("linkCount", static_cast<long long>(settings.links.size()));
    w.Int("left", g.left);
    w.Int("right", g.right);
    w.Int("top", g.top);
    w.Int("bottom", g.bottom);
    w.Int("topLeftImage", g.topLeftImage);
    w.Int("topRightImage", g.topRightImage);
    w.Int("bottomLeftImage", g.bottomLeftImage);
    w.Int("bottomRight", g.bottomRight);
    w.Int("topImage", g.topImage);
    w.Int("leftImage", g.leftImage);
    w.Int("htmlHeadHeight", g.htmlHeadHeight);
    w.Int("minGameWidth", g.minGameWidth);
    w.Int("minGameHeight", g.minGameHeight);
    w.Text("urlplatform", g.urlplatform);
    w.Text("platform", g.platform);
    w.Text("gkey", g.gkey);
    w.Text("skey", g.skey);
    w.Text("sign", g.sign);
    w.Text("maxheader", g.maxheader);
    w.Text("serverindexheader", g.serverindexheader);
    for (std::size_t i = 0; i < settings.edgeImages.size(); ++i) {
        w.Int(("edgeImage" + std::to_string(i + 1)).c_str(), settings.edgeImages[i]);
    }
    w.Int("titleColor", g.titleColor);
    w.Int("loginCenterColor", g.loginCenterColor);
    w.Int("titleBandColor", g.titleBandColor);
    w.Text("title", g.title);
    w.Text("firstUrl", g.firstUrl);
    w.Text("notityTitle", g.notityTitle);
    w.Text("notifyCloseTitle", g.notifyCloseTitle);
    w.Text("clearFlashTitle", g.clearFlashTitle);
    w.Text("clearFlashMsg", g.clearFlashMsg);
    w.Text("closeMsg", g.closeMsg);
    w.Text("qqOAuthHost", g.qqOAuthHost);
    w.Text("qqLoginHost", g.qqLoginHost);
    w.Text("versionUrl", g.versionUrl);
    w.Text("exeUrl", g.exeUrl);
    w.Text("updateKey", g.updateKey);
    w.Text("crashUrl", g.crashUrl);
    w.Text("server", g.server);
    w.Text("version", g.version);
    w.Int("port", g.port);
    w.Int("menuCount", static_cast<long long>(settings.menus.size()));
    w.Int("logx", g.logx);
    w.Int("logy", g.logy);
    w.Int("titlex", g.titlex);
    w.Int("titley", g.titley);
    w.Int("titleWidth", g.titleWidth);
    w.Int("titleHeight", g.titleHeight);
    // A UTF-8 document's texts are read as UTF-8 whatever codepage= says;
    // the code page then only chooses the fonts' language.
    if (g.utf8Document) {
        w.Comment("codepage=" + std::to_string(g.codepage) +
                  ": the texts are read as UTF-8; this only chooses the fonts' language");
    } else {
        w.Int("codepage", g.codepage);
    }
    w.Int("picCount", static_cast<long long>(settings.gamePics.size()));
    w.Int("gameButtonCount", static_cast<long long>(settings.gameButtons.size()));

    for (std::size_t i = 0; i < settings.links.size(); ++i) {
        const config::LinkEntry& link = settings.links[i];
        w.Section("link" + std::to_string(i + 1));
        w.Text("url", link.url);
        w.Int("x", link.x);
        w.Int("y", link.y);
        w.Int("width", link.width);
        w.Int("height", link.height);
        w.Int("type", link.type);
    }
    for (std::size_t i = 0; i < settings.menus.size(); ++i) {
        const config::MenuEntry& menu = settings.menus[i];
        w.Section("menu" + std::to_string(i + 1));
        w.Text("title", menu.title);
        w.Int("type", menu.type);
        w.Int("shortCut", menu.shortCut);
    }
    for (std::size_t i = 0; i < settings.gamePics.size(); ++i) {
        const config::GamePicEntry& pic = settings.gamePics[i];
        w.Section("gamePic" + std::to_string(i + 1));
        w.Int("x", pic.x);
        w.Int("y", pic.y);
        w.Int("width", pic.width);
        w.Int("height", pic.height);
        w.Int("interval", pic.interval);
        w.Int("count", pic.count);
    }
    for (std::size_t i = 0; i < settings.gameButtons.size(); ++i) {
        const config::GameButtonEntry& button = settings.gameButtons[i];
        w.Section("gamebutton" + std::to_string(i + 1));
        w.Int("x", button.x);
        w.Int("y", button.y);
        w.Int("type", button.type);
        w.Int("image", button.image);
        w.Int("muteImage", button.muteImage);
        w.Int("shortCut", button.shortCut);
        w.Text("title", button.title);
        w.Text("url", button.url);
        w.Text("tips", button.tips);
        w.Int("color", button.color);
        // Not read from the document: the size of the picture named by image.
        w.Int("; width", button.width);
        w.Int("; height", button.height);
    }
    return w.Take();
}

}  // namespace cgpack
