#include "launcher/LauncherRules.h"

#include "util/Saturate.h"

namespace launcher {
namespace {

constexpr unsigned kReturn = 0x0D;
constexpr unsigned kEscape = 0x1B;
constexpr unsigned kF1 = 0x70;
constexpr unsigned kF12 = 0x7B;

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

}  // namespace

bool IsGamePage(const std::string& url, const std::string& gameHeader, const QqLoginHosts& hosts) {
    if (url.size() > kMaxGameUrlLength) return false;
    return url.find(gameHeader) != std::string::npos && !Contains(url, (hosts.oauth + "/oauth/login_jump").c_str()) &&
           !Contains(url, (hosts.login + "/cgi-bin/xlogin").c_str());
}

bool RevealsPage(const std::string& url) { return !Contains(url, "about:blank") && !Contains(url, "javacript"); }

std::string CaptionFromModulePath(const std::string& path) {
    const std::string::size_type slash = path.rfind('\\');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string::size_type dot = name.rfind('.');
    if (dot != std::string::npos) name.resize(dot);
    return name;
}

KeyVerdict FrameKeyVerdict(unsigned vk, bool ctrlDown, bool shiftDown) noexcept {
    if (vk == kReturn || vk == kEscape) return KeyVerdict::Skip;
    if (vk >= kF1 && vk <= kF12) return KeyVerdict::Discard;
    if (ctrlDown || shiftDown) return KeyVerdict::Discard;
    return KeyVerdict::Pass;
}

KeyVerdict PageKeyVerdict(unsigned vk) noexcept {
    return vk == kReturn || vk == kEscape ? KeyVerdict::Skip : KeyVerdict::Pass;
}

LinkKind KindOfLink(int type) noexcept {
    if (type >= 1 && type <= 3) return LinkKind::Button;
    return type == 4 ? LinkKind::Page : LinkKind::Nothing;
}

std::string LinkPictureName(int number, char state) {
    return "config/" + std::to_string(number) + "_" + state + ".png";
}

skin::Box LinkButtonBox(int x, int y, int pictureWidth, int pictureHeight) noexcept {
    return LinkPageBox(x, y, pictureWidth, pictureHeight);
}

skin::Box LinkPageBox(int x, int y, int width, int height) noexcept {
    return {x, y, util::Saturate(static_cast<long long>(x) + width), util::Saturate(static_cast<long long>(y) + height)};
}

}  // namespace launcher
