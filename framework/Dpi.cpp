#include "framework/Dpi.h"

#include "framework/SystemFunction.h"

namespace framework {
namespace {

using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
using AdjustWindowRectExForDpiFn = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
using SetDialogDpiChangeBehaviorFn = BOOL(WINAPI*)(HWND, int, int);

constexpr int kDefaultDpi = 96;
constexpr int kEffectiveDpi = 0;      // MDT_EFFECTIVE_DPI
constexpr int kDisableAllDialogScaling = 1;  // DDC_DISABLE_ALL

template <typename Fn>
Fn User32Function(const char* name) noexcept {
    // user32 is loaded for the life of every program with a window.
    return LoadedFunction<Fn>(L"user32.dll", name);
}

GetDpiForMonitorFn MonitorDpiFunction() noexcept {
    // Loaded once and kept: shcore stays with the process like user32.
    static const GetDpiForMonitorFn function = []() -> GetDpiForMonitorFn {
        return ModuleFunction<GetDpiForMonitorFn>(::LoadLibraryW(L"shcore.dll"), "GetDpiForMonitor");
    }();
    return function;
}

}  // namespace

int SystemDpi() noexcept {
    HDC screen = ::GetDC(nullptr);
    if (screen == nullptr) return kDefaultDpi;
    const int dpi = ::GetDeviceCaps(screen, LOGPIXELSX);
    ::ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : kDefaultDpi;
}

int WindowDpi(HWND hwnd) noexcept {
    static const auto forWindow = User32Function<GetDpiForWindowFn>("GetDpiForWindow");
    if (forWindow != nullptr && hwnd != nullptr) {
        const UINT dpi = forWindow(hwnd);
        if (dpi > 0) return static_cast<int>(dpi);
    }
    if (const GetDpiForMonitorFn forMonitor = MonitorDpiFunction(); forMonitor != nullptr && hwnd != nullptr) {
        UINT x = 0, y = 0;
        if (SUCCEEDED(forMonitor(::MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), kEffectiveDpi, &x, &y)) && x > 0) {
            return static_cast<int>(x);
        }
    }
    return SystemDpi();
}

void AdjustWindowRectForDpi(RECT& rect, DWORD style, DWORD exStyle, int dpi) noexcept {
    static const auto forDpi = User32Function<AdjustWindowRectExForDpiFn>("AdjustWindowRectExForDpi");
    if (forDpi != nullptr && dpi != SystemDpi() && forDpi(&rect, style, FALSE, exStyle, static_cast<UINT>(dpi))) return;
    ::AdjustWindowRectEx(&rect, style, FALSE, exStyle);
}

void KeepOwnLayoutOnDpiChange(HWND dialog) noexcept {
    static const auto setBehaviour = User32Function<SetDialogDpiChangeBehaviorFn>("SetDialogDpiChangeBehavior");
    if (setBehaviour != nullptr && dialog != nullptr) {
        setBehaviour(dialog, kDisableAllDialogScaling, kDisableAllDialogScaling);
    }
}

}  // namespace framework
