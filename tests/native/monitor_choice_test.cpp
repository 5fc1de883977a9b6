#include <gtest/gtest.h>

#include <vector>

#include "framework/MonitorChoice.h"
#include "game/GameLayout.h"

namespace {

using framework::MonitorArea;
using framework::MonitorOfWindow;
using framework::ScreenBox;

// A 1920 x 1080 primary at 100 % with its task bar below, and a second monitor
// to its right at 200 % (3840 x 2160 real pixels) with its task bar on the left.
const std::vector<MonitorArea> kTwo = {
    {{0, 0, 1920, 1080}, {0, 0, 1920, 1040}},
    {{1920, 0, 5760, 2160}, {1980, 0, 5760, 2160}},
};
// The second to the left of the primary and above it: negative coordinates.
const std::vector<MonitorArea> kLeftAbove = {
    {{0, 0, 1920, 1080}, {0, 0, 1920, 1040}},
    {{-2560, -1440, 0, 0}, {-2560, -1400, 0, 0}},
};

TEST(MonitorChoice, TheWindowIsOnTheMonitorItOverlapsMostElseTheNearest) {
    const struct {
        const char* what;
        const std::vector<MonitorArea>& monitors;
        ScreenBox window;
        std::size_t monitor;
    } cases[] = {
        {"wholly on the primary", kTwo, {100, 100, 900, 700}, 0},
        {"wholly on the second", kTwo, {2500, 300, 3700, 1100}, 1},
        {"mostly on the second", kTwo, {1700, 100, 2700, 700}, 1},
        {"mostly on the primary", kTwo, {1000, 100, 2000, 700}, 0},
        {"half and half: the first listed", kTwo, {1420, 100, 2420, 700}, 0},
        {"maximised on the second", kTwo, {1980, 0, 5760, 2160}, 1},
        {"off every screen, right of the second", kTwo, {6000, 100, 6800, 700}, 1},
        {"off every screen, below the primary", kTwo, {100, 1200, 900, 1800}, 0},
        {"below the primary, yet nearer the taller second", kTwo, {100, 2200, 900, 2800}, 1},
        {"off every screen, beyond the corner", kTwo, {-900, -700, -100, -100}, 0},
        {"empty, inside the second", kTwo, {3000, 500, 3000, 500}, 1},
        {"above and to the left", kLeftAbove, {-2000, -1000, -800, -300}, 1},
        {"mostly on the primary, a corner above", kLeftAbove, {-100, -100, 700, 500}, 0},
        {"huge, over both", kTwo, {-2147483647, -2147483647, 2147483647, 2147483647}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(MonitorOfWindow(c.window, c.monitors), c.monitor);
    }
    EXPECT_EQ(MonitorOfWindow({0, 0, 10, 10}, {}), 0u) << "no monitor listed";
}

// Maximised and full screen on the second monitor: its own work area and
// screen, at its own scale, never the primary's.
TEST(MonitorChoice, MaximisedAndFullScreenFillTheWindowsOwnMonitor) {
    const ScreenBox window{1700, 100, 2700, 700};
    const MonitorArea& own = kTwo[MonitorOfWindow(window, kTwo)];
    EXPECT_EQ(own.work, (ScreenBox{1980, 0, 5760, 2160}));
    const game::Rect monitor{own.monitor.left, own.monitor.top, own.monitor.right, own.monitor.bottom};
    // A 3-pixel border and 20-pixel caption at 200 % end outside the monitor.
    EXPECT_EQ(game::FullScreenRect({2000, 100, 3612, 1346}, {2006, 146, 3606, 1340}, monitor),
              (game::Rect{1914, -46, 5766, 2166}));
    const game::Rect work{own.work.left, own.work.top, own.work.right, own.work.bottom};
    EXPECT_EQ(game::RestoreRect(work, 2000, 1200), (game::Rect{2870, 480, 4870, 1680}));
    EXPECT_EQ(game::ChatWindowPosition(work, 876, 826), (game::Point{3432, 667}));
}

}  // namespace
