#pragma once
// Which of the display's monitors a window is on, over plain rectangles in
// the virtual screen's pixels: the monitor it overlaps most (the first
// listed of equals), or, overlapping none, the nearest. Each monitor keeps
// its own work area (the screen less its task bars) and may have a scale of
// its own; a per-monitor aware program sees every rectangle in real pixels.
#include <cstddef>
#include <vector>

namespace framework {

struct ScreenBox {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const ScreenBox& o) const noexcept {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};

struct MonitorArea {
    ScreenBox monitor;
    ScreenBox work;
};

// The index of `window`'s monitor in `monitors`; 0 for an empty list.
std::size_t MonitorOfWindow(const ScreenBox& window, const std::vector<MonitorArea>& monitors) noexcept;

}  // namespace framework
