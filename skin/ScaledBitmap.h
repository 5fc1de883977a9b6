#pragma once
// Package pictures drawn at the display's scale: a picture and, where the
// package carries one, its picture for twice the size, cut and scaled into
// 32-bit bitmaps of exactly the size they are drawn at, so that the window
// system only copies them. At 100 % the pictures are cut as they always
// were, and nothing is scaled.
#include <windows.h>

#include "framework/Image.h"
#include "skin/DisplayScale.h"
#include "skin/PictureScale.h"

namespace skin {

// The pixels of a 32-bit bitmap (any other depth is read as 32-bit).
Picture PictureOf(HBITMAP bitmap);
// A new 32-bit top-down DIB section with these pixels; null on failure.
HBITMAP BitmapOf(const Picture& picture) noexcept;
// A new bitmap of `source` at width x height.
HBITMAP ScaleBitmap(HBITMAP source, int width, int height, PictureUse use);

class ScaledPictures {
public:
    // The 1x picture, and the one of twice its size (may stay null).
    framework::CImage& One() noexcept { return m_one; }
    framework::CImage& Double() noexcept { return m_double; }
    const framework::CImage& One() const noexcept { return m_one; }
    // A double picture that is not exactly twice the 1x one is dropped.
    void DropUnfitDouble() noexcept;

    // The part `units` of the picture (in the 1x picture's pixels) as drawn
    // at `scale` over width x height pixels: cut from the double picture
    // where the scale prefers it, else from the 1x one, then scaled.
    HBITMAP Cut(const DisplayScale& scale, const Box& units, int width, int height, PictureUse use) const;
    // The whole picture.
    HBITMAP Whole(const DisplayScale& scale, int width, int height, PictureUse use) const;

private:
    framework::CImage m_one;
    framework::CImage m_double;
};

}  // namespace skin
