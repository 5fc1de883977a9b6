#include "tools/cgpack/SettingsSchema.h"

#include <algorithm>

#include "config/LauncherConfig.h"
#include "tools/cgpack/IniIndex.h"

namespace cgpack {
namespace {

constexpr int kWhite = 16777215;

KeySpec Int(const char* name, int fallback = 0) { return {name, ValueKind::Integer, fallback, 0}; }
KeySpec Colour(const char* name, int fallback = kWhite) { return {name, ValueKind::Colour, fallback, 0}; }
KeySpec Count(const char* name) { return {name, ValueKind::Count, 0, 0}; }
KeySpec Text(const char* name, int width) { return {name, ValueKind::Text, 0, width}; }
KeySpec Bytes(const char* name, int width) { return {name, ValueKind::Bytes, 0, width}; }
KeySpec Address(const char* name, int width) { return {name, ValueKind::Address, 0, width}; }

std::vector<KeySpec> GlobalKeys() {
    std::vector<KeySpec> keys = {
        Text("gameheader", 64), Count("linkCount"), Int("left"), Int("right"), Int("top"), Int("bottom"),
        Int("topLeftImage"), Int("topRightImage"), Int("bottomLeftImage"), Int("bottomRight"), Int("topImage"),
        Int("leftImage"), Int("htmlHeadHeight"), Int("minGameWidth", 800), Int("minGameHeight", 600),
        Bytes("urlplatform", 255), Bytes("platform", 255), Bytes("gkey", 255), Bytes("skey", 255), Bytes("sign", 255),
        Text("maxheader", 255), Text("serverindexheader", 255),
        Int("edgeImage1", 9), Int("edgeImage2", 9), Int("edgeImage3", 9), Int("edgeImage4", 9),
        Int("edgeImage5", 9), Int("edgeImage6", 9), Int("edgeImage7", 9), Int("edgeImage8", 9),
        Colour("titleColor"), Colour("loginCenterColor"), Colour("titleBandColor", config::kDefaultTitleBandColor), Text("title", 128), Text("firstUrl", 128),
        Text("notityTitle", 64), Text("notifyCloseTitle", 64), Text("clearFlashTitle", 64),
        Text("clearFlashMsg", 128), Text("closeMsg", 64), Text("qqOAuthHost", 64), Text("qqLoginHost", 64), Text("versionUrl", 128), Text("exeUrl", 128), Text("updateKey", 128),
        Text("server", 64), Text("version", 64), Int("port", 80), Count("menuCount"), Int("logx"), Int("logy"),
        Int("titlex"), Int("titley"), Int("titleWidth"), Int("titleHeight"), Count("picCount"),
        Count("gameButtonCount"), Int("codepage"), Address("crashUrl", 256),
    };
    return keys;
}

}  // namespace

const std::vector<KeySpec>& KeysOf(SectionKind kind) {
    static const std::vector<KeySpec> global = GlobalKeys();
    static const std::vector<KeySpec> link = {Text("url", 256), Int("x"), Int("y"), Int("width"), Int("height"),
                                              Int("type")};
    static const std::vector<KeySpec> menu = {Text("title", 32), Int("type"), Int("shortCut")};
    static const std::vector<KeySpec> pic = {Int("x"), Int("y"), Int("width"), Int("height"), Int("interval"),
                                             Int("count")};
    static const std::vector<KeySpec> button = {Int("x"), Int("y"), Int("type"), Int("image"), Int("muteImage"), Int("shortCut"),
                                                Text("title", 32), Text("url", 256), Text("tips", 32),
                                                Colour("color")};
    switch (kind) {
        case SectionKind::Global: return global;
        case SectionKind::Link: return link;
        case SectionKind::Menu: return menu;
        case SectionKind::GamePic: return pic;
        case SectionKind::GameButton: return button;
    }
    return global;
}

const KeySpec* FindKey(SectionKind kind, std::string_view name) {
    for (const KeySpec& spec : KeysOf(kind)) {
        if (SameName(spec.name, name)) return &spec;
    }
    return nullptr;
}

const char* SectionPrefix(SectionKind kind) {
    switch (kind) {
        case SectionKind::Global: return "global";
        case SectionKind::Link: return "link";
        case SectionKind::Menu: return "menu";
        case SectionKind::GamePic: return "gamePic";
        case SectionKind::GameButton: return "gamebutton";
    }
    return "";
}

const char* CountKey(SectionKind kind) {
    switch (kind) {
        case SectionKind::Link: return "linkCount";
        case SectionKind::Menu: return "menuCount";
        case SectionKind::GamePic: return "picCount";
        case SectionKind::GameButton: return "gameButtonCount";
        case SectionKind::Global: break;
    }
    return "";
}

std::optional<SectionName> ParseSectionName(std::string_view name) {
    if (SameName(name, "global")) return SectionName{SectionKind::Global, 0};
    for (SectionKind kind : {SectionKind::Link, SectionKind::Menu, SectionKind::GamePic, SectionKind::GameButton}) {
        const std::string_view prefix = SectionPrefix(kind);
        if (name.size() <= prefix.size() || !SameName(name.substr(0, prefix.size()), prefix)) continue;
        const std::string_view digits = name.substr(prefix.size());
        if (digits.size() > 9 || digits.front() == '0') continue;
        if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
        return SectionName{kind, std::stoi(std::string(digits))};
    }
    return std::nullopt;
}

int NameDistance(std::string_view a, std::string_view b) {
    const std::string x = LowerAscii(a), y = LowerAscii(b);
    std::vector<int> row(y.size() + 1);
    for (std::size_t j = 0; j <= y.size(); ++j) row[j] = static_cast<int>(j);
    for (std::size_t i = 1; i <= x.size(); ++i) {
        int diagonal = row[0];
        row[0] = static_cast<int>(i);
        for (std::size_t j = 1; j <= y.size(); ++j) {
            const int above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (x[i - 1] == y[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[y.size()];
}

}  // namespace cgpack
