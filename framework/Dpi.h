#pragma once
// The dots per inch a window is drawn at, and the few calls that depend on
// it, from the newest functions the system has: GetDpiForWindow and
// AdjustWindowRectExForDpi (Windows 10), GetDpiForMonitor (Windows 8.1),
// else the system's own DPI, which on Windows 7 every window has. Each is
// looked up at run time, so the program still starts where it is missing.
#include <windows.h>

namespace framework {

// Sent to a top-level window whose DPI changes (moved to another monitor, or
// the display's scale changed): the new DPI in the low word of wParam, the
// suggested window rectangle in lParam.
constexpr UINT kDpiChangedMessage = 0x02E0;

// The window's DPI; 96 when nothing can tell.
int WindowDpi(HWND hwnd) noexcept;
// The DPI the system made its metrics and stock fonts for.
int SystemDpi() noexcept;
// AdjustWindowRectEx for a window at `dpi`.
void AdjustWindowRectForDpi(RECT& rect, DWORD style, DWORD exStyle, int dpi) noexcept;
// A dialog made from a template would otherwise be resized, with its
// controls and fonts, by the system at a DPI change: our windows lay
// themselves out at the new scale.
void KeepOwnLayoutOnDpiChange(HWND dialog) noexcept;

// The new DPI and the suggested rectangle of a kDpiChangedMessage.
inline int DpiOfMessage(WPARAM wParam) noexcept { return LOWORD(wParam); }
inline const RECT* SuggestedRect(LPARAM lParam) noexcept { return reinterpret_cast<const RECT*>(lParam); }

}  // namespace framework
