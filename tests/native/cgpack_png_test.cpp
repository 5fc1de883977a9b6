/*
 * Builds PNG files byte by byte, sound and broken, and checks what InspectPng reports for them.
 * Chunk frames data with its length and a correct CRC, and Png wraps raw rows in such chunks
 * without checking that they fit the header. A case with bad rows therefore carries no framing
 * defect besides.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <zlib.h>

#include "tests/support/PngWriter.h"
#include "tools/cgpack/PngInfo.h"

namespace {

void Put32(std::string& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(v >> shift));
}

std::string Chunk(const std::string& type, const std::string& data) {
    std::string out;
    // The length counts the data alone, while the CRC below covers type and data, so the empty
    // IEND has length 0 but a CRC over its four type bytes.
    Put32(out, static_cast<std::uint32_t>(data.size()));
    const std::string body = type + data;
    out += body;
    Put32(out, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
    return out;
}

// A picture whose image data is `raw` (filter bytes included), as given.
std::string Png(int width, int height, int depth, int colourType, int interlace, const std::string& raw) {
    std::string header;
    Put32(header, static_cast<std::uint32_t>(width));
    Put32(header, static_cast<std::uint32_t>(height));
    header += {static_cast<char>(depth), static_cast<char>(colourType), 0, 0, static_cast<char>(interlace)};
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(size, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
             static_cast<uLong>(raw.size()));
    // compress has set size to the bytes it wrote; without this cut the spare zeros up to
    // compressBound would end up inside IDAT.
    packed.resize(size);
    return std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", header) + Chunk("IDAT", packed) + Chunk("IEND", "");
}

cgpack::PngInfo Inspect(const std::string& png) {
    return cgpack::InspectPng(reinterpret_cast<const std::uint8_t*>(png.data()), png.size());
}

TEST(CgpackPng, ReadsTheSizeOfDecodablePictures) {
    struct Case {
        const char* name;
        std::string png;
        int width, height;
    };
    // Strings holding zero bytes need their explicit length. The interlaced 15 is 9 pixels plus a
    // filter byte for each of the 1 + 1 + 1 + 2 + 1 = 6 pass rows.
    const Case cases[] = {
        {"RGBA", testing_support::SolidPng(7, 5, 0x11223344), 7, 5},
        // 1-bit grey, 9 pixels wide: two bytes a row.
        {"1-bit grey", Png(9, 2, 1, 0, 0, std::string("\0\xff\x80\0\x00\x00", 6)), 9, 2},
        // Interlaced 3 x 3 grey: passes of 1x1, 1x1, 2x1, 1x2 and 3x1 pixels, 15 bytes with filters.
        {"interlaced", Png(3, 3, 8, 0, 1, std::string(15, '\0')), 3, 3},
    };
    for (const Case& c : cases) {
        const cgpack::PngInfo info = Inspect(c.png);
        EXPECT_TRUE(info.ok) << c.name << ": " << info.problem;
        EXPECT_EQ(info.width, c.width) << c.name;
        EXPECT_EQ(info.height, c.height) << c.name;
    }
}

TEST(CgpackPng, FindsWhatADecoderWouldRefuse) {
    const std::string good = testing_support::SolidPng(6, 4, 0xff0000ff);
    std::string wrongCrc = good;
    // Signature, length and type take 16 bytes, so byte 20 is IHDR data, which no longer matches
    // its stored CRC.
    wrongCrc[20] ^= 1;  // inside IHDR's width
    // An IEND chunk is 12 bytes: length, type and CRC of 4 each.
    const std::string noEnd = good.substr(0, good.size() - 12);
    struct Case {
        const char* name;
        std::string png;
        const char* problem;
    };
    // A row of 4 grey 8-bit pixels is 5 bytes with its filter, so 3 rows need 15, not 10, and 2
    // rows need 10, not 11. Filter 5 is one past the last defined. Cutting 20 bytes removes IEND
    // and 8 more, ending inside the chunk before it.
    const Case cases[] = {
        {"no signature", "GIF89a....", "no PNG signature"},
        {"wrong CRC", wrongCrc, "chunk IHDR has a wrong CRC"},
        {"cut inside a chunk", good.substr(0, good.size() - 20), "truncated inside a chunk"},
        {"no IEND", noEnd, "no IEND chunk"},
        {"a row short", Png(4, 3, 8, 0, 0, std::string(10, '\0')), "fewer rows"},
        {"a byte too many", Png(4, 2, 8, 0, 0, std::string(11, '\0')), "more bytes"},
        {"interlaced a byte short", Png(3, 3, 8, 0, 1, std::string(14, '\0')), "fewer rows"},
        {"unknown filter", Png(2, 1, 8, 0, 0, std::string("\x05\0\0", 3)), "unknown row filter"},
        {"impossible depth", Png(2, 1, 3, 2, 0, std::string(4, '\0')), "colour type and bit depth"},
        {"palette without PLTE", Png(2, 1, 8, 3, 0, std::string(3, '\0')), "without a PLTE"},
    };
    for (const Case& c : cases) {
        const cgpack::PngInfo info = Inspect(c.png);
        EXPECT_FALSE(info.ok) << c.name;
        EXPECT_NE(info.problem.find(c.problem), std::string::npos) << c.name << ": " << info.problem;
    }
}

}  // namespace
