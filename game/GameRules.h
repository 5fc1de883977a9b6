#pragma once
// The game window's rules that need no window: which action a function key
// runs, how titles grow, where a right click lands on the page and which
// completed document receives the client's script calls.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "config/LauncherConfig.h"

namespace game {

enum class KeyAction {
    None,
    CloseButton,  // the close button's own action: the chat window goes first, then the question
    HideToTray,
    ToggleFullScreen,
    Minimise,
    Maximise,
    Restore,
    ConfirmClearCache,
    ConfirmClose,
    ToggleSound,
    Screenshot,
};

// Slot n (1 to 12) holds the action of Fn; slot 0 is unused. Buttons bind
// first, then menus, and the last binding of a key wins.
std::array<KeyAction, 13> BindKeys(const std::vector<config::GameButtonEntry>& buttons,
                                   const std::vector<config::MenuEntry>& menus);

// Longest title the window keeps, as util::FieldLength counts it.
constexpr std::size_t kMaxTitleLength = 255;

// The server index of a completed document's address: the text between
// `header` and the next "&". None when the header is empty or either is missing.
std::optional<std::u16string> ServerIndex(const std::u16string& url, const std::u16string& header);

// The title with the server index and "服" appended. A title that already
// ends with them (the page was reloaded) is kept as it is.
std::u16string TitleWithServerIndex(const std::u16string& title, const std::u16string& index);

// The title once a server name arrives after the window is up: as if it had
// come at start-up, the configured title extended by the name, then what was
// added after the configured title meanwhile (the server index and "服").
std::u16string TitleWithLateServerName(const std::u16string& current, const std::u16string& configuredTitle,
                                       const std::u16string& titleWithServerName);

// The title a page sets: "title-text", cut to the title's length.
std::u16string TitleWithPageText(const std::u16string& title, const std::u16string& text);

enum class ScriptTarget { None, GameDocument, LocalNetworkPage };
// Which document a completed address makes the target of the client's page calls.
ScriptTarget ChooseScriptTarget(const std::u16string& url, const std::u16string& maxheader);

struct PagePoint {
    int x, y;
};
// A screen point as the page sees it: relative to the page's top-left
// corner inside the frame. None over the top band.
std::optional<PagePoint> MapToPage(int screenX, int screenY, int normalLeft, int normalTop, int topBandHeight,
                                   int leftEdgeWidth, bool maximised, bool fullScreen) noexcept;

// A link a page may give a button: an http or https address (scheme in any
// letter case, nothing before it). Anything else could have the shell run a
// program or open a file share.
bool IsWebAddress(const std::u16string& text);

// The argument text of "clientCallJs": kind, x, y and the Shift flag.
std::string MouseCallText(int kind, PagePoint point, bool shift);

}  // namespace game
