// Code pages through iconv, for the builds that run without Windows (the
// native tests, the fuzz targets and cgpack on Linux): glibc's tables of the
// Windows code pages.
#include <errno.h>
#include <iconv.h>

#include <cstdint>
#include <string>

#include "util/TextCodec.h"

namespace util {
namespace {

// iconv's name of a Windows code page.
std::string IconvName(unsigned codePage) {
    switch (codePage) {
        case kUtf8CodePage: return "UTF-8";
        case 54936: return "GB18030";
        case 20127: return "ASCII";
        case 20866: return "KOI8-R";
        case 21866: return "KOI8-U";
        case 20932: return "EUC-JP";
        case 51949: return "EUC-KR";
        case 10000: return "MACINTOSH";
        default: break;
    }
    if (codePage >= 28591 && codePage <= 28599) return "ISO-8859-" + std::to_string(codePage - 28590);
    if (codePage == 28603 || codePage == 28605) return "ISO-8859-" + std::to_string(codePage - 28590);
    return "CP" + std::to_string(codePage);
}

class Iconv {
public:
    Iconv(const std::string& to, const std::string& from) : m_cd(iconv_open(to.c_str(), from.c_str())) {}
    ~Iconv() {
        if (Valid()) iconv_close(m_cd);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    bool Valid() const noexcept { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // Converts all of `in`. Where iconv refuses the input (an undefined or
    // cut sequence, or a character without a form), `refused` says how to
    // go on: the input units it skips and the output it writes instead.
    template <typename Refused>
    std::string Convert(std::string_view in, std::size_t unitBytes, Refused refused) const {
        std::string out;
        if (!Valid()) return out;
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        char* src = const_cast<char*>(in.data());
        std::size_t srcLeft = in.size();
        char buffer[256];
        while (srcLeft > 0) {
            char* dst = buffer;
            std::size_t dstLeft = sizeof buffer;
            const std::size_t result = iconv(m_cd, &src, &srcLeft, &dst, &dstLeft);
            out.append(buffer, sizeof buffer - dstLeft);
            if (result != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
            const std::size_t skip = refused(std::string_view(src, srcLeft), out);
            const std::size_t bytes = skip * unitBytes < srcLeft ? skip * unitBytes : srcLeft;
            src += bytes;
            srcLeft -= bytes;
            iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        }
        // A converter that composes (Vietnamese) holds the last letter back
        // until it knows no mark follows.
        char* dst = buffer;
        std::size_t dstLeft = sizeof buffer;
        iconv(m_cd, nullptr, nullptr, &dst, &dstLeft);
        out.append(buffer, sizeof buffer - dstLeft);
        return out;
    }

private:
    iconv_t m_cd;
};

std::string Utf16Bytes(std::u16string_view text) {
    std::string bytes;
    bytes.reserve(text.size() * 2);
    for (char16_t unit : text) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}

std::u16string FromUtf16Bytes(const std::string& bytes) {
    std::u16string text;
    text.reserve(bytes.size() / 2);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        text.push_back(static_cast<char16_t>(static_cast<std::uint8_t>(bytes[i]) |
                                             (static_cast<std::uint8_t>(bytes[i + 1]) << 8)));
    }
    return text;
}

bool IsPseudoCodePage(unsigned codePage) noexcept { return codePage <= 3 || codePage == 42; }

}  // namespace

bool CanConvertCodePage(unsigned codePage) {
    if (IsPseudoCodePage(codePage) || codePage > 65535) return false;
    if (!Iconv("UTF-16LE", IconvName(codePage)).Valid()) return false;
    std::string ascii;
    for (char c = 0x20; c < 0x7F; ++c) ascii.push_back(c);
    return DecodeCodePage(codePage, ascii) == std::u16string(ascii.begin(), ascii.end());
}

std::u16string DecodeCodePage(unsigned codePage, std::string_view bytes) {
    if (bytes.empty() || IsPseudoCodePage(codePage)) return std::u16string();
    if (codePage == kUtf8CodePage) return Utf8ToUtf16(bytes);
    const Iconv iconv("UTF-16LE", IconvName(codePage));
    return FromUtf16Bytes(iconv.Convert(bytes, 1, [](std::string_view, std::string& out) {
        out.append("\xFD\xFF", 2);  // U+FFFD for the byte that starts no character
        return std::size_t{1};
    }));
}

std::string EncodeCodePage(unsigned codePage, std::u16string_view text) {
    if (text.empty() || IsPseudoCodePage(codePage)) return std::string();
    if (codePage == kUtf8CodePage) return Utf16ToUtf8(text);
    const Iconv iconv(IconvName(codePage), "UTF-16LE");
    return iconv.Convert(Utf16Bytes(text), 2, [](std::string_view rest, std::string& out) {
        out.push_back('?');
        // A surrogate pair is one character.
        const bool pair = rest.size() >= 4 && (static_cast<std::uint8_t>(rest[1]) & 0xFC) == 0xD8 &&
                          (static_cast<std::uint8_t>(rest[3]) & 0xFC) == 0xDC;
        return std::size_t{pair ? 2u : 1u};
    });
}

}  // namespace util
