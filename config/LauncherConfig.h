#pragma once
// Every setting of config/cg.txt, read once at start-up. Field names are the
// document's key names; texts are fixed-width fields in the system code page.
#include <cstddef>
#include <vector>

namespace config {

class SettingsDocument;

struct LinkEntry {
    char url[256];
    int x, y, width, height, type;
};

struct GamePicEntry {
    int x, y, width, height, interval, count;
};

struct GameButtonEntry {
    int x, y, type, image, color, shortCut;
    char title[32];
    char url[256];
    char tips[32];
    int width, height;  // from the gamePic entry numbered `image`
    int muteImage;      // the sound button's pictures while the sound is off; `image` when not given
};

struct MenuEntry {
    char title[32];
    int type, shortCut;
};

struct GlobalSettings {
    int top, left, right, bottom, topLeftImage, topRightImage, bottomLeftImage, bottomRight, topImage,
        leftImage;
    int logx, logy, titlex, titley, titleWidth, titleHeight, htmlHeadHeight;
    char title[128];
    char firstUrl[128];
    char notityTitle[64];
    char notifyCloseTitle[64];
    char clearFlashTitle[64];
    char clearFlashMsg[128];
    char versionUrl[128];
    char exeUrl[128];
    int port;
    char server[64];
    char version[64];
    char closeMsg[64];
    // Hosts of the QQ login pages that the launcher lets through although
    // their addresses carry the game header.
    char qqOAuthHost[64];
    char qqLoginHost[64];
    int titleColor, loginCenterColor;
    int minGameWidth, minGameHeight;
    char urlplatform[255], platform[255], gkey[255], skey[255], sign[255], maxheader[255],
        serverindexheader[255];
};

struct LauncherConfig {
    char gameHeader[64];
    std::vector<LinkEntry> links;
    std::vector<GamePicEntry> gamePics;
    std::vector<GameButtonEntry> gameButtons;
    GlobalSettings global;
    std::vector<MenuEntry> menus;
    std::vector<int> edgeImages;
};

// Section names are built for counts up to this; larger counts are read as it.
constexpr int kMaxSectionCount = 99999;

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
