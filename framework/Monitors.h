#pragma once
// The monitor a window is on, from the system's list of monitors: maximised,
// full screen and every place laid out on the work area use the window's own
// monitor, never only the primary one.
#include <windows.h>

#include "framework/MonitorChoice.h"

namespace framework {

// The monitor `window` is on, or the one the rectangle is on; the primary
// screen and its work area when the system lists none.
MonitorArea MonitorOf(HWND window) noexcept;
MonitorArea MonitorOf(const RECT& rect) noexcept;

// A rectangle in screen coordinates as WINDOWPLACEMENT holds it for a
// top-level window: relative to the primary monitor's work area.
RECT ScreenToWorkspace(const RECT& screen) noexcept;

inline RECT ToRect(const ScreenBox& b) noexcept { return RECT{b.left, b.top, b.right, b.bottom}; }
inline RECT WorkAreaOf(HWND window) noexcept { return ToRect(MonitorOf(window).work); }
inline RECT MonitorRectOf(HWND window) noexcept { return ToRect(MonitorOf(window).monitor); }

}  // namespace framework
