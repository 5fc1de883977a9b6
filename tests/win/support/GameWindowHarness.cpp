#include "tests/win/support/GameWindowHarness.h"

#include "chat/GmChatWnd.h"

namespace testing_support {
namespace {

constexpr UINT kCheck = WM_APP + 40;

}  // namespace

BOOL TestGameWindow::OnInitDialog() {
    const BOOL result = CGameDialog::OnInitDialog();
    ::PostMessageW(Hwnd(), kCheck, 0, 0);
    return result;
}

LRESULT TestGameWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kCheck) {
        if (check) check();
        EndDialog(IDOK);
        return 0;
    }
    return CGameDialog::HandleMessage(message, wParam, lParam);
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
    return window.LookupsDone() && (window.ChatWindow() == nullptr || window.ChatWindow()->LookupDone());
}

}  // namespace testing_support
