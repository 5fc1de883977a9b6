#pragma once
#include <windows.h>

// A copy of the rectangle (x, y, width, height) of `source` as a new bitmap in
// the source's format (a DIB section stays a DIB section of the same depth).
// The source is left as it was; the caller owns the result. Null on failure.
HBITMAP CutSubBitmap(HBITMAP source, int x, int y, int width, int height) noexcept;
