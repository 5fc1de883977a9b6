#include "framework/WineInternet.h"

#include <windows.h>

#include "framework/SystemFunction.h"

namespace framework {
namespace {

// Whether the bytes read as text of the ANSI code page and written back in
// it are the same bytes.
bool SurvivesAnsiRoundTrip(const std::string& bytes) {
    if (bytes.empty()) return true;
    const int size = static_cast<int>(bytes.size());
    const int units = ::MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
    if (units <= 0) return false;
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    ::MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes.data(), size, wide.data(), units);
    BOOL lossy = FALSE;
    const int length = ::WideCharToMultiByte(CP_ACP, 0, wide.data(), units, nullptr, 0, nullptr, &lossy);
    if (length != size || lossy) return false;
    std::string back(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_ACP, 0, wide.data(), units, back.data(), length, nullptr, nullptr);
    return back == bytes;
}

}  // namespace

std::string EscapeBeyondAscii(const std::string& address) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(address.size());
    for (const char c : address) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            out.push_back(c);
            continue;
        }
        out.push_back('%');
        out.push_back(kDigits[byte >> 4]);
        out.push_back(kDigits[byte & 0x0F]);
    }
    return out;
}

std::string AddressForWinInet(const std::string& address) {
    if (!RunningUnderWine() || SurvivesAnsiRoundTrip(address)) return address;
    return EscapeBeyondAscii(address);
}

}  // namespace framework
