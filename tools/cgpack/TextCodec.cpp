#include "tools/cgpack/TextCodec.h"

#include <cstdint>
#include <cstdio>

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

#include "util/TextCodec.h"

namespace cgpack {
namespace {

constexpr unsigned kCodePage936 = 936;

// Bytes in one UTF-8 character, from its first byte (the text is known to be UTF-8).
std::size_t Utf8Length(std::uint8_t first) noexcept {
    return first < 0x80 ? 1 : first < 0xe0 ? 2 : first < 0xf0 ? 3 : 4;
}

// The code point of one well-formed UTF-8 character.
char32_t CodePoint(std::string_view utf8Char) {
    const std::u16string units = util::Utf8ToUtf16(utf8Char);
    if (units.size() == 2) return 0x10000 + ((char32_t{units[0]} - 0xd800) << 10) + (char32_t{units[1]} - 0xdc00);
    return units.empty() ? 0 : char32_t{units[0]};
}

std::string Where(std::string_view s, std::size_t pos) {
    int line = 1, column = 1;
    for (std::size_t i = 0; i < pos; ++i) {
        if (s[i] == '\n') {
            ++line;
            column = 1;
        } else if ((static_cast<std::uint8_t>(s[i]) & 0xc0) != 0x80) {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

#ifdef _WIN32

// The GBK bytes of one character, or false when code page 936 has none.
class GbkEncoder {
public:
    bool Encode(std::string_view utf8Char, std::string& out) const {
        wchar_t wide[2];
        const int wideLength = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8Char.data(),
                                                     static_cast<int>(utf8Char.size()), wide, 2);
        if (wideLength <= 0) return false;
        char bytes[8];
        BOOL usedDefault = FALSE;
        const int n = ::WideCharToMultiByte(kCodePage936, WC_NO_BEST_FIT_CHARS, wide, wideLength, bytes,
                                            sizeof bytes, nullptr, &usedDefault);
        if (n <= 0 || usedDefault) return false;
        out.append(bytes, static_cast<std::size_t>(n));
        return true;
    }
};

#else

// iconv's descriptor, owned; code page 936 as Windows has it (0x80 is the euro sign).
class Iconv {
public:
    Iconv(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~Iconv() {
        if (m_cd != reinterpret_cast<iconv_t>(-1)) iconv_close(m_cd);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;

    // Converts all of `in`; false when iconv refuses any of it.
    bool Convert(std::string_view in, std::string& out) const {
        if (m_cd == reinterpret_cast<iconv_t>(-1)) return false;
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        char buffer[16];
        char* src = const_cast<char*>(in.data());
        std::size_t srcLeft = in.size();
        char* dst = buffer;
        std::size_t dstLeft = sizeof buffer;
        if (iconv(m_cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<std::size_t>(-1) || srcLeft != 0) return false;
        out.append(buffer, sizeof buffer - dstLeft);
        return true;
    }

private:
    iconv_t m_cd;
};

class GbkEncoder {
public:
    bool Encode(std::string_view utf8Char, std::string& out) const { return m_iconv.Convert(utf8Char, out); }

private:
    Iconv m_iconv{"CP936", "UTF-8"};
};

#endif

}  // namespace

bool IsWellFormedGbk(std::string_view text) noexcept {
    for (std::size_t pos = 0; pos < text.size(); ++pos) {
        const auto b = static_cast<std::uint8_t>(text[pos]);
        if (b <= 0x80) continue;
        if (b == 0xff || pos + 1 == text.size()) return false;
        const auto trail = static_cast<std::uint8_t>(text[++pos]);
        if (trail < 0x40 || trail == 0x7f || trail == 0xff) return false;
    }
    return true;
}

Utf16Order DetectUtf16(std::string_view bytes) noexcept {
    if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') return Utf16Order::LittleEndian;
    if (bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF') return Utf16Order::BigEndian;
    // Without the mark: an INI text is mostly ASCII, so one byte of most pairs is 0.
    std::size_t pairs = 0, lowFirst = 0, highFirst = 0;
    for (std::size_t pos = 0; pos + 1 < bytes.size() && pairs < 512; pos += 2, ++pairs) {
        if (bytes[pos] != '\0' && bytes[pos + 1] == '\0') ++lowFirst;
        if (bytes[pos] == '\0' && bytes[pos + 1] != '\0') ++highFirst;
    }
    if (pairs == 0) return Utf16Order::None;
    if (lowFirst * 2 > pairs && highFirst * 8 < lowFirst) return Utf16Order::LittleEndian;
    if (highFirst * 2 > pairs && lowFirst * 8 < highFirst) return Utf16Order::BigEndian;
    return Utf16Order::None;
}

std::string Utf16DocumentToUtf8(std::string_view bytes, Utf16Order order) {
    std::u16string units;
    units.reserve(bytes.size() / 2);
    const bool little = order == Utf16Order::LittleEndian;
    for (std::size_t pos = 0; pos + 1 < bytes.size(); pos += 2) {
        const auto first = static_cast<std::uint8_t>(bytes[pos]), second = static_cast<std::uint8_t>(bytes[pos + 1]);
        units.push_back(static_cast<char16_t>(little ? first | second << 8 : second | first << 8));
    }
    if (!units.empty() && units.front() == u'\xFEFF') units.erase(0, 1);
    return util::Utf16ToUtf8(units);
}

const char* Utf16Name(Utf16Order order) noexcept {
    return order == Utf16Order::BigEndian ? "UTF-16 big-endian (Notepad's \"Unicode big endian\")"
                                          : "UTF-16 little-endian (Notepad's \"Unicode\")";
}

Conversion Utf8ToGbk(std::string_view utf8) {
    Conversion result;
    const GbkEncoder encoder;
    result.text.reserve(utf8.size());
    if (const std::size_t bad = util::FindInvalidUtf8(utf8); bad != std::string_view::npos) {
        result.error = Where(utf8, bad) + ": bytes that are not UTF-8";
        return result;
    }
    for (std::size_t pos = 0; pos < utf8.size();) {
        const auto first = static_cast<std::uint8_t>(utf8[pos]);
        const std::size_t length = Utf8Length(first);
        if (first < 0x80) {
            result.text.push_back(static_cast<char>(first));
        } else if (!encoder.Encode(utf8.substr(pos, length), result.text)) {
            char code[16];
            std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(CodePoint(utf8.substr(pos, length))));
            result.error = Where(utf8, pos) + ": character " + std::string(utf8.substr(pos, length)) + " (" + code +
                           ") has no GBK form";
            result.text.clear();
            return result;
        }
        pos += length;
    }
    result.ok = true;
    return result;
}

std::string GbkToUtf8(std::string_view gbk) { return util::Utf16ToUtf8(util::DecodeCodePage(kCodePage936, gbk)); }

}  // namespace cgpack
