#include "tests/win/support/GameWindowHarness.h"

#include "chat/GmChatWnd.h"

namespace testing_support {
namespace {

constexpr UINT kCheck = WM_APP + 40;

CGameDialog* g_window = nullptr;
IGameScriptHost* CurrentWindow() { return g_window != nullptr ? &g_window->ScriptHost() : nullptr; }

}  // namespace

BOOL TestGameWindow::OnInitDialog() {
    const BOOL result = CGameDialog::OnInitDialog();
    ::PostMessageW(Hwnd(), kCheck, 0, 0);
    return result;
}

LRESULT TestGameWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (watch) watch(message);
    if (message == kCheck) {
        if (check) check();
        EndDialog(IDOK);
        return 0;
    }
    return CGameDialog::HandleMessage(message, wParam, lParam);
}

bool RunGameWindow(framework::WinApp& app, config::ConfigStore& config, std::u16string_view url,
                   const std::function<void(TestGameWindow&)>& check,
                   const std::function<void(TestGameWindow&, UINT message)>& watch) {
    TestGameWindow window(config, &CurrentWindow);
    if (watch) window.watch = [&](UINT message) { watch(window, message); };
    g_window = &window;
    app.m_pMainWnd = &window;
    window.SetGameUrl(std::u16string(url));
    bool ran = false;
    window.check = [&] {
        ran = true;
        check(window);
    };
    window.DoModal();
    g_window = nullptr;
    app.m_pMainWnd = nullptr;
    return ran;
}

void PumpUntil(const std::function<bool()>& done, DWORD boundMs) {
    const DWORD start = ::GetTickCount();
    while (!done() && ::GetTickCount() - start < boundMs) {
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (!framework::Window::PreTranslate(&msg)) framework::Window::Dispatch(msg);
        }
    }
}

bool LookupsDone(const CGameDialog& window) {
    return window.Lookups().Idle() && (window.ChatWindow() == nullptr || window.ChatWindow()->LookupDone());
}

RECT WorkArea() {
    RECT wa{};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &wa, 0);
    return wa;
}

RECT ChildRect(HWND child) {
    RECT r{};
    ::GetWindowRect(child, &r);
    ::MapWindowPoints(nullptr, ::GetParent(child), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

COLORREF ScreenPixel(int x, int y) {
    HDC dc = ::GetDC(nullptr);
    const COLORREF c = ::GetPixel(dc, x, y);
    ::ReleaseDC(nullptr, dc);
    return c;
}

COLORREF Colour(std::uint32_t rgba) { return RGB(rgba >> 24, (rgba >> 16) & 0xff, (rgba >> 8) & 0xff); }

}  // namespace testing_support
