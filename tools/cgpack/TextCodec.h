#pragma once
// Conversions between UTF-8 (what operators edit) and GBK, code page 936 (what
// the client reads): iconv on Linux, the Win32 code page functions on Windows.
#include <cstddef>
#include <string>
#include <string_view>

namespace cgpack {

struct Conversion {
    bool ok = false;
    std::string text;
    std::string error;  // "line L, column C: ..." when not ok
};

// Fails on bytes that are not UTF-8 and on characters without a GBK form.
Conversion Utf8ToGbk(std::string_view utf8);
// Never fails: a byte sequence that is not GBK becomes U+FFFD.
std::string GbkToUtf8(std::string_view gbk);

// A document saved as UTF-16 (Notepad's "Unicode" and "Unicode big endian"),
// with or without its byte-order mark.
enum class Utf16Order { None, LittleEndian, BigEndian };
Utf16Order DetectUtf16(std::string_view bytes) noexcept;
// The document as UTF-8, without the byte-order mark.
std::string Utf16DocumentToUtf8(std::string_view bytes, Utf16Order order);
// "UTF-16 (little-endian)" ...
const char* Utf16Name(Utf16Order order) noexcept;

// Whether every byte above 0x7f belongs to a well-formed GBK pair (or is
// 0x80, the euro sign of code page 936).
bool IsWellFormedGbk(std::string_view text) noexcept;

}  // namespace cgpack
