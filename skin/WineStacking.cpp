#include "skin/WineStacking.h"

namespace skin {

bool RunningUnderWine() noexcept {
    static const bool underWine = [] {
        HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
        return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
    }();
    return underWine;
}

void RestackCompanionUnderWine(HWND companion) noexcept {
    if (!RunningUnderWine() || companion == nullptr) return;
    // A companion the player minimised, or one hidden on purpose, stays so.
    if (!::IsWindowVisible(companion) || ::IsIconic(companion)) return;
    ::ShowWindow(companion, SW_HIDE);
    ::ShowWindow(companion, SW_SHOWNA);
}

}  // namespace skin
