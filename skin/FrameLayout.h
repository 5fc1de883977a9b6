#pragma once
// Placement arithmetic of the skinned windows: the translucent launcher
// frame, and where a button's state pictures lie in a package picture.

namespace skin {

struct Box {
    int left, top, right, bottom;
    bool operator==(const Box& o) const noexcept {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};

struct Offset {
    int x, y;
    bool operator==(const Offset& o) const noexcept { return x == o.x && y == o.y; }
};

// Top-left corner that centres a frame of frameWidth x frameHeight in the
// work area (halves truncated toward zero).
Offset CentredFramePosition(const Box& workArea, int frameWidth, int frameHeight) noexcept;

// A proposed window rectangle kept on the work area while it is dragged:
// past the left or top edge it is pinned to screen coordinate 0, past the
// right or bottom edge to the work area's edge. The size never changes.
Box KeepOnWorkArea(const Box& proposed, const Box& workArea) noexcept;

// A button's pictures for its states (0 resting, 1 pressed, 2 hover) lie one
// below the other, `interval` pixels apart, the resting one at `resting`.
Box StatePictureBox(const Box& resting, int interval, int state) noexcept;

}  // namespace skin
