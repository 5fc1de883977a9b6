// PNG pictures through GDI+: decoded by the client's own picture loader, so
// that the preview sees every picture as the client does, and encoded by GDI+'s
// PNG encoder. Nothing beyond what Windows has.
#include "tools/cgpack/PngCodec.h"

#include "framework/GdiPlus.h"

#include <cstring>
#include <memory>
#include <vector>

#include "framework/ComPtr.h"
#include "framework/Image.h"

namespace cgpack {
namespace {

// GDI+ from the first picture until the process ends.
class GdiPlusSession {
public:
    GdiPlusSession() noexcept {
        Gdiplus::GdiplusStartupInput input;
        if (Gdiplus::GdiplusStartup(&m_token, &input, nullptr) != Gdiplus::Ok) m_token = 0;
    }
    ~GdiPlusSession() {
        if (m_token != 0) Gdiplus::GdiplusShutdown(m_token);
    }
    GdiPlusSession(const GdiPlusSession&) = delete;
    GdiPlusSession& operator=(const GdiPlusSession&) = delete;
    bool Started() const noexcept { return m_token != 0; }

private:
    ULONG_PTR m_token = 0;
};

bool GdiPlusStarted(std::string& error) {
    static const GdiPlusSession session;
    if (!session.Started()) error = "GDI+ cannot start";
    return session.Started();
}

// A stream over its own copy of the bytes, as the client reads its pictures.
framework::ComPtr<IStream> StreamOver(const std::uint8_t* data, std::size_t size) {
    framework::ComPtr<IStream> stream;
    if (FAILED(::CreateStreamOnHGlobal(nullptr, TRUE, stream.Put()))) return nullptr;
    ULONG written = 0;
    if (size > 0 && (FAILED(stream->Write(data, static_cast<ULONG>(size), &written)) || written != size)) return nullptr;
    const LARGE_INTEGER start{};
    if (FAILED(stream->Seek(start, STREAM_SEEK_SET, nullptr))) return nullptr;
    return stream;
}

std::uint32_t BigEndian(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

}  // namespace

bool DecodePng(const std::uint8_t* data, std::size_t size, Raster& picture, std::string& error) {
    // The header's size is looked at before the decoder allocates anything.
    static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (size < 24 || std::memcmp(data, kSignature, 8) != 0 || std::memcmp(data + 12, "IHDR", 4) != 0) {
        error = "not a PNG picture";
        return false;
    }
    const std::uint32_t width = BigEndian(data + 16), height = BigEndian(data + 20);
    if (!PictureSizeAllowed(width, height)) {
        error = "larger than the preview draws (" + std::to_string(kMaxPictureSide) + " pixels a side, " +
                std::to_string(kMaxPicturePixels / 1000000) + " million in all)";
        return false;
    }
    if (!GdiPlusStarted(error)) return false;
    const framework::ComPtr<IStream> stream = StreamOver(data, size);
    framework::CImage image;
    if (!stream || FAILED(image.Load(stream.Get()))) {
        error = "GDI+ cannot decode it";
        return false;
    }
    Raster decoded(image.GetWidth(), image.GetHeight(), Rgba{0, 0, 0, 0});
    for (int y = 0; y < decoded.Height(); ++y) {
        for (int x = 0; x < decoded.Width(); ++x) {
            const std::uint32_t argb = image.PixelAt(x, y);
            decoded.Set(x, y, Rgba{static_cast<std::uint8_t>(argb >> 16), static_cast<std::uint8_t>(argb >> 8),
                                   static_cast<std::uint8_t>(argb), static_cast<std::uint8_t>(argb >> 24)});
        }
    }
    picture = std::move(decoded);
    return true;
}

bool EncodePng(const Raster& picture, std::vector<std::uint8_t>& png, std::string& error) {
    if (!GdiPlusStarted(error)) return false;
    // GDI+'s 32-bit ARGB is B, G, R, A in memory, with straight alpha.
    std::vector<std::uint8_t> bgra;
    bgra.reserve(picture.Pixels().size() * 4);
    for (const Rgba& p : picture.Pixels()) bgra.insert(bgra.end(), {p.b, p.g, p.r, p.a});
    Gdiplus::Bitmap bitmap(picture.Width(), picture.Height(), picture.Width() * 4, PixelFormat32bppARGB, bgra.data());
    if (bitmap.GetLastStatus() != Gdiplus::Ok || FAILED(framework::EncodePng(bitmap, png))) {
        error = "GDI+ cannot encode it as PNG";
        return false;
    }
    return true;
}

}  // namespace cgpack
