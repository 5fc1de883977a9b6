#pragma once
// An RGBA picture in memory and the few ways the preview draws into it. Every
// operation clips to the picture; rectangles are the game layout's own.
#include <cstdint>
#include <vector>

#include "game/GameLayout.h"

namespace cgpack {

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
    bool Contains(int x, int y) const noexcept { return x >= 0 && y >= 0 && x < m_width && y < m_height; }
    Rgba At(int x, int y) const noexcept { return m_pixels[Index(x, y)]; }
    void Set(int x, int y, Rgba c) noexcept {
        if (Contains(x, y)) m_pixels[Index(x, y)] = c;
    }
    const std::vector<Rgba>& Pixels() const noexcept { return m_pixels; }
    std::vector<Rgba>& Pixels() noexcept { return m_pixels; }

    void Fill(const game::Rect& r, Rgba c) noexcept;
    // `c` over the pixel with `coverage` (0 to 255) times its own alpha.
    void Blend(int x, int y, Rgba c, int coverage = 255) noexcept;
    // A frame `thickness` pixels wide inside `r`; dashed: 4 on, 3 off.
    void Outline(const game::Rect& r, Rgba c, int thickness = 1, bool dashed = false) noexcept;
    // Diagonal lines over `r`, for areas that have no picture.
    void Hatch(const game::Rect& r, Rgba c) noexcept;
    // Copies `from` of `source` onto `to`, scaled without smoothing where the
    // sizes differ, as the window system's stretching copy does. Alpha is not
    // looked at; source pixels outside `source` come out black. With
    // `keyBlack`, pure black source pixels leave the target as it was.
    void Copy(const Raster& source, const game::Rect& from, const game::Rect& to, bool keyBlack = false) noexcept;
    // `source` composited over this picture with its alpha, top-left at (x, y).
    void Over(const Raster& source, int x, int y) noexcept;
    // A grey checkerboard of `cell` pixels: what shows through transparency.
    void Checkerboard(int cell) noexcept;

private:
    std::size_t Index(int x, int y) const noexcept {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) + static_cast<std::size_t>(x);
    }

    int m_width = 0;
    int m_height = 0;
    std::vector<Rgba> m_pixels;
};

}  // namespace cgpack
