#include "launcher/LauncherRules.h"

#include "util/Saturate.h"
#include "util/TextCodec.h"

namespace launcher {
namespace {

constexpr unsigned kReturn = 0x0D;
constexpr unsigned kEscape = 0x1B;
constexpr unsigned kF1 = 0x70;
constexpr unsigned kF12 = 0x7B;

bool Contains(const std::u16string& text, const std::u16string& part) {
    return text.find(part) != std::u16string::npos;
}

}  // namespace

bool IsGamePage(const std::u16string& url, const std::u16string& gameHeader, const QqLoginHosts& hosts) {
    if (util::FieldLength(url) > kMaxGameUrlLength) return false;
    return Contains(url, gameHeader) && !Contains(url, hosts.oauth + u"/oauth/login_jump") &&
           !Contains(url, hosts.login + u"/cgi-bin/xlogin");
}

bool RevealsPage(const std::u16string& url) { return !Contains(url, u"about:blank") && !Contains(url, u"javacript"); }

std::u16string CaptionFromModulePath(const std::u16string& path) {
    const std::u16string::size_type slash = path.rfind(u'\\');
    std::u16string name = slash == std::u16string::npos ? path : path.substr(slash + 1);
    const std::u16string::size_type dot = name.rfind(u'.');
    if (dot != std::u16string::npos) name.resize(dot);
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
