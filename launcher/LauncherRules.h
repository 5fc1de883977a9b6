#pragma once
// The launcher's decisions about addresses and keys, as plain functions.
#include <cstddef>
#include <string>

#include "skin/FrameLayout.h"

namespace launcher {

// The QQ login pages pass through addresses that carry the game header too;
// they belong to the login, not to the game. Their hosts are settings
// (qqOAuthHost, qqLoginHost); the paths are fixed.
struct QqLoginHosts {
    std::u16string oauth = u"graph.qq.com";
    std::u16string login = u"xui.ptlogin2.qq.com";
};

// The longest game address the game window holds (util::FieldLength); a
// longer one would open cut at a wrong address, so it is not taken.
constexpr std::size_t kMaxGameUrlLength = 255;

// A navigation to this address is the chosen game page (case-sensitive tests).
bool IsGamePage(const std::u16string& url, const std::u16string& gameHeader,
                const QqLoginHosts& hosts = QqLoginHosts());

// A completed document with this address shows the launcher page. The
// misspelt "javacript" is what the launcher has always matched; configured
// pages rely on it.
bool RevealsPage(const std::u16string& url);

// The caption of the close confirmation: the program's file name without
// folder and extension. A name without a "." is taken whole.
std::u16string CaptionFromModulePath(const std::u16string& path);

// What the launcher does with a key-down before the dialog manager sees it.
enum class KeyVerdict {
    Skip,     // not processed at all: Enter and Escape neither close nor press
    Discard,  // taken and dropped
    Pass,     // on to the dialog's own processing
};
// The frame's filter: Enter and Escape skipped, F1 to F12 and any key with
// Ctrl or Shift held discarded.
KeyVerdict FrameKeyVerdict(unsigned virtualKey, bool ctrlDown, bool shiftDown) noexcept;
// The page dialog's filter: only Enter and Escape are skipped.
KeyVerdict PageKeyVerdict(unsigned virtualKey) noexcept;

// What a [linkN] entry makes in the page dialog.
enum class LinkKind { Button, Page, Nothing };
LinkKind KindOfLink(int type) noexcept;

// The picture of launcher button N in one state: 'n' resting, 'd' pressed, 'o' hover.
std::string LinkPictureName(int number, char state);

// Where a link's control sits in the page dialog, which lies exactly over the
// launcher picture: a button takes its resting picture's size, a page its own.
skin::Box LinkButtonBox(int x, int y, int pictureWidth, int pictureHeight) noexcept;
skin::Box LinkPageBox(int x, int y, int width, int height) noexcept;

}  // namespace launcher
