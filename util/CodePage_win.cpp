// Code pages through Windows' own converter: the tables every Windows from 7
// on carries for every code page, so the client ships none of its own.
#include <windows.h>

#include <string>

#include "util/TextCodec.h"

namespace util {
namespace {

// CP_ACP, CP_OEMCP, CP_MACCP and CP_THREAD_ACP name the system's own code
// pages, and CP_SYMBOL no text at all: a package naming them would read
// differently from system to system.
bool IsPseudoCodePage(unsigned codePage) noexcept { return codePage <= 3 || codePage == 42; }

}  // namespace

// The shared table decides, so that cgpack's verdict is this one; a Windows
// without the page's tables (none from 7 on) reads as if none were named.
bool CanConvertCodePage(unsigned codePage) {
    return SupportOf(codePage) == CodePageSupport::Readable && ::IsValidCodePage(codePage);
}

std::u16string DecodeCodePage(unsigned codePage, std::string_view bytes) {
    if (bytes.empty() || IsPseudoCodePage(codePage)) return std::u16string();
    if (codePage == kUtf8CodePage) return Utf8ToUtf16(bytes);
    const int size = static_cast<int>(bytes.size());
    const int units = ::MultiByteToWideChar(codePage, 0, bytes.data(), size, nullptr, 0);
    if (units <= 0) return std::u16string();
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    const int written = ::MultiByteToWideChar(codePage, 0, bytes.data(), size, wide.data(), units);
    return std::u16string(wide.begin(), wide.begin() + (written > 0 ? written : 0));
}

std::string EncodeCodePage(unsigned codePage, std::u16string_view text) {
    if (text.empty() || IsPseudoCodePage(codePage)) return std::string();
    if (codePage == kUtf8CodePage) return Utf16ToUtf8(text);
    const std::wstring wide(text.begin(), text.end());
    const int size = static_cast<int>(wide.size());
    // The system's own mapping, best fit included: what the client has always
    // made of an address's text on a system of that code page.
    const int bytes = ::WideCharToMultiByte(codePage, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return std::string();
    std::string out(static_cast<std::size_t>(bytes), '\0');
    const int written = ::WideCharToMultiByte(codePage, 0, wide.data(), size, out.data(), bytes, nullptr, nullptr);
    out.resize(written > 0 ? static_cast<std::size_t>(written) : 0);
    return out;
}

}  // namespace util
