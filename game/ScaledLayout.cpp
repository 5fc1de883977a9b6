#include "game/ScaledLayout.h"

namespace game {

ScaledBox ScaledButton(const skin::DisplayScale& s, int x, int y, int width, int height) noexcept {
    return {s.Px(x), s.Px(y), s.Length(x, width), s.Length(y, height)};
}

EdgeSizes ScaledEdges(const skin::DisplayScale& s, const EdgeSizes& units) noexcept {
    EdgeSizes edges{};
    for (int i = 0; i < 8; ++i) {
        edges.w[i] = s.Px(units.w[i]);
        edges.h[i] = s.Px(units.h[i]);
    }
    return edges;
}

Rect ScaledRect(const skin::DisplayScale& s, const Rect& r) noexcept {
    return {s.Px(r.left), s.Px(r.top), s.Px(r.right), s.Px(r.bottom)};
}

// Both boxes hang on the button's top-left corner; at 100 % they are the
// ones of GameLayout.h and the window's creation step.
Rect ScaledCreatedCheckBox(const skin::DisplayScale& s, Point button, int buttonHeight) noexcept {
    return {button.x + s.Px(-20), button.y, button.x + s.Px(-5), button.y + buttonHeight};
}

Rect ScaledCheckBoxRect(const skin::DisplayScale& s, Point button) noexcept {
    const Rect units = CheckBoxRect({0, 0});
    return {button.x + s.Px(units.left), button.y + s.Px(units.top), button.x + s.Px(units.right),
            button.y + s.Px(units.bottom)};
}

Rect ScaledUserNameRect(const skin::DisplayScale& s, int anchorX, const Rect& titleRect) noexcept {
    const Rect units = UserNameRect(0, titleRect);
    return {anchorX + s.Px(units.left), titleRect.top, anchorX, titleRect.bottom};
}

ChatGeometry ScaledChatGeometry(const skin::DisplayScale& s, int pageWidth, int pageHeight, int border, int entryX,
                                int entryY, int closeWidth, int closeHeight) noexcept {
    constexpr int kTopBand = 26;
    const int closeX = pageWidth + entryX - border / 2;
    const int closeY = border / 2 + entryY;
    ChatGeometry g{};
    g.width = s.Px(pageWidth + border);
    g.height = s.Px(pageHeight + border + kTopBand);
    g.browser = ScaledRect(s, {border / 2, border / 2 + kTopBand, pageWidth + 2, pageHeight + 28});
    g.closeButton = ScaledRect(s, {closeX, closeY, closeX + closeWidth, closeY + closeHeight});
    g.title = {s.Px(10), s.Px(10)};
    g.penWidth = s.Px(4);
    return g;
}

}  // namespace game
