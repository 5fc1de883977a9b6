/*
 * Builds 32-bit bitmaps from a pixel function and turns bitmaps back into a Pixels value that
 * tests can search by colour. Both directions use the same top-down BGRA header, so row 0 is the
 * top row on the way in and out.
 */
#include "tests/win/support/Bitmaps.h"

#include <algorithm>
#include <cstdlib>

namespace testing_support {

framework::UniqueBitmap MakeDib32(int width, int height, const std::function<std::uint32_t(int, int)>& pixel) {
    BITMAPINFO info = framework::TopDownBgra32(width, height);
    void* bits = nullptr;
    framework::UniqueBitmap bitmap(::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!bitmap) return bitmap;
    auto* words = static_cast<std::uint32_t*>(bits);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) words[y * width + x] = pixel(x, y);
    }
    ::GdiFlush();
    return bitmap;
}

int Pixels::Count(COLORREF colour, RECT* bounds) const {
    int count = 0;
    // Starts inside out so that the first match sets all four edges. One match at (3, 2) gives
    // left 3, top 2, right 4, bottom 3; without a match left stays greater than right.
    RECT box{m_width, m_height, -1, -1};
    for (int y = 0; y < m_height; ++y) {
        for (int x = 0; x < m_width; ++x) {
            if (At(x, y) != colour) continue;
            ++count;
            box.left = std::min<LONG>(box.left, x);
            box.top = std::min<LONG>(box.top, y);
            box.right = std::max<LONG>(box.right, x + 1);
            box.bottom = std::max<LONG>(box.bottom, y + 1);
        }
    }
    if (bounds != nullptr) *bounds = box;
    return count;
}

Pixels ReadBitmap(HBITMAP bitmap) {
    BITMAP object{};
    if (::GetObjectW(bitmap, sizeof object, &object) == 0) return {};
    const int width = object.bmWidth;
    // A height may be negative to mark row order, but the buffer and the scan line count need its
    // size.
    const int height = std::abs(object.bmHeight);
    BITMAPINFO info = framework::TopDownBgra32(width, height);
    std::vector<std::uint32_t> raw(static_cast<std::size_t>(width * height));
    framework::UniqueMemoryDc dc(::CreateCompatibleDC(nullptr));
    // Fewer lines than asked for counts as failure and yields an empty Pixels.
    if (::GetDIBits(dc.Get(), bitmap, 0, static_cast<UINT>(height), raw.data(), &info, DIB_RGB_COLORS) != height) {
        return {};
    }
    return Pixels(width, height, std::move(raw));
}

}  // namespace testing_support
