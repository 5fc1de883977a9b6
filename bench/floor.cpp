// The floor for start-up: the least a Win32 program does to put one window
// on the screen. It then waits to be ended.
//
// Built with GC_PLATFORM_FLOOR it first does what the client's platform
// start-up does before any work of its own: it loads the same system DLLs
// (and common controls 6 through the same manifest), registers the common
// controls and starts Windows Sockets, OLE and GDI+. The difference between
// the two floors is the platform's price; the rest is the client's own.
#include <windows.h>

#ifdef GC_PLATFORM_FLOOR
#include <commctrl.h>
#include <mmsystem.h>
#include <ole2.h>
#include <shellapi.h>
#include <wininet.h>
#include <winsock2.h>

#include "framework/GdiPlus.h"

namespace {

void StartPlatform() {
    ::InitCommonControls();
    WSADATA sockets;
    ::WSAStartup(MAKEWORD(1, 1), &sockets);
    ::OleInitialize(nullptr);
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartup(&token, &input, nullptr);
    // Imported, as the client's are, although not called here.
    static void* volatile imported[] = {reinterpret_cast<void*>(&::InternetCloseHandle),
                                        reinterpret_cast<void*>(&::timeSetEvent),
                                        reinterpret_cast<void*>(&::Shell_NotifyIconW),
                                        reinterpret_cast<void*>(&::GetStockObject),
                                        reinterpret_cast<void*>(&::SysAllocString)};
    (void)imported;
}

}  // namespace
#endif

namespace {

LRESULT CALLBACK FloorProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    if (message == WM_DESTROY) {
        ::PostQuitMessage(0);
        return 0;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
#ifdef GC_PLATFORM_FLOOR
    StartPlatform();
#endif
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = FloorProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = L"BenchFloor";
    if (!::RegisterClassW(&windowClass)) return 1;
    HWND window = ::CreateWindowExW(0, windowClass.lpszClassName, L"Floor", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                    CW_USEDEFAULT, 640, 480, nullptr, nullptr, instance, nullptr);
    if (window == nullptr) return 1;
    ::ShowWindow(window, SW_SHOWNORMAL);
    ::UpdateWindow(window);
    MSG msg;
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) ::DispatchMessageW(&msg);
    return 0;
}
