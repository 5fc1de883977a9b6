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
    // A hidden or minimised companion has nothing to show on top.
    if (!::IsWindowVisible(companion) || ::IsIconic(companion)) return;
    // Shown again, the companion's X window is mapped anew on top of the X
    // stack, in every Wine we run on. Neither call activates it.
    ::ShowWindow(companion, SW_HIDE);
    ::ShowWindow(companion, SW_SHOWNA);
}

}  // namespace skin
