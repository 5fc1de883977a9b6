#include "skin/WineStacking.h"

#include <vector>

#include "framework/SystemFunction.h"

namespace skin {
namespace {

// The visible windows the companion owns, directly or through one another,
// that its own thread made (an alert of its page, a question it asks), in
// the z-order EnumWindows walks: topmost first.
struct OwnedPopups {
    HWND companion;
    DWORD thread;
    std::vector<HWND> found;
};

bool OwnedByCompanion(HWND window, HWND companion) noexcept {
    for (HWND owner = ::GetWindow(window, GW_OWNER); owner != nullptr; owner = ::GetWindow(owner, GW_OWNER)) {
        if (owner == companion) return true;
    }
    return false;
}

BOOL CALLBACK CollectOwnedPopup(HWND window, LPARAM param) noexcept {
    auto* popups = reinterpret_cast<OwnedPopups*>(param);
    if (::IsWindowVisible(window) && ::GetWindowThreadProcessId(window, nullptr) == popups->thread &&
        OwnedByCompanion(window, popups->companion)) {
        popups->found.push_back(window);
    }
    return TRUE;
}

}  // namespace

void RestackCompanionUnderWine(HWND companion) noexcept {
    if (!framework::RunningUnderWine() || companion == nullptr) return;
    // A hidden or minimised companion has nothing to show on top.
    if (!::IsWindowVisible(companion) || ::IsIconic(companion)) return;
    // Wine lifts a window's X window to the top only when it is shown while
    // no visible window lies above it in Wine's own z-order; the companion's
    // popups do, so they are taken down first and shown again after it,
    // lowest first, each then the topmost of all and lifted in turn. None of
    // these calls activates a window: the owner keeps the activation and the
    // focus, and a modal popup stays modal.
    OwnedPopups popups{companion, ::GetWindowThreadProcessId(companion, nullptr), {}};
    ::EnumWindows(CollectOwnedPopup, reinterpret_cast<LPARAM>(&popups));
    for (HWND popup : popups.found) ::ShowWindow(popup, SW_HIDE);
    ::ShowWindow(companion, SW_HIDE);
    ::ShowWindow(companion, SW_SHOWNA);
    for (auto popup = popups.found.rbegin(); popup != popups.found.rend(); ++popup) ::ShowWindow(*popup, SW_SHOWNA);
}

}  // namespace skin
