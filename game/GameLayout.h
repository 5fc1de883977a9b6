#pragma once
// The game window's geometry as plain arithmetic: where the window, the
// browser, the buttons and the frame pieces go in each window state, and
// what the frame answers to the mouse. The window class only applies it.
#include <vector>

namespace game {

struct Rect {
    int left, top, right, bottom;
    int Width() const noexcept { return right - left; }
    int Height() const noexcept { return bottom - top; }
    bool operator==(const Rect& o) const noexcept {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};

struct Point {
    int x, y;
    bool operator==(const Point& o) const noexcept { return x == o.x && y == o.y; }
};

// Frame pieces: 0 top-left, 1 top, 2 top-right, 3 left, 4 right,
// 5 bottom-left, 6 bottom, 7 bottom-right.
struct EdgeSizes {
    int w[8];
    int h[8];
};

enum class WindowState { Normal, Maximised, FullScreen };

// The type whose button sits at a distance from the left edge; every other
// type is placed from the right edge.
constexpr int kLeftAnchoredType = 13;

// Smallest window the player may size to: the configured minimum, never more than the work area.
Point MinimumSize(int minGameWidth, int minGameHeight, const Rect& workArea) noexcept;

// The normal-state window: the configured size centred on the work area.
Rect RestoreRect(const Rect& workArea, int minGameWidth, int minGameHeight) noexcept;

// A window rectangle whose client area covers the whole of `monitor`.
Rect FullScreenRect(const Rect& window, const Rect& clientOnScreen, const Rect& monitor) noexcept;

// The browser when it is created, inside the frame of a work-area-sized window.
Rect InitialBrowserRect(const EdgeSizes& edges, const Rect& workArea) noexcept;

// A button's top-left corner when it is created.
Point InitialButtonPosition(int entryX, int entryY, int type, const Rect& workArea) noexcept;

// A button's top-left corner in client coordinates for a window `windowWidth` wide.
Point ButtonPosition(int entryX, int entryY, int type, int windowWidth, bool maximised,
                     const EdgeSizes& edges) noexcept;

// The rectangle the title is drawn in, from the titlex, titley, titleWidth and
// titleHeight settings.
Rect TitleRect(int titlex, int titley, int titleWidth, int titleHeight) noexcept;

// A button's three state pictures in style.png (skin::StatePictureBox, in
// the game's rectangles): resting (0), pressed (1) and hover (2).
Rect ButtonStatePicture(const Rect& resting, int interval, int state) noexcept;

// The check box beside a type-18 button at `button`.
Rect CheckBoxRect(Point button) noexcept;

// The browser in client coordinates outside full screen.
Rect BrowserRect(int windowWidth, int windowHeight, bool maximised, const EdgeSizes& edges) noexcept;

struct FramePiece {
    int piece;
    Rect target;
};
// The pieces to paint, in painting order, for a client area of CW x CH.
std::vector<FramePiece> FramePieces(int clientWidth, int clientHeight, WindowState state,
                                    const EdgeSizes& edges);

// Hit-test codes, with the values the window system gives them.
enum HitCode {
    kHitClient = 1,
    kHitCaption = 2,
    kHitLeft = 10,
    kHitRight = 11,
    kHitTop = 12,
    kHitTopLeft = 13,
    kHitTopRight = 14,
    kHitBottom = 15,
    kHitBottomLeft = 16,
    kHitBottomRight = 17,
};

// What the frame answers for a screen point over the window rectangle.
int HitTest(Point screen, const Rect& window, WindowState state, const EdgeSizes& edges) noexcept;

enum class CursorShape { Arrow, SizeWE, SizeNS, SizeNWSE, SizeNESW };
CursorShape CursorForHitCode(int hitCode) noexcept;

// A double-click at screen height y toggles the window state when it lies in
// the top band of the normal position (both bounds exclusive).
bool InTopBand(int screenY, int normalTop, int topBandHeight) noexcept;

// Where the user name is drawn: the 100 pixels left of the anchor, as high as the title.
Rect UserNameRect(int anchorX, const Rect& titleRect) noexcept;

// The GM chat window's top-left corner: centred in the work area's right and bottom.
Point ChatWindowPosition(const Rect& workArea, int width, int height) noexcept;

// Widens a proposed rectangle to the minimum size by moving its right and
// bottom sides outward, whichever side is dragged.
Rect CorrectSizing(Rect proposed, int minWidth, int minHeight) noexcept;

}  // namespace game
