#include "framework/Monitors.h"

#include <vector>

namespace framework {
namespace {

ScreenBox ToBox(const RECT& r) noexcept { return ScreenBox{r.left, r.top, r.right, r.bottom}; }

BOOL CALLBACK AddMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM list) noexcept {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (!::GetMonitorInfoW(monitor, &info)) return TRUE;
    try {
        reinterpret_cast<std::vector<MonitorArea>*>(list)->push_back({ToBox(info.rcMonitor), ToBox(info.rcWork)});
    } catch (...) {
        return FALSE;
    }
    return TRUE;
}

MonitorArea Primary() noexcept {
    RECT work{};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    return {{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)}, ToBox(work)};
}

}  // namespace

MonitorArea MonitorOf(const RECT& rect) noexcept {
    std::vector<MonitorArea> monitors;
    ::EnumDisplayMonitors(nullptr, nullptr, AddMonitor, reinterpret_cast<LPARAM>(&monitors));
    if (monitors.empty()) return Primary();
    return monitors[MonitorOfWindow(ToBox(rect), monitors)];
}

RECT ScreenToWorkspace(const RECT& screen) noexcept {
    MONITORINFO primary{};
    primary.cbSize = sizeof primary;
    if (!::GetMonitorInfoW(::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &primary)) return screen;
    RECT workspace = screen;
    ::OffsetRect(&workspace, primary.rcMonitor.left - primary.rcWork.left, primary.rcMonitor.top - primary.rcWork.top);
    return workspace;
}

// A minimised window is on the monitor it is restored to.
MonitorArea MonitorOf(HWND window) noexcept {
    RECT rect{};
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    if (::IsIconic(window) && ::GetWindowPlacement(window, &placement)) {
        rect = placement.rcNormalPosition;
    } else {
        ::GetWindowRect(window, &rect);
    }
    return MonitorOf(rect);
}

}  // namespace framework
