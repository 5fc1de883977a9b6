#include <windows.h>

#include <string>

#include "util/Ccommon.h"

bool WideToOem(const wchar_t* text, char* out, std::size_t capacity) {
    const int needed = ::WideCharToMultiByte(CP_OEMCP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (needed <= 0 || static_cast<std::size_t>(needed) > capacity) return false;
    return ::WideCharToMultiByte(CP_OEMCP, 0, text, -1, out, needed, nullptr, nullptr) == needed;
}

void Utf8ToOem(const char* text, char out[255]) {
    out[0] = '\0';
    const int units = ::MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    if (units <= 1) return;
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), units);
    wide.resize(static_cast<std::size_t>(units - 1));

    // Keep the longest run of whole characters whose OEM form fits 254 bytes.
    std::size_t keep = wide.size();
    for (;;) {
        const int bytes = keep == 0 ? 0
                                    : ::WideCharToMultiByte(CP_OEMCP, 0, wide.data(), static_cast<int>(keep), nullptr,
                                                            0, nullptr, nullptr);
        if (bytes <= 254) {
            if (bytes > 0) {
                ::WideCharToMultiByte(CP_OEMCP, 0, wide.data(), static_cast<int>(keep), out, bytes, nullptr,
                                      nullptr);
            }
            out[bytes > 0 ? bytes : 0] = '\0';
            return;
        }
        // Drop at least the excess, and never half a surrogate pair.
        std::size_t drop = static_cast<std::size_t>(bytes - 254 + 1) / 2;
        if (drop == 0) drop = 1;
        keep = keep > drop ? keep - drop : 0;
        if (keep > 0 && wide[keep - 1] >= 0xD800 && wide[keep - 1] <= 0xDBFF) --keep;
    }
}
