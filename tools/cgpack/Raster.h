#pragma once
// An RGBA picture in memory and the few ways the preview draws into it. Every
// operation clips to the picture and walks only the pixels it has.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "game/GameLayout.h"

namespace cgpack {

// Pictures, read or drawn, are bounded before their pixels are allocated: a
// PNG header, or a window size in the settings, can promise gigabytes.
constexpr int kMaxPictureSide = 16384;
constexpr std::int64_t kMaxPicturePixels = 64000000;
bool PictureSizeAllowed(long long width, long long height) noexcept;

// A rectangle in 64-bit coordinates. Settings and the layout's rectangles are
// 32-bit, so their sums here are exact, and the products of scaling one such
// rectangle onto another stay within 64 bits.
struct Area {
    long long left = 0, top = 0, right = 0, bottom = 0;
    constexpr Area() noexcept = default;
    constexpr Area(long long l, long long t, long long r, long long b) noexcept : left(l), top(t), right(r), bottom(b) {}
    // The layout's own rectangles, as they are.
    constexpr Area(const game::Rect& r) noexcept : left(r.left), top(r.top), right(r.right), bottom(r.bottom) {}
    constexpr long long Width() const noexcept { return right - left; }
    constexpr long long Height() const noexcept { return bottom - top; }
};

struct Rgba {
    std::uint8_t r, g, b, a;
    bool operator==(const Rgba& o) const noexcept { return r == o.r && g == o.g && b == o.b && a == o.a; }
    bool operator!=(const Rgba& o) const noexcept { return !(*this == o); }
};

// A COLORREF setting, 0x00BBGGRR.
Rgba FromColorRef(int colorRef) noexcept;

class Raster {
public:
    Raster() = default;
    Raster(int width, int height, Rgba fill);

    int Width() const noexcept { return m_width; }
    int Height() const noexcept { return m_height; }
    bool Empty() const noexcept { return m_width == 0 || m_height == 0; }
    bool Contains(long long x, long long y) const noexcept { return x >= 0 && y >= 0 && x < m_width && y < m_height; }
    Rgba At(long long x, long long y) const noexcept { return m_pixels[Index(x, y)]; }
    void Set(long long x, long long y, Rgba c) noexcept {
        if (Contains(x, y)) m_pixels[Index(x, y)] = c;
    }
    const std::vector<Rgba>& Pixels() const noexcept { return m_pixels; }
    std::vector<Rgba>& Pixels() noexcept { return m_pixels; }

    void Fill(const Area& r, Rgba c) noexcept;
    // `c` over the pixel with `coverage` (0 to 255) times its own alpha.
    void Blend(long long x, long long y, Rgba c, int coverage = 255) noexcept;
    // A frame `thickness` pixels wide inside `r`; dashed: 4 on, 3 off, counted
    // from the frame's own corner wherever the picture cuts it.
    void Outline(const Area& r, Rgba c, int thickness = 1, bool dashed = false) noexcept;
    // Diagonal lines over `r`, for areas that have no picture.
    void Hatch(const Area& r, Rgba c) noexcept;
    // Copies `from` of `source` onto `to`, scaled without smoothing where the
    // sizes differ, as the window system's stretching copy does. Alpha is not
    // looked at; source pixels outside `source` come out black. With
    // `keyBlack`, pure black source pixels leave the target as it was.
    void Copy(const Raster& source, const Area& from, const Area& to, bool keyBlack = false) noexcept;
    // `source` composited over this picture with its alpha, top-left at (x, y).
    void Over(const Raster& source, long long x, long long y) noexcept;
    // A grey checkerboard of `cell` pixels: what shows through transparency.
    void Checkerboard(int cell) noexcept;

private:
    std::size_t Index(long long x, long long y) const noexcept {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) + static_cast<std::size_t>(x);
    }

    int m_width = 0;
    int m_height = 0;
    std::vector<Rgba> m_pixels;
};

}  // namespace cgpack
