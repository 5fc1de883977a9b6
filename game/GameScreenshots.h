#pragma once
// The game window's screenshots of its page area, asked for by the player
// (the screenshot button, its key) or by the page, and the notice that
// tells where each went.
#include <windows.h>

#include <optional>
#include <string>

#include "game/PageScreenshotRules.h"

namespace game {

class GameScreenshots {
public:
    // Saves what `page` shows on the screen, named after `title`; the notice
    // for the player. Only what the player can see is taken: a hidden or
    // minimised window has no page on the screen, and gives no notice.
    static std::optional<std::wstring> Take(HWND window, HWND page, const std::u16string& title);

    // Any frame of the page may ask, an advertisement's too, and from a
    // timer: only the game's own page as the player sees it, and not more
    // than once a second. A refusal is not told: the player asked for nothing.
    bool AllowFromPage(HWND window, HWND page) noexcept;

private:
    PageScreenshotLimit m_pageLimit;
};

}  // namespace game
