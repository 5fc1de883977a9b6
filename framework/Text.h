#pragma once
// The client's texts are UTF-16 (std::u16string, see util/TextCodec.h); the
// window system takes them as wchar_t, the same 16-bit units on Windows.
#include <string>
#include <string_view>

namespace framework {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "the window system's text is UTF-16");

inline std::wstring Wide(std::u16string_view text) { return std::wstring(text.begin(), text.end()); }

inline std::u16string FromWide(std::wstring_view text) { return std::u16string(text.begin(), text.end()); }

inline std::u16string FromWide(const wchar_t* text) {
    return text == nullptr ? std::u16string() : FromWide(std::wstring_view(text));
}

}  // namespace framework
