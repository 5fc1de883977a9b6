#pragma once
// The display's scale: a window's dots per inch over the 96 at which every
// size, place and picture of the package is given. Everything the client
// draws from those units goes through here, with one rounding rule, so that
// pieces that meet at 100 % meet at every scale: edges are scaled, never
// sizes, and a size is the distance between two scaled edges.
#include <cstdint>
#include <string>

#include "skin/FrameLayout.h"

namespace skin {

constexpr int kBaseDpi = 96;

class DisplayScale {
public:
    constexpr DisplayScale() noexcept = default;
    // A window the system cannot tell the dots per inch of (0) is drawn at 100 %.
    explicit DisplayScale(int dpi) noexcept;

    int Dpi() const noexcept { return m_dpi; }
    bool IsIdentity() const noexcept { return m_dpi == kBaseDpi; }
    // The page's zoom, in percent of its own CSS pixels.
    int Percent() const noexcept;

    // A place in the package's units, in pixels: to the nearest pixel,
    // halves upward. Places are offsets from the edge they hang on (the
    // window's left or top, or its right edge for negative offsets).
    int Px(int units) const noexcept;
    // Each edge scaled on its own.
    Box Edges(const Box& units) const noexcept;
    // The size of the thing at `offset` that is `length` long.
    int Length(int offset, int length) const noexcept;
    // Pixels back in the package's (and the page's) units, rounded the same way.
    int Units(int pixels) const noexcept;

    // A font's height (a LOGFONT height, negative for the character height)
    // as the system gives it at `systemDpi`, for this scale.
    int FontHeight(int heightAtSystemDpi, int systemDpi) const noexcept;

    // Above 150 % the pictures for twice the size are drawn (scaled down
    // where the scale is below 200 %) rather than the 1x ones enlarged.
    bool PrefersDoublePictures() const noexcept { return m_dpi * 2 > kBaseDpi * 3; }

private:
    std::int64_t Scaled(std::int64_t units) const noexcept;

    int m_dpi = kBaseDpi;
};

// The picture for twice the size beside a package picture:
// "config/style.png" -> "config/style@2x.png".
std::string DoublePictureName(const std::string& name);

// A double picture serves only when it is exactly twice its 1x picture.
bool IsDoubleOf(int doubleWidth, int doubleHeight, int width, int height) noexcept;

}  // namespace skin
