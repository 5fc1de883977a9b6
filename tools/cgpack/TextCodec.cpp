#include "tools/cgpack/TextCodec.h"

#include <cstdint>
#include <cstdio>

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

namespace cgpack {
namespace {

constexpr unsigned kCodePage936 = 936;

// One code point from UTF-8 at `pos`; false for malformed, overlong and
// surrogate sequences.
bool DecodeUtf8(std::string_view s, std::size_t pos, char32_t& cp, std::size_t& length) noexcept {
    const auto b0 = static_cast<std::uint8_t>(s[pos]);
    if (b0 < 0x80) {
        cp = b0;
        length = 1;
        return true;
    }
    char32_t min;
    if ((b0 & 0xe0) == 0xc0) { length = 2; cp = b0 & 0x1f; min = 0x80; }
    else if ((b0 & 0xf0) == 0xe0) { length = 3; cp = b0 & 0x0f; min = 0x800; }
    else if ((b0 & 0xf8) == 0xf0) { length = 4; cp = b0 & 0x07; min = 0x10000; }
    else return false;
    if (s.size() - pos < length) return false;
    for (std::size_t i = 1; i < length; ++i) {
        const auto b = static_cast<std::uint8_t>(s[pos + i]);
        if ((b & 0xc0) != 0x80) return false;
        cp = (cp << 6) | (b & 0x3f);
    }
    return cp >= min && cp <= 0x10ffff && (cp < 0xd800 || cp > 0xdfff);
}

[[maybe_unused]] void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xc0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xe0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3f)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
    } else {
        out.push_back(static_cast<char>(0xf0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3f)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3f)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
    }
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

std::string DecodeGbk(std::string_view gbk) {
    if (gbk.empty()) return {};
    const int wideLength = ::MultiByteToWideChar(kCodePage936, 0, gbk.data(), static_cast<int>(gbk.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(wideLength), L'\0');
    ::MultiByteToWideChar(kCodePage936, 0, gbk.data(), static_cast<int>(gbk.size()), wide.data(), wideLength);
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, out.data(), length, nullptr, nullptr);
    return out;
}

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

std::string DecodeGbk(std::string_view gbk) {
    const Iconv iconv{"UTF-8", "CP936"};
    std::string out;
    for (std::size_t pos = 0; pos < gbk.size();) {
        const auto b = static_cast<std::uint8_t>(gbk[pos]);
        if (b < 0x80) {
            out.push_back(static_cast<char>(b));
            ++pos;
            continue;
        }
        if (b != 0x80 && pos + 1 < gbk.size() && iconv.Convert(gbk.substr(pos, 2), out)) {
            pos += 2;
        } else if (iconv.Convert(gbk.substr(pos, 1), out)) {
            ++pos;
        } else {
            AppendUtf8(out, 0xfffd);
            ++pos;
        }
    }
    return out;
}

#endif

}  // namespace

std::size_t FindInvalidUtf8(std::string_view text) noexcept {
    for (std::size_t pos = 0; pos < text.size();) {
        char32_t cp;
        std::size_t length;
        if (!DecodeUtf8(text, pos, cp, length)) return pos;
        pos += length;
    }
    return std::string_view::npos;
}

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

Conversion Utf8ToGbk(std::string_view utf8) {
    Conversion result;
    const GbkEncoder encoder;
    result.text.reserve(utf8.size());
    for (std::size_t pos = 0; pos < utf8.size();) {
        char32_t cp;
        std::size_t length;
        if (!DecodeUtf8(utf8, pos, cp, length)) {
            result.error = Where(utf8, pos) + ": bytes that are not UTF-8";
            result.text.clear();
            return result;
        }
        if (cp < 0x80) {
            result.text.push_back(static_cast<char>(cp));
        } else if (!encoder.Encode(utf8.substr(pos, length), result.text)) {
            char code[16];
            std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(cp));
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

std::string GbkToUtf8(std::string_view gbk) { return DecodeGbk(gbk); }

}  // namespace cgpack
