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

// Longest titles the window keeps, in bytes.
constexpr std::size_t kMaxTitleBytes = 255;

// `text` cut to at most `maxBytes` bytes without splitting a double-byte
// character of the Chinese code page.
std::string CutText(const std::string& text, std::size_t maxBytes);

// The server index of a completed document's address: the text between
// `header` and the next "&". None when the header is empty or either is missing.
std::optional<std::string> ServerIndex(const std::string& url, const std::string& header);

// The title with the server index and "服" appended. A title that already
// ends with them (the page was reloaded) is kept as it is.
std::string TitleWithServerIndex(const std::string& title, const std::string& index);

// The title once a server name arrives after the window is up: as if it had
// come at start-up, the configured title extended by the name, then what was
// added after the configured title meanwhile (the server index and "服").
std::string TitleWithLateServerName(const std::string& current, const std::string& configuredTitle,
                                    const std::string& titleWithServerName);

// The title a page sets: "title-text", cut to the title's length.
std::string TitleWithPageText(const std::string& title, const std::string& text);

enum class ScriptTarget { None, GameDocument, LocalNetworkPage };
// Which document a completed address makes the target of the client's page calls.
ScriptTarget ChooseScriptTarget(const std::string& url, const std::string& maxheader);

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
bool IsWebAddress(const std::string& text);

// The argument text of "clientCallJs": kind, x, y and the Shift flag.
std::string MouseCallText(int kind, PagePoint point, bool shift);

}  // namespace game
