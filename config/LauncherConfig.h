#pragma once
// Every setting of config/cg.txt, read once at start-up. Field names are the
// document's key names. Texts are UTF-16, each held to the width its field
// has always had (util::FieldLength counts it), cut between characters; the
// platform service's keys alone stay the document's bytes, as the service
// hashes them.
#include <cstddef>
#include <string>
#include <vector>

namespace config {

class SettingsDocument;

struct LinkEntry {
    std::u16string url;
    int x, y, width, height, type;
};

struct GamePicEntry {
    int x, y, width, height, interval, count;
};

struct GameButtonEntry {
    int x, y, type, image, color, shortCut;
    std::u16string title;
    std::u16string url;
    std::u16string tips;
    int width, height;  // from the gamePic entry numbered `image`
    int muteImage;      // the sound button's pictures while the sound is off; `image` when not given
};

struct MenuEntry {
    std::u16string title;
    int type, shortCut;
};

struct GlobalSettings {
    int top, left, right, bottom, topLeftImage, topRightImage, bottomLeftImage, bottomRight, topImage,
        leftImage;
    int logx, logy, titlex, titley, titleWidth, titleHeight, htmlHeadHeight;
    std::u16string title;
    std::u16string firstUrl;
    std::u16string notityTitle;
    std::u16string notifyCloseTitle;
    std::u16string clearFlashTitle;
    std::u16string clearFlashMsg;
    std::u16string versionUrl;
    std::u16string exeUrl;
    // The public key releases at versionUrl are signed with (base64 of the
    // uncompressed P-256 point, update::ReadUpdateKey); empty: no updates.
    std::u16string updateKey;
    int port;
    std::u16string server;
    std::u16string version;
    // Where crash reports go, with the player's yes; empty: they stay on the machine.
    std::u16string crashUrl;
    std::u16string closeMsg;
    // Hosts of the QQ login pages that the launcher lets through although
    // their addresses carry the game header.
    std::u16string qqOAuthHost;
    std::u16string qqLoginHost;
    int titleColor, loginCenterColor;
    // The game window's title band and the GM chat window's fill.
    int titleBandColor;
    int minGameWidth, minGameHeight;
    // The platform service's address and the lookups' keys: the document's
    // bytes as they are, for the service hashes what it is sent (see
    // game/AccountLookup.h). Never shown.
    char urlplatform[255], platform[255], gkey[255], skey[255], sign[255];
    std::u16string maxheader, serverindexheader;
    // The package's code page (codepage=, 936 when absent or not convertible
    // here): what its texts are read in unless the document is UTF-8, and
    // the language they are drawn in.
    unsigned codepage;
    // The document is read as UTF-8; the lookups' keys are then UTF-8 too.
    bool utf8Document;
};

struct LauncherConfig {
    std::u16string gameHeader;
    std::vector<LinkEntry> links;
    std::vector<GamePicEntry> gamePics;
    std::vector<GameButtonEntry> gameButtons;
    GlobalSettings global;
    std::vector<MenuEntry> menus;
    std::vector<int> edgeImages;
};

// Section names are built for counts up to this; larger counts are read as it.
constexpr int kMaxSectionCount = 99999;
// The title band's dark red (0x000B0752) of packages that name no titleBandColor.
constexpr int kDefaultTitleBandColor = 0x000B0752;

// `text` as a field of `width` bytes (terminator included) has always kept
// it: cut between characters to a util::FieldLength of width - 1.
std::u16string FitField(std::u16string_view text, std::size_t width);

// Copies `text` into a field of N bytes, cut to N - 1 bytes and terminated.
void CopyField(char* field, std::size_t width, const char* text) noexcept;
template <std::size_t N>
void CopyField(char (&field)[N], const char* text) noexcept {
    CopyField(field, N, text);
}

// Fills `config` from the document. False, with everything read before the
// link sections kept, when linkCount is below 1.
bool ParseSettings(const SettingsDocument& document, LauncherConfig& config);

}  // namespace config
