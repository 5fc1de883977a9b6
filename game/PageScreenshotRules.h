#pragma once
// Screenshots the page asks for (action 8 through window.external, which
// every frame of the page reaches, third-party ones included): a page must
// neither fill the player's disk nor save another program's window that
// lies over the game. The player's own button and key are not limited.
#include <cstdint>
#include <optional>
#include <vector>

#include "game/GameLayout.h"

namespace game {

// At most one page screenshot a second.
constexpr std::uint64_t kPageScreenshotIntervalMs = 1000;

class PageScreenshotLimit {
public:
    // Whether a page screenshot may be taken at `nowMs` (a clock in
    // milliseconds that only goes forward); one allowed counts as taken.
    bool Allow(std::uint64_t nowMs) noexcept {
        if (m_last && nowMs - *m_last < kPageScreenshotIntervalMs) return false;
        m_last = nowMs;
        return true;
    }

private:
    std::optional<std::uint64_t> m_last;
};

// Whether any of `above` (the visible windows above the game window, in
// screen coordinates) lies over some of `area`.
bool AreaCovered(const Rect& area, const std::vector<Rect>& above) noexcept;

}  // namespace game
