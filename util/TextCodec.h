#pragma once
// The client's one place where bytes become text and text becomes bytes.
// Inside the client text is UTF-16 (std::u16string) from where it enters to
// where it is drawn, whatever the system's own code page: the settings
// document is read as UTF-8 or in the code page the package names, the
// platform service's UTF-8 and the pages' UTF-16 are kept as they come.
// Code pages go through the system's converter (Windows' own tables, iconv
// elsewhere); UTF-8 never does, so it reads the same on every system.
#include <cstddef>
#include <string>
#include <string_view>

namespace util {

// The code page of packages that name none: GBK, as operators write them.
constexpr unsigned kDefaultCodePage = 936;
constexpr unsigned kUtf8CodePage = 65001;

// Each byte that does not belong to well-formed UTF-8 (malformed, overlong,
// a surrogate, beyond U+10FFFF) becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view utf8);
// An unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);
// Offset of the first byte that does not belong to well-formed UTF-8, or npos.
std::size_t FindInvalidUtf8(std::string_view bytes) noexcept;

// What Windows makes of a code page number a package names.
enum class CodePageSupport {
    Unknown,   // no code page of Windows 7 to 11, or the system's own (CP_ACP ...)
    Refused,   // one Windows has, but a settings document cannot be read in it
    Readable,  // ASCII is ASCII, and no shift sequence changes what the bytes after it mean
};
// The same answer on every system: a package reads alike everywhere.
CodePageSupport SupportOf(unsigned codePage) noexcept;
// A readable code page this system converts (on Windows, every one from 7
// on carries; elsewhere all of them too, those iconv lacks at least for
// their ASCII).
bool CanConvertCodePage(unsigned codePage);
// Bytes the code page does not define become the system's replacement
// character. Call only with a code page CanConvertCodePage accepts.
std::u16string DecodeCodePage(unsigned codePage, std::string_view bytes);
// Characters without a form in the code page become '?'.
std::string EncodeCodePage(unsigned codePage, std::u16string_view text);

// The length a text had in the client's fixed-width fields on a Chinese
// system, which held GBK bytes: 1 for an ASCII character, 2 for any other,
// 4 for one beyond U+FFFF. Limits counted this way never let a text through
// that a Chinese system would have cut.
std::size_t FieldLength(std::u16string_view text) noexcept;
// The longest start of `text` whose FieldLength is at most `maxLength`,
// cut between characters, never inside one.
std::u16string CutToField(std::u16string_view text, std::size_t maxLength);

// Decimal reading of a text as C's atoi reads it (blanks, an optional sign,
// ASCII digits up to the first other character); saturates instead of
// overflowing. Digits of other scripts are no digits, on any system.
int ReadDecimal(std::u16string_view text) noexcept;

}  // namespace util
