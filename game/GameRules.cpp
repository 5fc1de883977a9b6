#include "game/GameRules.h"

#include "util/TextCodec.h"

namespace game {
namespace {

constexpr char16_t kServerSuffix[] = u"\u670D";  // 服
constexpr char16_t kLocalNetwork[] = u"192.168.1";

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

std::optional<std::u16string> ServerIndex(const std::u16string& url, const std::u16string& header) {
    if (header.empty()) return std::nullopt;
    const std::u16string::size_type start = url.find(header);
    if (start == std::u16string::npos) return std::nullopt;
    const std::u16string::size_type amp = url.find(u'&', start);
    if (amp == std::u16string::npos) return std::nullopt;
    const std::u16string::size_type from = start + header.size();
    // A header that itself contains the "&" ends before its own end.
    if (amp < from) return std::u16string();
    return url.substr(from, amp - from);
}

std::u16string TitleWithServerIndex(const std::u16string& title, const std::u16string& index) {
    const std::u16string suffix = index + kServerSuffix;
    if (title.size() >= suffix.size() && title.compare(title.size() - suffix.size(), suffix.size(), suffix) == 0) {
        return title;
    }
    return util::CutToField(title + suffix, kMaxTitleLength);
}

std::u16string TitleWithLateServerName(const std::u16string& current, const std::u16string& configuredTitle,
                                       const std::u16string& titleWithServerName) {
    if (current.compare(0, configuredTitle.size(), configuredTitle) != 0) return current;
    return util::CutToField(titleWithServerName + current.substr(configuredTitle.size()), kMaxTitleLength);
}

std::u16string TitleWithPageText(const std::u16string& title, const std::u16string& text) {
    return util::CutToField(title + u"-" + text, kMaxTitleLength);
}

ScriptTarget ChooseScriptTarget(const std::u16string& url, const std::u16string& maxheader) {
    if (url.find(maxheader) != std::u16string::npos) return ScriptTarget::GameDocument;
    if (url.find(kLocalNetwork) != std::u16string::npos) return ScriptTarget::LocalNetworkPage;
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

bool IsWebAddress(const std::u16string& text) {
    auto startsWith = [&](const char* scheme) {
        const std::size_t n = std::char_traits<char>::length(scheme);
        if (text.size() <= n) return false;
        for (std::size_t i = 0; i < n; ++i) {
            const char16_t c = text[i] >= u'A' && text[i] <= u'Z' ? static_cast<char16_t>(text[i] - u'A' + u'a') : text[i];
            if (c != static_cast<char16_t>(scheme[i])) return false;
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
