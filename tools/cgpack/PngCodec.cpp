#include "tools/cgpack/PngCodec.h"

#include <png.h>

namespace cgpack {

bool DecodePng(const std::uint8_t* data, std::size_t size, Raster& picture, std::string& error) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size)) {
        error = image.message;
        return false;
    }
    if (!PictureSizeAllowed(image.width, image.height)) {
        png_image_free(&image);
        error = "larger than the preview draws (" + std::to_string(kMaxPictureSide) + " pixels a side, " +
                std::to_string(kMaxPicturePixels / 1000000) + " million in all)";
        return false;
    }
    image.format = PNG_FORMAT_RGBA;
    Raster decoded(static_cast<int>(image.width), static_cast<int>(image.height), Rgba{0, 0, 0, 0});
    if (!png_image_finish_read(&image, nullptr, decoded.Pixels().data(), 0, nullptr)) {
        error = image.message;
        png_image_free(&image);
        return false;
    }
    picture = std::move(decoded);
    return true;
}

bool EncodePng(const Raster& picture, std::vector<std::uint8_t>& png, std::string& error) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.Width());
    image.height = static_cast<png_uint_32>(picture.Height());
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    if (!png_image_write_get_memory_size(image, size, 0, picture.Pixels().data(), 0, nullptr)) {
        error = image.message;
        return false;
    }
    png.resize(size);
    if (!png_image_write_to_memory(&image, png.data(), &size, 0, picture.Pixels().data(), 0, nullptr)) {
        error = image.message;
        return false;
    }
    png.resize(size);
    return true;
}

}  // namespace cgpack
