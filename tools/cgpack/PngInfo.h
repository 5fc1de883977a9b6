#pragma once
// What a PNG entry holds, checked without decoding it into pixels: signature,
// chunk lengths and CRCs, the IHDR fields, and the image data inflated in full
// to see that it has exactly the rows the header promises.
#include <cstddef>
#include <cstdint>
#include <string>

namespace cgpack {

struct PngInfo {
    bool ok = false;
    int width = 0;
    int height = 0;
    std::string problem;  // why a picture decoder would refuse it; empty when ok
};

PngInfo InspectPng(const std::uint8_t* data, std::size_t size);

// A picture in another format the client's decoder (GDI+) reads by its
// content whatever its name: "JPEG", "GIF" or "BMP" with its size, read from
// its header; format empty when it is none of them.
struct OtherPicture {
    std::string format;
    int width = 0;
    int height = 0;
};
OtherPicture SniffOtherPicture(const std::uint8_t* data, std::size_t size);

}  // namespace cgpack
