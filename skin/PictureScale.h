#pragma once
// Pictures scaled for the display with a high-quality filter (Catmull-Rom,
// widened when shrinking), in the way each picture is drawn: opaque copies
// keep their colours as stored, translucent pictures are filtered with
// premultiplied alpha so that transparent pixels lend no colour to their
// neighbours (no dark fringes on soft edges), and colour-keyed pictures keep
// their key exact, without a halo of near-key pixels.
#include <cstdint>
#include <vector>

#include "skin/FrameLayout.h"

namespace skin {

// Pixels 0xAARRGGBB, straight (not premultiplied) alpha, rows top-down: the
// layout of a 32-bit top-down DIB and of a decoded PNG alike.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    bool Empty() const noexcept { return width <= 0 || height <= 0; }
    std::uint32_t At(int x, int y) const noexcept {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
    }
};

enum class PictureUse {
    Opaque,       // copied without looking at alpha (frame pieces, buttons, the logo)
    Translucent,  // composited with its alpha (the launcher's soft-edged picture)
    ColourKeyed,  // drawn on a colour-keyed window: pixels of the key colour show what lies beneath
};

// The largest picture scaled or cut: 2^26 pixels (256 MB of pixels), more
// than four 8K screens and still within reach of a 32-bit process. Sizes are
// multiplied in 64 bits, so a huge width times a huge height never wraps.
constexpr std::int64_t kMaxPicturePixels = std::int64_t{1} << 26;
bool PictureSizeFits(std::int64_t width, std::int64_t height) noexcept;

// `source` at width x height; the same picture when the size is its own; an
// empty picture when the size does not fit, before anything is allocated.
// For ColourKeyed, `keyRgb` (0x00RRGGBB) is the key: pixels that come out
// mostly key are exactly the key, the others take no colour from it.
Picture ScalePicture(const Picture& source, int width, int height, PictureUse use, std::uint32_t keyRgb = 0);

// The part of `source` inside `box` (parts outside it come out transparent black).
Picture CutPicture(const Picture& source, const Box& box);

// Colours multiplied by alpha, as the window system composes layered windows.
void Premultiply(Picture& picture) noexcept;

}  // namespace skin
