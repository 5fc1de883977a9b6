#include "framework/Dialog.h"

namespace framework {
namespace {

// Our window procedure answers every message; the dialog procedure only has
// to leave DefDlgProc's own processing alone.
INT_PTR CALLBACK NoDialogProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

}  // namespace

bool Dialog::CreateFromTemplate(HWND owner) noexcept {
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    HRSRC resource = ::FindResourceW(instance, MAKEINTRESOURCEW(m_templateId), MAKEINTRESOURCEW(5) /* RT_DIALOG */);
    if (resource == nullptr) return false;
    const auto* dialogTemplate = static_cast<const DLGTEMPLATE*>(::LockResource(::LoadResource(instance, resource)));
    if (dialogTemplate == nullptr) return false;
    HWND hwnd;
    {
        CreationScope scope(this);
        hwnd = ::CreateDialogIndirectParamW(instance, dialogTemplate, owner, &NoDialogProc, 0);
    }
    return hwnd != nullptr && Hwnd() == hwnd;
}

bool Dialog::CreateModeless() noexcept {
    if (Hwnd() != nullptr) return false;
    m_modal = false;
    return CreateFromTemplate(m_parent != nullptr ? m_parent->Hwnd() : nullptr);
}

INT_PTR Dialog::DoModal() {
    if (Hwnd() != nullptr) return -1;
    const HWND owner = m_parent != nullptr ? m_parent->Hwnd() : nullptr;
    m_modal = true;
    m_endRequested = false;
    m_result = -1;
    // The owner is disabled first so that the new dialog, not the owner, is active.
    const bool disableOwner = owner != nullptr && ::IsWindowEnabled(owner);
    if (disableOwner) ::EnableWindow(owner, FALSE);
    if (CreateFromTemplate(owner)) {
        if (!m_endRequested) RunModalLoop();
        if (Hwnd() != nullptr) {
            ::SetWindowPos(Hwnd(), nullptr, 0, 0, 0, 0,
                           SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
        }
    }
    if (disableOwner) {
        ::EnableWindow(owner, TRUE);
        ::SetActiveWindow(owner);
    }
    DestroyWindow();
    m_modal = false;
    return m_result;
}

void Dialog::RunModalLoop() noexcept {
    bool shown = ::IsWindowVisible(Hwnd()) != FALSE;
    MSG msg;
    while (!m_endRequested && Hwnd() != nullptr) {
        // A dialog whose template is not visible appears once its start-up
        // messages have been handled.
        if (!shown && !::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            ::ShowWindow(Hwnd(), SW_SHOWNORMAL);
            shown = true;
        }
        const BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
        if (got == -1) break;
        if (got == 0) {
            // WM_QUIT belongs to the outer loop, if any.
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (!Window::PreTranslate(&msg)) Window::Dispatch(msg);
    }
}

void Dialog::EndDialog(INT_PTR result) noexcept {
    if (Hwnd() == nullptr) return;
    if (m_modal) {
        m_result = result;
        m_endRequested = true;
        // Wake the loop in case it is waiting.
        ::PostMessageW(Hwnd(), WM_NULL, 0, 0);
    } else {
        DestroyWindow();
    }
}

bool Dialog::PreTranslateMessage(MSG* msg) {
    if (msg->message < WM_KEYFIRST || msg->message > WM_KEYLAST || Hwnd() == nullptr) return false;
    return ::IsDialogMessageW(Hwnd(), msg) != FALSE;
}

LRESULT Dialog::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            Default();
            return OnInitDialog();
        case WM_COMMAND:
            if (OnCommand(wParam, lParam)) return 0;
            break;
        default:
            break;
    }
    return Default();
}

BOOL Dialog::OnInitDialog() { return TRUE; }

void Dialog::OnOK() { EndDialog(IDOK); }

void Dialog::OnCancel() { EndDialog(IDCANCEL); }

bool Dialog::OnCommand(WPARAM wParam, LPARAM) {
    switch (LOWORD(wParam)) {
        case IDOK:
            OnOK();
            return true;
        case IDCANCEL:
            OnCancel();
            return true;
        default:
            return false;
    }
}

}  // namespace framework
