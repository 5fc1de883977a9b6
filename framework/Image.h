#pragma once
// A decoded picture held as a 32-bit top-down DIB section (BGRA, alpha not
// premultiplied), the form the skins are cut from and drawn with GDI.
#include <windows.h>
#include <objidl.h>

#include <cstdint>
#include <vector>

#include "framework/Gdi.h"

namespace Gdiplus {
class Image;
}

namespace framework {

// `picture` as a PNG file's bytes, written by GDI+'s own PNG encoder. Needs
// GDI+ started.
HRESULT EncodePng(Gdiplus::Image& picture, std::vector<std::uint8_t>& png);

class CImage {
public:
    CImage() noexcept = default;
    CImage(CImage&&) noexcept = default;
    CImage& operator=(CImage&&) noexcept = default;
    CImage(const CImage&) = delete;
    CImage& operator=(const CImage&) = delete;

    // Decodes any picture GDI+ reads (PNG for the skins). Needs GDI+ started.
    HRESULT Load(IStream* stream) noexcept;

    bool IsNull() const noexcept { return !m_bitmap; }
    int GetWidth() const noexcept { return m_width; }
    int GetHeight() const noexcept { return m_height; }
    bool HasAlpha() const noexcept { return m_hasAlpha; }
    HBITMAP Get() const noexcept { return m_bitmap.Get(); }
    // Pixel (x, y) as 0xAARRGGBB; the picture must not be null.
    std::uint32_t PixelAt(int x, int y) const noexcept;
    void Destroy() noexcept;
    // Hands the bitmap over to a new owner; the picture is null afterwards.
    HBITMAP Detach() noexcept;

private:
    UniqueBitmap m_bitmap;
    std::uint32_t* m_bits = nullptr;
    int m_width = 0;
    int m_height = 0;
    bool m_hasAlpha = false;
};

}  // namespace framework
