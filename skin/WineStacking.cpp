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
    // Wine keeps an owned window above its owner and drops a move to where
    // it already is, so the companion is let go of its owner for a moment:
    // put below it, which Wine does not pass on to X, then back on top, which
    // Wine passes on as a raise of its X window. Nothing is activated.
    const HWND owner = ::GetWindow(companion, GW_OWNER);
    if (owner == nullptr) return;
    constexpr UINT kKeep = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
    ::SetWindowLongPtrW(companion, GWLP_HWNDPARENT, 0);
    ::SetWindowPos(companion, owner, 0, 0, 0, 0, kKeep);
    ::SetWindowPos(companion, HWND_TOP, 0, 0, 0, 0, kKeep);
    ::SetWindowLongPtrW(companion, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
}

}  // namespace skin
