#include "framework/Text.h"

#include <windows.h>

namespace framework {

std::wstring AcpToWide(const char* text) {
    if (text == nullptr || text[0] == '\0') return {};
    const int units = ::MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (units <= 1) return {};
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    if (::MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), units) != units) return {};
    wide.resize(static_cast<std::size_t>(units - 1));
    return wide;
}

}  // namespace framework
