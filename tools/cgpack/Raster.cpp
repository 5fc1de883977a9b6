#include "tools/cgpack/Raster.h"

#include <algorithm>

namespace cgpack {
namespace {

// The part of [from, to) that lies in [0, size).
struct Span {
    long long first, end;
};
Span Clip(long long from, long long to, int size) noexcept {
    return {std::max(from, 0LL), std::min(to, static_cast<long long>(size))};
}

}  // namespace

bool PictureSizeAllowed(long long width, long long height) noexcept {
    return width > 0 && height > 0 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
           width * height <= kMaxPicturePixels;
}

Rgba FromColorRef(int colorRef) noexcept {
    const auto v = static_cast<std::uint32_t>(colorRef);
    return {static_cast<std::uint8_t>(v & 0xff), static_cast<std::uint8_t>((v >> 8) & 0xff),
            static_cast<std::uint8_t>((v >> 16) & 0xff), 255};
}

Raster::Raster(int width, int height, Rgba fill)
    : m_width(std::max(width, 0)), m_height(std::max(height, 0)),
      m_pixels(static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height), fill) {}

void Raster::Fill(const Area& r, Rgba c) noexcept {
    const Span xs = Clip(r.left, r.right, m_width), ys = Clip(r.top, r.bottom, m_height);
    for (long long y = ys.first; y < ys.end; ++y) {
        for (long long x = xs.first; x < xs.end; ++x) m_pixels[Index(x, y)] = c;
    }
}

void Raster::Blend(long long x, long long y, Rgba c, int coverage) noexcept {
    if (!Contains(x, y)) return;
    const int a = c.a * coverage / 255;
    if (a <= 0) return;
    Rgba& d = m_pixels[Index(x, y)];
    const int da = d.a * (255 - a) / 255;
    const int oa = a + da;
    auto mix = [&](int s, int t) { return static_cast<std::uint8_t>((s * a + t * da + oa / 2) / oa); };
    d = {mix(c.r, d.r), mix(c.g, d.g), mix(c.b, d.b), static_cast<std::uint8_t>(oa)};
}

void Raster::Outline(const Area& r, Rgba c, int thickness, bool dashed) noexcept {
    auto on = [&](long long i) { return !dashed || i % 7 < 4; };
    for (int t = 0; t < thickness; ++t) {
        const long long left = r.left + t, right = r.right - 1 - t, top = r.top + t, bottom = r.bottom - 1 - t;
        if (left > right || top > bottom) return;
        // Only the stretches of each side that lie in the picture are walked.
        const Span xs = Clip(left, right + 1, m_width), ys = Clip(top, bottom + 1, m_height);
        for (long long x = xs.first; x < xs.end; ++x) {
            if (!on(x - left)) continue;
            Set(x, top, c);
            Set(x, bottom, c);
        }
        for (long long y = ys.first; y < ys.end; ++y) {
            if (!on(y - top)) continue;
            Set(left, y, c);
            Set(right, y, c);
        }
    }
}

void Raster::Hatch(const Area& r, Rgba c) noexcept {
    const Span xs = Clip(r.left, r.right, m_width), ys = Clip(r.top, r.bottom, m_height);
    for (long long y = ys.first; y < ys.end; ++y) {
        for (long long x = xs.first; x < xs.end; ++x) {
            if ((x - r.left + y - r.top) % 6 == 0) m_pixels[Index(x, y)] = c;
        }
    }
}

void Raster::Copy(const Raster& source, const Area& from, const Area& to, bool keyBlack) noexcept {
    const long long fw = from.Width(), fh = from.Height(), tw = to.Width(), th = to.Height();
    if (fw <= 0 || fh <= 0 || tw <= 0 || th <= 0) return;
    const Span xs = Clip(to.left, to.right, m_width), ys = Clip(to.top, to.bottom, m_height);
    for (long long y = ys.first; y < ys.end; ++y) {
        const long long sy = from.top + (y - to.top) * fh / th;
        for (long long x = xs.first; x < xs.end; ++x) {
            const long long sx = from.left + (x - to.left) * fw / tw;
            Rgba s = source.Contains(sx, sy) ? source.At(sx, sy) : Rgba{0, 0, 0, 255};
            if (keyBlack && s.r == 0 && s.g == 0 && s.b == 0) continue;
            s.a = 255;
            m_pixels[Index(x, y)] = s;
        }
    }
}

void Raster::Over(const Raster& source, long long x0, long long y0) noexcept {
    const Span xs = Clip(x0, x0 + source.Width(), m_width), ys = Clip(y0, y0 + source.Height(), m_height);
    for (long long y = ys.first; y < ys.end; ++y) {
        for (long long x = xs.first; x < xs.end; ++x) Blend(x, y, source.At(x - x0, y - y0));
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
