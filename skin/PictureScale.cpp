#include "skin/PictureScale.h"

#include <algorithm>
#include <cmath>

namespace skin {
namespace {

constexpr float kSupport = 2.0f;

float CatmullRom(float x) noexcept {
    x = std::fabs(x);
    if (x < 1.0f) return (1.5f * x - 2.5f) * x * x + 1.0f;
    if (x < 2.0f) return ((-0.5f * x + 2.5f) * x - 4.0f) * x + 2.0f;
    return 0.0f;
}

// For each target pixel along one axis, the source pixels it is made of and
// their weights, summing to one. Shrinking widens the filter, so that every
// source pixel counts.
struct Taps {
    std::vector<int> first;  // into index/weight, one more than there are target pixels
    std::vector<int> index;
    std::vector<float> weight;
};

Taps MakeTaps(int sourceLength, int targetLength) {
    Taps taps;
    taps.first.reserve(static_cast<std::size_t>(targetLength) + 1);
    const float scale = static_cast<float>(targetLength) / static_cast<float>(sourceLength);
    const float stretch = std::min(1.0f, scale);
    const float reach = kSupport / stretch;
    for (int i = 0; i < targetLength; ++i) {
        taps.first.push_back(static_cast<int>(taps.index.size()));
        const float centre = (static_cast<float>(i) + 0.5f) / scale - 0.5f;
        const int lo = static_cast<int>(std::ceil(centre - reach));
        const int hi = static_cast<int>(std::floor(centre + reach));
        const std::size_t begin = taps.weight.size();
        float sum = 0.0f;
        for (int j = lo; j <= hi; ++j) {
            const float w = CatmullRom((static_cast<float>(j) - centre) * stretch);
            if (w == 0.0f) continue;
            taps.index.push_back(std::clamp(j, 0, sourceLength - 1));
            taps.weight.push_back(w);
            sum += w;
        }
        if (sum == 0.0f) {
            taps.index.push_back(std::clamp(static_cast<int>(std::lround(centre)), 0, sourceLength - 1));
            taps.weight.push_back(1.0f);
        } else {
            for (std::size_t k = begin; k < taps.weight.size(); ++k) taps.weight[k] /= sum;
        }
    }
    taps.first.push_back(static_cast<int>(taps.index.size()));
    return taps;
}

struct Channels {
    float a, r, g, b;
};

Channels Unpack(std::uint32_t p, PictureUse use, std::uint32_t key) noexcept {
    const float a = static_cast<float>(p >> 24);
    const float r = static_cast<float>((p >> 16) & 0xff);
    const float g = static_cast<float>((p >> 8) & 0xff);
    const float b = static_cast<float>(p & 0xff);
    switch (use) {
        case PictureUse::Opaque: return {a, r, g, b};
        case PictureUse::Translucent: return {a, r * a / 255.0f, g * a / 255.0f, b * a / 255.0f};
        case PictureUse::ColourKeyed:
            if ((p & 0x00ffffffu) == key) return {0.0f, 0.0f, 0.0f, 0.0f};
            return {255.0f, r, g, b};
    }
    return {a, r, g, b};
}

std::uint32_t Byte(float v) noexcept { return static_cast<std::uint32_t>(std::clamp(v, 0.0f, 255.0f) + 0.5f); }

std::uint32_t Pack(const Channels& c, PictureUse use, std::uint32_t key) noexcept {
    if (use == PictureUse::Opaque) return Byte(c.a) << 24 | Byte(c.r) << 16 | Byte(c.g) << 8 | Byte(c.b);
    if (use == PictureUse::ColourKeyed && c.a < 127.5f) return 0xff000000u | key;
    if (c.a < 0.5f) return 0;
    // Back to straight colours with the filtered coverage itself: where the
    // filter overshoots, colour and coverage overshoot together.
    auto straight = [&](float v) { return Byte(v * 255.0f / c.a); };
    const std::uint32_t alpha = use == PictureUse::ColourKeyed ? 0xffu : Byte(c.a);
    return alpha << 24 | straight(c.r) << 16 | straight(c.g) << 8 | straight(c.b);
}

}  // namespace

bool PictureSizeFits(std::int64_t width, std::int64_t height) noexcept {
    return width > 0 && height > 0 && width <= kMaxPicturePixels && height <= kMaxPicturePixels &&
           width * height <= kMaxPicturePixels;
}

Picture ScalePicture(const Picture& source, int width, int height, PictureUse use, std::uint32_t keyRgb) {
    Picture out;
    if (source.Empty() || !PictureSizeFits(width, height)) return out;
    if (width == source.width && height == source.height) return source;
    keyRgb &= 0x00ffffffu;
    const Taps acrossTaps = MakeTaps(source.width, width);
    const Taps down = MakeTaps(source.height, height);

    // Across first, one source row at a time, and only the rows the taps
    // down still need are kept: the rows of each target row lie in one run
    // no longer than `window`, and the runs only move on, so a ring of
    // `window` rows holds them (a whole filtered copy of a large picture
    // costs more in fresh memory than in arithmetic).
    std::size_t window = 1;
    for (std::size_t y = 0; y + 1 < down.first.size(); ++y) {
        const auto begin = down.index.begin() + down.first[y];
        const auto end = down.index.begin() + down.first[y + 1];
        const auto [low, high] = std::minmax_element(begin, end);
        window = std::max(window, static_cast<std::size_t>(*high - *low + 1));
    }
    if (!PictureSizeFits(width, static_cast<std::int64_t>(window))) return out;
    const std::size_t columns = static_cast<std::size_t>(width);
    std::vector<Channels> ring(window * columns);
    std::vector<int> ringRow(window, -1);
    std::vector<Channels> line(static_cast<std::size_t>(source.width));
    auto across = [&](int sy) -> const Channels* {
        const std::size_t slot = static_cast<std::size_t>(sy) % window;
        Channels* target = &ring[slot * columns];
        if (ringRow[slot] == sy) return target;
        ringRow[slot] = sy;
        for (int x = 0; x < source.width; ++x) line[static_cast<std::size_t>(x)] = Unpack(source.At(x, sy), use, keyRgb);
        for (std::size_t x = 0; x < columns; ++x) {
            Channels sum{0, 0, 0, 0};
            for (int k = acrossTaps.first[x]; k < acrossTaps.first[x + 1]; ++k) {
                const Channels& c = line[static_cast<std::size_t>(acrossTaps.index[static_cast<std::size_t>(k)])];
                const float w = acrossTaps.weight[static_cast<std::size_t>(k)];
                sum.a += c.a * w;
                sum.r += c.r * w;
                sum.g += c.g * w;
                sum.b += c.b * w;
            }
            target[x] = sum;
        }
        return target;
    };

    out.width = width;
    out.height = height;
    out.pixels.resize(columns * static_cast<std::size_t>(height));
    std::vector<Channels> sums(columns);
    for (std::size_t y = 0; y + 1 < down.first.size(); ++y) {
        std::fill(sums.begin(), sums.end(), Channels{0, 0, 0, 0});
        for (int k = down.first[y]; k < down.first[y + 1]; ++k) {
            const Channels* row = across(down.index[static_cast<std::size_t>(k)]);
            const float w = down.weight[static_cast<std::size_t>(k)];
            for (std::size_t x = 0; x < columns; ++x) {
                sums[x].a += row[x].a * w;
                sums[x].r += row[x].r * w;
                sums[x].g += row[x].g * w;
                sums[x].b += row[x].b * w;
            }
        }
        std::uint32_t* target = &out.pixels[y * columns];
        for (std::size_t x = 0; x < columns; ++x) target[x] = Pack(sums[x], use, keyRgb);
    }
    return out;
}

Picture CutPicture(const Picture& source, const Box& box) {
    Picture out;
    const long long w = static_cast<long long>(box.right) - box.left;
    const long long h = static_cast<long long>(box.bottom) - box.top;
    if (w > 65536 || h > 65536 || !PictureSizeFits(w, h)) return out;
    out.width = static_cast<int>(w);
    out.height = static_cast<int>(h);
    out.pixels.assign(static_cast<std::size_t>(w * h), 0);
    for (int y = 0; y < out.height; ++y) {
        const long long sy = static_cast<long long>(box.top) + y;
        if (sy < 0 || sy >= source.height) continue;
        for (int x = 0; x < out.width; ++x) {
            const long long sx = static_cast<long long>(box.left) + x;
            if (sx < 0 || sx >= source.width) continue;
            out.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(out.width) + static_cast<std::size_t>(x)] =
                source.At(static_cast<int>(sx), static_cast<int>(sy));
        }
    }
    return out;
}

void Premultiply(Picture& picture) noexcept {
    for (std::uint32_t& p : picture.pixels) {
        const std::uint32_t a = p >> 24;
        auto mul = [a](std::uint32_t c) { return (c * a + 127) / 255; };
        p = a << 24 | mul((p >> 16) & 0xff) << 16 | mul((p >> 8) & 0xff) << 8 | mul(p & 0xff);
    }
}

}  // namespace skin
