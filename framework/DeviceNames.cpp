#include "framework/DeviceNames.h"

namespace framework {

bool IsDeviceName(std::wstring_view name) noexcept {
    // What Windows looks at: the name up to its first dot (or a stream's
    // colon), without the blanks before it.
    std::size_t end = 0;
    while (end < name.size() && name[end] != L'.' && name[end] != L':') ++end;
    while (end > 0 && name[end - 1] == L' ') --end;
    if (end != 3 && end != 4) return false;
    static const wchar_t kNames[][4] = {L"CON", L"PRN", L"AUX", L"NUL", L"COM", L"LPT"};
    for (std::size_t n = 0; n < 6; ++n) {
        std::size_t same = 0;
        while (same < 3 && (name[same] >= L'a' && name[same] <= L'z' ? name[same] - L'a' + L'A' : name[same]) ==
                               kNames[n][same]) {
            ++same;
        }
        if (same < 3) continue;
        // The first four stand alone, COM and LPT take a digit.
        if (n < 4) return end == 3;
        const wchar_t digit = name[3];
        return end == 4 &&
               ((digit >= L'1' && digit <= L'9') || digit == L'\u00B9' || digit == L'\u00B2' || digit == L'\u00B3');
    }
    return false;
}

}  // namespace framework
