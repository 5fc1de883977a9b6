/*
 * Decides whether a byte buffer is a complete PNG, and reads the size of a GIF, BMP or JPEG from
 * its header. InspectPng walks the chunks, joins the IDAT bodies and, once IEND is seen, hands
 * them to CheckImageData with the row layout that Passes derives from the IHDR fields. The first
 * problem found ends the work and comes back through Fail, so ok stays false and the size stays 0.
 * SniffOtherPicture is independent of that path.
 */
#include "tools/cgpack/PngInfo.h"

#include <cstring>
#include <vector>

#include <zlib.h>

namespace cgpack {
namespace {

// Big-endian, as PNG stores its numbers: the bytes 00 00 01 02 give 258. The caller must have made
// sure that four bytes are there.
std::uint32_t Read32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

PngInfo Fail(std::string problem) {
    PngInfo info;
    info.problem = std::move(problem);
    return info;
}

// 0 marks an unknown colour type. InspectPng calls this only after DepthAllowed has refused those,
// so the bits per pixel it derives are at least 1.
int SamplesPerPixel(int colourType) {
    switch (colourType) {
        case 0: return 1;  // grey
        case 2: return 3;  // RGB
        case 3: return 1;  // palette
        case 4: return 2;  // grey + alpha
        case 6: return 4;  // RGBA
        default: return 0;
    }
}

bool DepthAllowed(int colourType, int depth) {
    switch (colourType) {
        case 0: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
        case 3: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
        case 2: case 4: case 6: return depth == 8 || depth == 16;
        default: return false;
    }
}

// The rows the inflated image data must hold: per interlace pass, the number
// of rows and the bytes of each row including its filter-type byte.
struct Pass {
    std::uint64_t rows;
    std::uint64_t rowBytes;
};

std::vector<Pass> Passes(std::uint64_t width, std::uint64_t height, std::uint64_t bitsPerPixel, bool interlaced) {
    // Pixels are packed as bits and each row is rounded up to whole bytes, plus one for the filter
    // type: 10 pixels of 1 bit take 1 + (10 + 7) / 8 = 3 bytes.
    auto rowBytes = [&](std::uint64_t w) { return 1 + (w * bitsPerPixel + 7) / 8; };
    if (!interlaced) return {{height, rowBytes(width)}};
    // Adam7 interlacing: pass i takes every kStep[i]-th pixel from kStart[i] on, each pair being
    // x, then y.
    static const int kStart[7][2] = {{0, 0}, {4, 0}, {0, 4}, {2, 0}, {0, 2}, {1, 0}, {0, 1}};
    static const int kStep[7][2] = {{8, 8}, {8, 8}, {4, 8}, {4, 4}, {2, 4}, {2, 2}, {1, 2}};
    std::vector<Pass> passes;
    for (int i = 0; i < 7; ++i) {
        // Rounded up, so a last partial step still counts: at width 5, pass 3 starts at 2 and
        // steps by 4, giving (5 - 2 + 3) / 4 = 1 column. The comparison comes first because the
        // unsigned subtraction would wrap.
        const std::uint64_t w = width > std::uint64_t(kStart[i][0]) ? (width - kStart[i][0] + kStep[i][0] - 1) / kStep[i][0] : 0;
        const std::uint64_t h = height > std::uint64_t(kStart[i][1]) ? (height - kStart[i][1] + kStep[i][1] - 1) / kStep[i][1] : 0;
        // An empty pass has nothing in the stream, not even filter bytes; a 1 x 1 picture has only
        // the first of the seven passes.
        if (w != 0 && h != 0) passes.push_back({h, rowBytes(w)});
    }
    return passes;
}

// Inflates the concatenated IDAT data in pieces, checking each row's filter
// type, without ever holding the whole image.
std::string CheckImageData(const std::vector<std::uint8_t>& packed, const std::vector<Pass>& passes) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return "cannot start inflating";
    z.next_in = const_cast<Bytef*>(packed.data());
    z.avail_in = static_cast<uInt>(packed.size());

    std::size_t pass = 0;
    std::uint64_t row = 0, column = 0;  // position inside the current row
    std::uint64_t extra = 0;
    std::string problem;
    std::uint8_t buffer[16384];
    int rc = Z_OK;
    while (rc == Z_OK && problem.empty()) {
        z.next_out = buffer;
        z.avail_out = sizeof buffer;
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) {
            // Z_BUF_ERROR means no progress was possible. The output buffer is fresh in each
            // round, so it is the input that ran out before the stream's end.
            problem = rc == Z_BUF_ERROR ? "image data ends early (truncated)" : "image data does not inflate";
            break;
        }
        const std::size_t got = sizeof buffer - z.avail_out;
        for (std::size_t i = 0; i < got; ++i) {
            if (pass >= passes.size()) {
                // Surplus bytes are counted instead of ending the loop, so inflating goes on to
                // the end of the stream, where zlib compares its checksum.
                ++extra;
                continue;
            }
            if (column == 0 && buffer[i] > 4) {
                problem = "image data has an unknown row filter";
                break;
            }
            // With rowBytes 3 and rows 2, the sixth byte sets column and row back to 0 and moves
            // on to the next pass.
            if (++column == passes[pass].rowBytes) {
                column = 0;
                if (++row == passes[pass].rows) {
                    row = 0;
                    ++pass;
                }
            }
        }
        if (rc == Z_OK && got == 0 && z.avail_in == 0) {
            problem = "image data ends early (truncated)";
        }
    }
    // Problems are kept in a string instead of returned from the loop, so that zlib's state is
    // freed on those paths too.
    inflateEnd(&z);
    if (!problem.empty()) return problem;
    // The stream ended properly but too early. extra grows only after the last pass is full, so
    // this case and the next exclude each other.
    if (pass < passes.size()) return "image data holds fewer rows than the header promises";
    if (extra != 0) return "image data holds more bytes than the header promises";
    return {};
}

}  // namespace

PngInfo InspectPng(const std::uint8_t* data, std::size_t size) {
    static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (size < 8 || std::memcmp(data, kSignature, 8) != 0) return Fail("not a PNG picture (no PNG signature)");

    std::size_t pos = 8;
    bool seenHeader = false, seenPalette = false, seenEnd = false;
    int width = 0, height = 0, depth = 0, colourType = 0, interlace = 0;
    std::vector<std::uint8_t> packed;
    while (pos < size && !seenEnd) {
        // Length, type and CRC take four bytes each, so no chunk is shorter than 12. This also
        // keeps size - pos - 12 from wrapping in the next test.
        if (size - pos < 12) return Fail("truncated inside a chunk");
        const std::uint32_t length = Read32(data + pos);
        if (length > 0x7fffffffu || length > size - pos - 12) return Fail("truncated inside a chunk");
        const std::uint8_t* type = data + pos + 4;
        const std::uint8_t* body = type + 4;
        // The CRC covers type and body but not the length field, hence length + 4 bytes starting
        // at type.
        const std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, type, static_cast<uInt>(length + 4)));
        const std::string name(reinterpret_cast<const char*>(type), 4);
        if (crc != Read32(body + length)) return Fail("chunk " + name + " has a wrong CRC");

        if (!seenHeader) {
            if (name != "IHDR" || length != 13) return Fail("does not start with an IHDR chunk");
            const std::uint32_t w = Read32(body), h = Read32(body + 4);
            // The upper limit also lets both values fit an int.
            if (w == 0 || h == 0 || w > 0x7fffffffu || h > 0x7fffffffu) return Fail("IHDR gives an impossible size");
            width = static_cast<int>(w);
            height = static_cast<int>(h);
            depth = body[8];
            colourType = body[9];
            interlace = body[12];
            if (!DepthAllowed(colourType, depth)) return Fail("IHDR gives an impossible colour type and bit depth");
            if (body[10] != 0 || body[11] != 0 || interlace > 1) return Fail("IHDR names an unknown compression, filter or interlace method");
            seenHeader = true;
        } else if (name == "IHDR") {
            return Fail("has a second IHDR chunk");
        } else if (name == "PLTE") {
            seenPalette = true;
        } else if (name == "IDAT") {
            // The zlib stream may be split between IDAT chunks at any byte, so the bodies are
            // joined before inflating.
            packed.insert(packed.end(), body, body + length);
        } else if (name == "IEND") {
            seenEnd = true;
        } else if ((type[0] & 0x20) == 0) {
            // Bit 0x20 of the first letter is its lower-case bit. 'I' (0x49) lacks it, which marks
            // a critical chunk; 't' (0x74) has it, so such a chunk is skipped.
            return Fail("has an unknown critical chunk " + name);
        }
        pos += 12 + std::size_t{length};
    }
    if (!seenHeader) return Fail("has no IHDR chunk");
    if (colourType == 3 && !seenPalette) return Fail("palette picture without a PLTE chunk");
    if (packed.empty()) return Fail("has no image data (IDAT)");
    if (!seenEnd) return Fail("truncated: no IEND chunk");

    const std::uint64_t bitsPerPixel = std::uint64_t(SamplesPerPixel(colourType)) * std::uint64_t(depth);
    const std::string problem = CheckImageData(packed, Passes(std::uint64_t(width), std::uint64_t(height), bitsPerPixel, interlace == 1));
    if (!problem.empty()) return Fail(problem);

    PngInfo info;
    info.ok = true;
    info.width = width;
    info.height = height;
    return info;
}

OtherPicture SniffOtherPicture(const std::uint8_t* data, std::size_t size) {
    OtherPicture picture;
    // Neither helper checks bounds; the size test at the start of each branch covers the offsets
    // it reads.
    const auto little16 = [&](std::size_t at) { return data[at] | data[at + 1] << 8; };
    const auto little32 = [&](std::size_t at) {
        return static_cast<std::int32_t>(std::uint32_t{data[at]} | std::uint32_t{data[at + 1]} << 8 |
                                         std::uint32_t{data[at + 2]} << 16 | std::uint32_t{data[at + 3]} << 24);
    };
    if (size >= 10 && (std::memcmp(data, "GIF87a", 6) == 0 || std::memcmp(data, "GIF89a", 6) == 0)) {
        picture = {"GIF", little16(6), little16(8)};
    } else if (size >= 26 && data[0] == 'B' && data[1] == 'M' && little32(14) >= 40) {
        const std::int32_t height = little32(22);  // negative: rows stored top-down
        picture = {"BMP", little32(18), height < 0 ? -height : height};
    } else if (size >= 4 && data[0] == 0xff && data[1] == 0xd8 && data[2] == 0xff) {
        // The frame header (SOFn, not DHT, JPG or DAC) holds the size.
        for (std::size_t at = 2; at + 9 <= size && data[at] == 0xff;) {
            const std::uint8_t marker = data[at + 1];
            // 0xff may be repeated as fill before a marker code.
            if (marker == 0xff) {
                ++at;
                continue;
            }
            const std::size_t length = std::size_t{data[at + 2]} << 8 | data[at + 3];
            if (marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc) {
                // JPEG stores the height before the width, so the later pair of bytes is given
                // first.
                picture = {"JPEG", data[at + 7] << 8 | data[at + 8], data[at + 5] << 8 | data[at + 6]};
                break;
            }
            // The length counts its own two bytes but not the marker: a segment at 2 with length
            // 16 leads to 20.
            at += 2 + length;
        }
    }
    // Also catches a JPEG whose frame header was not found, since its size is still 0.
    if (picture.width <= 0 || picture.height <= 0) return {};
    return picture;
}

}  // namespace cgpack
