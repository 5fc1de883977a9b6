#pragma once
// The game window's screenshots of its page area, asked for by the player
// (the screenshot button, its key) or by the page, and the notice that
// tells where each went.
#include <windows.h>


#include "config/ConfigStore.h"
#include "game/PageScreenshotRules.h"

namespace game {

class GameFrame;
class GamePage;

class GameScreenshots {
public:
    GameScreenshots(config::ConfigStore& config, GameFrame& frame, const GamePage& page) noexcept
        : m_config(config), m_frame(frame), m_page(page) {}

    // Saves what the page shows on the screen, named after the title, and
    // tells the player in the title band. Only what the player can see is
    // taken: a hidden or minimised window has no page on the screen.
    void Take(HWND window);
    // Any frame of the page may ask, an advertisement's too, and from a
    // timer: only the game's own page as the player sees it, and not more
    // than once a second. A refusal is not told: the player asked for nothing.
    void TakeFromPage(HWND window);

private:
    config::ConfigStore& m_config;
    GameFrame& m_frame;
    const GamePage& m_page;
    PageScreenshotLimit m_pageLimit;
};

}  // namespace game
