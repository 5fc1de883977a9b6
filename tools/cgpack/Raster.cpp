#include "tools/cgpack/Raster.h"

#include <algorithm>

namespace cgpack {

Rgba FromColorRef(int colorRef) noexcept {
    const auto v = static_cast<std::uint32_t>(colorRef);
    return {static_cast<std::uint8_t>(v & 0xff), static_cast<std::uint8_t>((v >> 8) & 0xff),
            static_cast<std::uint8_t>((v >> 16) & 0xff), 255};
}

Raster::Raster(int width, int height, Rgba fill)
    : m_width(std::max(width, 0)), m_height(std::max(height, 0)),
      m_pixels(static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height), fill) {}

void Raster::Fill(const game::Rect& r, Rgba c) noexcept {
    const int left = std::max(r.left, 0), right = std::min(r.right, m_width);
    const int top = std::max(r.top, 0), bottom = std::min(r.bottom, m_height);
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) m_pixels[Index(x, y)] = c;
    }
}

void Raster::Blend(int x, int y, Rgba c, int coverage) noexcept {
    if (!Contains(x, y)) return;
    const int a = c.a * coverage / 255;
    if (a <= 0) return;
    Rgba& d = m_pixels[Index(x, y)];
    const int da = d.a * (255 - a) / 255;
    const int oa = a + da;
    auto mix = [&](int s, int t) { return static_cast<std::uint8_t>((s * a + t * da + oa / 2) / oa); };
    d = {mix(c.r, d.r), mix(c.g, d.g), mix(c.b, d.b), static_cast<std::uint8_t>(oa)};
}

void Raster::Outline(const game::Rect& r, Rgba c, int thickness, bool dashed) noexcept {
    auto on = [&](int i) { return !dashed || i % 7 < 4; };
    for (int t = 0; t < thickness; ++t) {
        const int left = r.left + t, right = r.right - 1 - t, top = r.top + t, bottom = r.bottom - 1 - t;
        if (left > right || top > bottom) return;
        for (int x = left; x <= right; ++x) {
            if (!on(x - left)) continue;
            Set(x, top, c);
            Set(x, bottom, c);
        }
        for (int y = top; y <= bottom; ++y) {
            if (!on(y - top)) continue;
            Set(left, y, c);
            Set(right, y, c);
        }
    }
}

void Raster::Hatch(const game::Rect& r, Rgba c) noexcept {
    for (int y = std::max(r.top, 0); y < std::min(r.bottom, m_height); ++y) {
        for (int x = std::max(r.left, 0); x < std::min(r.right, m_width); ++x) {
            if ((x - r.left + y - r.top) % 6 == 0) m_pixels[Index(x, y)] = c;
        }
    }
}

void Raster::Copy(const Raster& source, const game::Rect& from, const game::Rect& to, bool keyBlack) noexcept {
    const long long fw = from.Width(), fh = from.Height(), tw = to.Width(), th = to.Height();
    if (fw <= 0 || fh <= 0 || tw <= 0 || th <= 0) return;
    for (int y = std::max(to.top, 0); y < std::min(to.bottom, m_height); ++y) {
        const int sy = from.top + static_cast<int>((y - to.top) * fh / th);
        for (int x = std::max(to.left, 0); x < std::min(to.right, m_width); ++x) {
            const int sx = from.left + static_cast<int>((x - to.left) * fw / tw);
            Rgba s = source.Contains(sx, sy) ? source.At(sx, sy) : Rgba{0, 0, 0, 255};
            if (keyBlack && s.r == 0 && s.g == 0 && s.b == 0) continue;
            s.a = 255;
            m_pixels[Index(x, y)] = s;
        }
    }
}

void Raster::Over(const Raster& source, int x0, int y0) noexcept {
    for (int y = 0; y < source.Height(); ++y) {
        for (int x = 0; x < source.Width(); ++x) Blend(x0 + x, y0 + y, source.At(x, y));
    }
}

void Raster::Checkerboard(int cell) noexcept {
    for (int y = 0; y < m_height; ++y) {
        for (int x = 0; x < m_width; ++x) {
            const bool dark = ((x / cell) + (y / cell)) % 2 != 0;
            m_pixels[Index(x, y)] = dark ? Rgba{0xcc, 0xcc, 0xcc, 255} : Rgba{0xff, 0xff, 0xff, 255};
        }
    }
}

}  // namespace cgpack
