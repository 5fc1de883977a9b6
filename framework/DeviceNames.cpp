#include "framework/DeviceNames.h"

namespace framework {
namespace {

template <typename Char>
Char UpperAscii(Char c) noexcept {
    return c >= 'a' && c <= 'z' ? static_cast<Char>(c - 'a' + 'A') : c;
}

template <typename Char>
bool StartsAs(std::basic_string_view<Char> base, const char* ascii) noexcept {
    for (std::size_t i = 0; ascii[i] != '\0'; ++i) {
        if (i >= base.size() || UpperAscii(base[i]) != static_cast<Char>(ascii[i])) return false;
    }
    return true;
}

// What Windows looks at: the name up to its first dot (or a stream's colon),
// without the blanks before it.
template <typename Char>
bool IsDevice(std::basic_string_view<Char> name) noexcept {
    std::size_t end = 0;
    while (end < name.size() && name[end] != '.' && name[end] != ':') ++end;
    while (end > 0 && name[end - 1] == ' ') --end;
    const std::basic_string_view<Char> base = name.substr(0, end);
    if (base.size() == 3) {
        for (const char* device : {"CON", "PRN", "AUX", "NUL"}) {
            if (StartsAs(base, device)) return true;
        }
        return false;
    }
    if (base.size() != 4 || !(StartsAs(base, "COM") || StartsAs(base, "LPT"))) return false;
    const Char digit = base[3];
    return (digit >= '1' && digit <= '9') || digit == Char(0xB9) || digit == Char(0xB2) || digit == Char(0xB3);
}

}  // namespace

bool IsDeviceName(std::u16string_view name) noexcept { return IsDevice(name); }

bool IsDeviceName(std::wstring_view name) noexcept { return IsDevice(name); }

}  // namespace framework
