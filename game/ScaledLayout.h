#pragma once
// The package's geometry of the game window and the GM chat window at a
// display scale, for the layout of GameLayout.h to place: every offset is
// scaled as an edge from the window edge it hangs on (the left or top, or
// the right edge for a negative x), and every size as the distance between
// two scaled edges, so that pieces and buttons that meet at 100 % meet at
// every scale. At 100 % every value is the package's own.
#include "game/GameLayout.h"
#include "skin/DisplayScale.h"

namespace game {

// A button's entry (x, y and its picture's width and height) in pixels.
struct ScaledBox {
    int x, y, width, height;
};
ScaledBox ScaledButton(const skin::DisplayScale& scale, int x, int y, int width, int height) noexcept;

// The frame pieces' sizes in pixels, each piece scaled as a whole picture.
EdgeSizes ScaledEdges(const skin::DisplayScale& scale, const EdgeSizes& units) noexcept;

// A rectangle of the package that hangs on the window's top-left corner
// (title, logo), with its edges scaled.
Rect ScaledRect(const skin::DisplayScale& scale, const Rect& units) noexcept;

// The check box of a type-18 button at `button` (its top-left corner in
// pixels): as it is made, beside a button `buttonHeight` pixels high, and as
// the layout moves it.
Rect ScaledCreatedCheckBox(const skin::DisplayScale& scale, Point button, int buttonHeight) noexcept;
Rect ScaledCheckBoxRect(const skin::DisplayScale& scale, Point button) noexcept;

// Where the user name is drawn: the band of 100 units left of the anchor.
Rect ScaledUserNameRect(const skin::DisplayScale& scale, int anchorX, const Rect& titleRect) noexcept;

// The GM chat window for a page of pageWidth x pageHeight units inside a
// border of `border` units, with a band of 26 units at the top, and its close
// button of closeWidth x closeHeight at the first game button's entryX
// (from the right edge) and entryY.
struct ChatGeometry {
    int width, height;  // the window
    Rect browser;
    Rect closeButton;
    Point title;   // where the title text starts
    int penWidth;  // the border line
};
ChatGeometry ScaledChatGeometry(const skin::DisplayScale& scale, int pageWidth, int pageHeight, int border,
                                int entryX, int entryY, int closeWidth, int closeHeight) noexcept;

}  // namespace game
