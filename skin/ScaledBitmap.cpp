#include "skin/ScaledBitmap.h"

#include <cstring>

#include "framework/Gdi.h"
#include "skin/CutSubBitmap.h"

namespace skin {

Picture PictureOf(HBITMAP bitmap) {
    Picture picture;
    BITMAP header{};
    if (bitmap == nullptr || ::GetObjectW(bitmap, sizeof header, &header) == 0) return picture;
    const int width = header.bmWidth;
    const int height = header.bmHeight < 0 ? -header.bmHeight : header.bmHeight;
    if (width <= 0 || height <= 0) return picture;
    BITMAPINFO info = framework::TopDownBgra32(width, height);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    framework::UniqueMemoryDc dc(::CreateCompatibleDC(nullptr));
    if (!dc || ::GetDIBits(dc.Get(), bitmap, 0, static_cast<UINT>(height), pixels.data(), &info, DIB_RGB_COLORS) !=
                   height) {
        return picture;
    }
    picture.width = width;
    picture.height = height;
    picture.pixels = std::move(pixels);
    return picture;
}

HBITMAP BitmapOf(const Picture& picture) noexcept {
    if (picture.Empty()) return nullptr;
    BITMAPINFO info = framework::TopDownBgra32(picture.width, picture.height);
    void* bits = nullptr;
    HBITMAP bitmap = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap == nullptr || bits == nullptr) {
        if (bitmap != nullptr) ::DeleteObject(bitmap);
        return nullptr;
    }
    std::memcpy(bits, picture.pixels.data(), picture.pixels.size() * sizeof(std::uint32_t));
    ::GdiFlush();
    return bitmap;
}

HBITMAP ScaleBitmap(HBITMAP source, int width, int height, PictureUse use) {
    return BitmapOf(ScalePicture(PictureOf(source), width, height, use));
}

void ScaledPictures::DropUnfitDouble() noexcept {
    if (!m_double.IsNull() &&
        !IsDoubleOf(m_double.GetWidth(), m_double.GetHeight(), m_one.GetWidth(), m_one.GetHeight())) {
        m_double.Destroy();
    }
}

HBITMAP ScaledPictures::Cut(const DisplayScale& scale, const Box& units, int width, int height, PictureUse use) const {
    const int unitWidth = units.right - units.left;
    const int unitHeight = units.bottom - units.top;
    if (scale.PrefersDoublePictures() && !m_double.IsNull()) {
        framework::UniqueBitmap cut(
            CutSubBitmap(m_double.Get(), 2 * units.left, 2 * units.top, 2 * unitWidth, 2 * unitHeight));
        if (!cut) return nullptr;
        if (width == 2 * unitWidth && height == 2 * unitHeight) return cut.Release();
        return ScaleBitmap(cut.Get(), width, height, use);
    }
    framework::UniqueBitmap cut(CutSubBitmap(m_one.Get(), units.left, units.top, unitWidth, unitHeight));
    if (!cut || (width == unitWidth && height == unitHeight)) return cut.Release();
    return ScaleBitmap(cut.Get(), width, height, use);
}

HBITMAP ScaledPictures::Whole(const DisplayScale& scale, int width, int height, PictureUse use) const {
    return Cut(scale, {0, 0, m_one.GetWidth(), m_one.GetHeight()}, width, height, use);
}

}  // namespace skin
