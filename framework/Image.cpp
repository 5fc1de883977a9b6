#include "framework/Image.h"

#include "framework/ComPtr.h"
#include "framework/GdiPlus.h"

#include <cstring>
#include <memory>

namespace framework {

namespace {

bool FindPngEncoder(CLSID& encoder) {
    UINT count = 0, size = 0;
    if (Gdiplus::GetImageEncodersSize(&count, &size) != Gdiplus::Ok || size == 0) return false;
    std::vector<std::uint8_t> buffer(size);
    auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
    if (Gdiplus::GetImageEncoders(count, size, codecs) != Gdiplus::Ok) return false;
    for (UINT i = 0; i < count; ++i) {
        if (codecs[i].MimeType != nullptr && std::wcscmp(codecs[i].MimeType, L"image/png") == 0) {
            encoder = codecs[i].Clsid;
            return true;
        }
    }
    return false;
}

}  // namespace

HRESULT EncodePng(Gdiplus::Image& picture, std::vector<std::uint8_t>& png) {
    CLSID encoder{};
    if (!FindPngEncoder(encoder)) return E_FAIL;
    ComPtr<IStream> stream;
    HRESULT hr = ::CreateStreamOnHGlobal(nullptr, TRUE, stream.Put());
    if (FAILED(hr)) return hr;
    if (picture.Save(stream.Get(), &encoder, nullptr) != Gdiplus::Ok) return E_FAIL;
    // Read back from the start, whole.
    STATSTG stat{};
    hr = stream->Stat(&stat, STATFLAG_NONAME);
    if (FAILED(hr)) return hr;
    const LARGE_INTEGER start{};
    hr = stream->Seek(start, STREAM_SEEK_SET, nullptr);
    if (FAILED(hr)) return hr;
    png.resize(static_cast<std::size_t>(stat.cbSize.QuadPart));
    if (png.empty()) return S_OK;
    ULONG read = 0;
    hr = stream->Read(png.data(), static_cast<ULONG>(png.size()), &read);
    if (FAILED(hr)) return hr;
    return read == png.size() ? S_OK : E_FAIL;
}

HRESULT CImage::Load(IStream* stream) noexcept {
    Destroy();
    if (stream == nullptr) return E_POINTER;
    std::unique_ptr<Gdiplus::Bitmap> source(Gdiplus::Bitmap::FromStream(stream, FALSE));
    if (!source || source->GetLastStatus() != Gdiplus::Ok) return E_FAIL;
    const int width = static_cast<int>(source->GetWidth());
    const int height = static_cast<int>(source->GetHeight());
    if (width <= 0 || height <= 0) return E_FAIL;

    const BITMAPINFO info = TopDownBgra32(width, height);
    void* bits = nullptr;
    UniqueBitmap bitmap(::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!bitmap || bits == nullptr) return E_OUTOFMEMORY;

    Gdiplus::BitmapData data{};
    data.Width = static_cast<UINT>(width);
    data.Height = static_cast<UINT>(height);
    data.Stride = width * 4;
    data.PixelFormat = PixelFormat32bppARGB;
    data.Scan0 = bits;
    Gdiplus::Rect all(0, 0, width, height);
    if (source->LockBits(&all, Gdiplus::ImageLockModeRead | Gdiplus::ImageLockModeUserInputBuf,
                         PixelFormat32bppARGB, &data) != Gdiplus::Ok) {
        return E_FAIL;
    }
    source->UnlockBits(&data);
    ::GdiFlush();

    m_hasAlpha = (source->GetPixelFormat() & PixelFormatAlpha) != 0;
    m_bitmap = std::move(bitmap);
    m_bits = static_cast<std::uint32_t*>(bits);
    m_width = width;
    m_height = height;
    return S_OK;
}

std::uint32_t CImage::PixelAt(int x, int y) const noexcept {
    return m_bits[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) + static_cast<std::size_t>(x)];
}

HBITMAP CImage::Detach() noexcept {
    const HBITMAP bitmap = m_bitmap.Release();
    Destroy();
    return bitmap;
}

void CImage::Destroy() noexcept {
    m_bitmap.Reset();
    m_bits = nullptr;
    m_width = m_height = 0;
    m_hasAlpha = false;
}

}  // namespace framework
