#pragma once
// Bitmaps with known pixels for the drawing tests, and reading pixels back.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "framework/Gdi.h"

namespace testing_support {

// A top-down 32-bit DIB section whose pixel (x, y) is pixel(x, y) as 0xAARRGGBB.
framework::UniqueBitmap MakeDib32(int width, int height, const std::function<std::uint32_t(int, int)>& pixel);
inline framework::UniqueBitmap MakeSolidDib32(int width, int height, COLORREF colour) {
    const std::uint32_t value = (static_cast<std::uint32_t>(GetRValue(colour)) << 16) |
                                (static_cast<std::uint32_t>(GetGValue(colour)) << 8) | GetBValue(colour);
    return MakeDib32(width, height, [value](int, int) { return value; });
}

// The pixels of a bitmap read as 32-bit values 0xAARRGGBB, row by row from the top.
class Pixels {
public:
    Pixels() = default;
    Pixels(int width, int height, std::vector<std::uint32_t> pixels)
        : m_width(width), m_height(height), m_pixels(std::move(pixels)) {}
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    std::uint32_t Raw(int x, int y) const { return m_pixels[static_cast<std::size_t>(y * m_width + x)]; }
    COLORREF At(int x, int y) const {
        const std::uint32_t value = Raw(x, y);
        return RGB((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
    }
    // How many pixels have exactly this colour, and their bounding box.
    int Count(COLORREF colour, RECT* bounds = nullptr) const;

private:
    int m_width = 0;
    int m_height = 0;
    std::vector<std::uint32_t> m_pixels;
};

// Reads any bitmap (not selected into a device context) as 32-bit pixels.
Pixels ReadBitmap(HBITMAP bitmap);

}  // namespace testing_support
