#pragma once
// PNG pictures to and from RGBA pixels, through what each platform has:
// Debian's libpng on Linux (PngCodec.cpp), GDI+ on Windows (PngCodec_win.cpp).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/cgpack/Raster.h"

namespace cgpack {

// Every PNG form (palette, grey, 16-bit, interlaced) comes out as 8-bit RGBA
// with straight alpha. False, with the decoder's reason, when it is no picture
// or larger than PictureSizeAllowed, which is looked at before any pixel is
// allocated.
bool DecodePng(const std::uint8_t* data, std::size_t size, Raster& picture, std::string& error);

bool EncodePng(const Raster& picture, std::vector<std::uint8_t>& png, std::string& error);

}  // namespace cgpack
