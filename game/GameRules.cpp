#include "game/GameRules.h"

namespace game {
namespace {

constexpr char kServerSuffix[] = "\xb7\xfe";  // 服 in the Chinese code page
constexpr char kLocalNetwork[] = "192.168.1";

void BindPass(std::array<KeyAction, 13>& slots, int type, KeyAction action,
              const std::vector<config::GameButtonEntry>& buttons) {
    for (const auto& b : buttons) {
        if (b.type == type && b.shortCut >= 1 && b.shortCut <= 12) slots[b.shortCut] = action;
    }
}

void BindPass(std::array<KeyAction, 13>& slots, int type, KeyAction action,
              const std::vector<config::MenuEntry>& menus) {
    for (const auto& m : menus) {
        if (m.type == type && m.shortCut >= 1 && m.shortCut <= 12) slots[m.shortCut] = action;
    }
}

}  // namespace

std::array<KeyAction, 13> BindKeys(const std::vector<config::GameButtonEntry>& buttons,
                                   const std::vector<config::MenuEntry>& menus) {
    std::array<KeyAction, 13> slots;
    slots.fill(KeyAction::None);
    BindPass(slots, 5, KeyAction::CloseButton, buttons);
    BindPass(slots, 8, KeyAction::HideToTray, buttons);
    BindPass(slots, 11, KeyAction::ToggleFullScreen, buttons);
    BindPass(slots, 7, KeyAction::Minimise, buttons);
    BindPass(slots, 6, KeyAction::Maximise, buttons);
    BindPass(slots, 10, KeyAction::Restore, buttons);
    BindPass(slots, 2, KeyAction::ConfirmClearCache, menus);
    BindPass(slots, 1, KeyAction::ConfirmClose, menus);
    BindPass(slots, 3, KeyAction::ToggleFullScreen, menus);
    BindPass(slots, 4, KeyAction::ToggleSound, menus);
    BindPass(slots, 5, KeyAction::Screenshot, menus);
    return slots;
}

std::string CutText(const std::string& text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    std::size_t end = 0;
    while (end < text.size()) {
        const auto lead = static_cast<unsigned char>(text[end]);
        const std::size_t width = lead >= 0x81 && lead <= 0xFE && end + 1 < text.size() ? 2 : 1;
        if (end + width > maxBytes) break;
        end += width;
    }
    return text.substr(0, end);
}

std::optional<std::string> ServerIndex(const std::string& url, const std::string& header) {
    if (header.empty()) return std::nullopt;
    const std::string::size_type start = url.find(header);
    if (start == std::string::npos) return std::nullopt;
    const std::string::size_type amp = url.find('&', start);
    if (amp == std::string::npos) return std::nullopt;
    const std::string::size_type from = start + header.size();
    // A header that itself contains the "&" ends before its own end.
    if (amp < from) return std::string();
    return url.substr(from, amp - from);
}

std::string TitleWithServerIndex(const std::string& title, const std::string& index) {
    const std::string suffix = index + kServerSuffix;
    if (title.size() >= suffix.size() && title.compare(title.size() - suffix.size(), suffix.size(), suffix) == 0) {
        return title;
    }
    return CutText(title + suffix, kMaxTitleBytes);
}

std::string TitleWithLateServerName(const std::string& current, const std::string& configuredTitle,
                                    const std::string& titleWithServerName) {
    if (current.compare(0, configuredTitle.size(), configuredTitle) != 0) return current;
    return CutText(titleWithServerName + current.substr(configuredTitle.size()), kMaxTitleBytes);
}

std::string TitleWithPageText(const std::string& title, const std::string& text) {
    return CutText(title + "-" + text, kMaxTitleBytes);
}

ScriptTarget ChooseScriptTarget(const std::string& url, const std::string& maxheader) {
    if (url.find(maxheader) != std::string::npos) return ScriptTarget::GameDocument;
    if (url.find(kLocalNetwork) != std::string::npos) return ScriptTarget::LocalNetworkPage;
    return ScriptTarget::None;
}

std::optional<PagePoint> MapToPage(int x, int y, int left, int top, int topBand, int leftEdge, bool maximised,
                                   bool fullScreen) noexcept {
    PagePoint p{x, y};
    if (!fullScreen) {
        p.y = y - top - topBand;
        p.x = maximised ? x - left : x - left - leftEdge;
    }
    if (p.y < 0) return std::nullopt;
    return p;
}

bool IsWebAddress(const std::string& text) {
    auto startsWith = [&](const char* scheme) {
        const std::size_t n = std::char_traits<char>::length(scheme);
        if (text.size() <= n) return false;
        for (std::size_t i = 0; i < n; ++i) {
            const char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
            if (c != scheme[i]) return false;
        }
        return true;
    };
    return startsWith("http://") || startsWith("https://");
}

std::string MouseCallText(int kind, PagePoint point, bool shift) {
    return std::to_string(kind) + "," + std::to_string(point.x) + "," + std::to_string(point.y) + "," +
           (shift ? "1" : "0");
}

}  // namespace game
