#include "skin/DisplayScale.h"

#include <cstdint>
#include <limits>

namespace skin {
namespace {

// Floor division, also for negative numerators: the same rounding on both
// sides of an edge the offsets hang on.
std::int64_t FloorDiv(std::int64_t n, std::int64_t d) noexcept {
    const std::int64_t q = n / d;
    return (n % d != 0 && n < 0) ? q - 1 : q;
}

int Clamp(std::int64_t v) noexcept {
    if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

// Round half away from zero, as MulDiv does.
std::int64_t RoundedRatio(std::int64_t n, std::int64_t d) noexcept {
    const std::int64_t half = d / 2;
    return n >= 0 ? (n + half) / d : -((-n + half) / d);
}

}  // namespace

DisplayScale::DisplayScale(int dpi) noexcept : m_dpi(dpi > 0 ? dpi : kBaseDpi) {}

int DisplayScale::Percent() const noexcept { return Clamp(RoundedRatio(std::int64_t{m_dpi} * 100, kBaseDpi)); }

int DisplayScale::Px(int units) const noexcept { return Clamp(Scaled(units)); }

// The far edge is offset + length, which a setting at the end of the integer
// range takes past it: the sum stays in 64 bits.
int DisplayScale::Length(int offset, int length) const noexcept {
    return Clamp(Scaled(std::int64_t{offset} + length) - Scaled(offset));
}

std::int64_t DisplayScale::Scaled(std::int64_t units) const noexcept {
    if (IsIdentity()) return units;
    return FloorDiv(units * m_dpi + kBaseDpi / 2, kBaseDpi);
}

Box DisplayScale::Edges(const Box& b) const noexcept { return {Px(b.left), Px(b.top), Px(b.right), Px(b.bottom)}; }

int DisplayScale::Units(int pixels) const noexcept {
    if (IsIdentity()) return pixels;
    return Clamp(FloorDiv(std::int64_t{pixels} * kBaseDpi + m_dpi / 2, m_dpi));
}

int DisplayScale::FontHeight(int height, int systemDpi) const noexcept {
    if (systemDpi <= 0 || systemDpi == m_dpi) return height;
    return Clamp(RoundedRatio(std::int64_t{height} * m_dpi, systemDpi));
}

std::string DoublePictureName(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    const std::size_t slash = name.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return name + "@2x";
    return name.substr(0, dot) + "@2x" + name.substr(dot);
}

bool IsDoubleOf(int doubleWidth, int doubleHeight, int width, int height) noexcept {
    return width > 0 && height > 0 && std::int64_t{doubleWidth} == 2 * std::int64_t{width} &&
           std::int64_t{doubleHeight} == 2 * std::int64_t{height};
}

}  // namespace skin
