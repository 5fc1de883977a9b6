// Cutting state pictures out of a strip: pixels, format and the source.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <string>

#include "framework/Gdi.h"
#include "skin/CutSubBitmap.h"
#include "skin/ScaledBitmap.h"
#include "tests/win/support/Bitmaps.h"

namespace {

using framework::UniqueBitmap;

// Every pixel differs, alpha included.
std::uint32_t Pattern(int x, int y) {
    return (static_cast<std::uint32_t>(0x80 + y) << 24) | (static_cast<std::uint32_t>(x * 9) << 16) |
           (static_cast<std::uint32_t>(y * 7) << 8) | static_cast<std::uint32_t>(x + y);
}

DIBSECTION DibOf(HBITMAP bitmap) {
    DIBSECTION dib{};
    EXPECT_EQ(::GetObjectW(bitmap, sizeof dib, &dib), static_cast<int>(sizeof dib));
    return dib;
}

TEST(CutSubBitmapTest, CutsTheThreeStatePicturesOfAStripKeepingFormatAndAlpha) {
    // Three 5x4 pictures one below the other with a gap of 2, starting at (3, 1).
    const int x = 3, y = 1, w = 5, h = 4, gap = 2;
    UniqueBitmap strip = testing_support::MakeDib32(10, 20, Pattern);
    ASSERT_TRUE(strip);
    for (int i = 0; i < 3; ++i) {
        const int top = y + i * (h + gap);
        UniqueBitmap cut(CutSubBitmap(strip.Get(), x, top, w, h));
        ASSERT_TRUE(cut) << i;
        const DIBSECTION dib = DibOf(cut.Get());
        ASSERT_NE(dib.dsBm.bmBits, nullptr) << "a DIB section stays a DIB section";
        EXPECT_EQ(dib.dsBm.bmBitsPixel, 32);
        EXPECT_EQ(dib.dsBm.bmWidth, w);
        EXPECT_EQ(dib.dsBm.bmHeight, h);
        const testing_support::Pixels pixels = testing_support::ReadBitmap(cut.Get());
        for (int py = 0; py < h; ++py) {
            for (int px = 0; px < w; ++px) {
                ASSERT_EQ(pixels.Raw(px, py), Pattern(x + px, top + py)) << i << " " << px << "," << py;
            }
        }
    }
    // The source is untouched and still usable.
    const testing_support::Pixels source = testing_support::ReadBitmap(strip.Get());
    for (int py = 0; py < 20; ++py) {
        for (int px = 0; px < 10; ++px) ASSERT_EQ(source.Raw(px, py), Pattern(px, py));
    }
    UniqueBitmap again(CutSubBitmap(strip.Get(), 0, 0, 1, 1));
    EXPECT_TRUE(again);
}

TEST(CutSubBitmapTest, KeepsTheDepthOfADeviceBitmap) {
    // A 1-bit device bitmap: the cut is 1-bit too.
    // Rows of two bytes, leftmost pixel in the high bit.
    const std::uint8_t rows[8] = {0xF0, 0x00, 0x0F, 0x00, 0x00, 0xF0, 0x00, 0x0F};
    UniqueBitmap mono(::CreateBitmap(16, 4, 1, 1, rows));
    ASSERT_TRUE(mono);
    UniqueBitmap cut(CutSubBitmap(mono.Get(), 4, 1, 8, 2));
    ASSERT_TRUE(cut);
    BITMAP object{};
    ASSERT_NE(::GetObjectW(cut.Get(), sizeof object, &object), 0);
    EXPECT_EQ(object.bmBitsPixel, 1);
    const testing_support::Pixels pixels = testing_support::ReadBitmap(cut.Get());
    ASSERT_EQ(pixels.Width(), 8);
    // Source row 1 is set at 4..7, row 2 at 8..11; the cut starts at x = 4.
    const COLORREF white = RGB(255, 255, 255);
    for (int px = 0; px < 8; ++px) {
        EXPECT_EQ(pixels.At(px, 0) == white, px < 4) << px;
        EXPECT_EQ(pixels.At(px, 1) == white, px >= 4) << px;
    }
}

TEST(CutSubBitmapTest, RefusesNothingToCut) {
    UniqueBitmap strip = testing_support::MakeDib32(4, 4, Pattern);
    EXPECT_EQ(CutSubBitmap(nullptr, 0, 0, 2, 2), nullptr);
    EXPECT_EQ(CutSubBitmap(strip.Get(), 0, 0, 0, 2), nullptr);
    EXPECT_EQ(CutSubBitmap(strip.Get(), 0, 0, 2, -1), nullptr);
}

// In the shipped 32-bit program 65536 x 65536 pixels is 0 in a size_t: a
// package picture scaled to such a size is refused before any memory is
// taken, never written past a buffer of the wrapped size.
TEST(ScaledBitmapTest, AHugeSizeIsRefusedBeforeAnythingIsAllocated) {
    UniqueBitmap source = testing_support::MakeDib32(4, 4, Pattern);
    ASSERT_TRUE(source);
    const SIZE sizes[] = {{65536, 65536}, {65537, 65535}, {131072, 32768}, {40000, 40000}, {0x7fffffff, 2}};
    for (const SIZE& size : sizes) {
        SCOPED_TRACE(std::to_string(size.cx) + " x " + std::to_string(size.cy));
        EXPECT_EQ(skin::ScaleBitmap(source.Get(), size.cx, size.cy, skin::PictureUse::Opaque), nullptr);
    }
    UniqueBitmap fits(skin::ScaleBitmap(source.Get(), 6, 6, skin::PictureUse::Opaque));
    EXPECT_TRUE(fits);
}

}  // namespace
