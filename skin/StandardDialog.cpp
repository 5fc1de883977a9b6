#include "skin/StandardDialog.h"

#include "config/LauncherConfig.h"
#include "framework/Dpi.h"
#include "framework/SystemFunction.h"

namespace {

// Looked up at run time, as the layered-window functions are not in every user32.
using SetLayeredWindowAttributesFn = BOOL(WINAPI*)(HWND, COLORREF, BYTE, DWORD);

void SetColourKey(HWND hwnd, COLORREF key) noexcept {
    static const auto setAttributes =
        framework::LoadedFunction<SetLayeredWindowAttributesFn>(L"user32.dll", "SetLayeredWindowAttributes");
    if (setAttributes != nullptr) setAttributes(hwnd, key, 255, LWA_COLORKEY);
}

}  // namespace

CStandardDialog::CStandardDialog(UINT templateId, COLORREF keyColour, framework::Window* parent) noexcept
    : Dialog(templateId, parent), m_keyColour(keyColour) {}

void CStandardDialog::CreateModelessAndShow() noexcept {
    CreateModeless();
    ::ShowWindow(Hwnd(), SW_SHOW);
}

void CStandardDialog::SetHandoverText(std::u16string_view text) { m_handoverText = config::FitField(text, 255); }

LRESULT CStandardDialog::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CTLCOLORDLG) return OnCtlColorDialog();
    // The frame beneath places and sizes this dialog; only the controls follow the new scale here.
    if (message == framework::kDpiChangedMessage) {
        ApplyScale(skin::DisplayScale(framework::DpiOfMessage(wParam)));
        return 0;
    }
    return Dialog::HandleMessage(message, wParam, lParam);
}

BOOL CStandardDialog::OnInitDialog() {
    Dialog::OnInitDialog();
    framework::KeepOwnLayoutOnDpiChange(Hwnd());
    m_keyBrush.Reset(::CreateSolidBrush(m_keyColour));
    // The key-colour background is painted around the controls, never under
    // them: else every repaint makes each control see-through for a moment,
    // and under Wine 10 each such moment reshapes the window's X window, whose
    // expose events repaint the dialog again, without end (and the frame
    // beneath, waiting for a quiet queue to show, never appears).
    ::SetWindowLongW(Hwnd(), GWL_STYLE, ::GetWindowLongW(Hwnd(), GWL_STYLE) | WS_CLIPCHILDREN);
    ::SetWindowLongW(Hwnd(), GWL_EXSTYLE, ::GetWindowLongW(Hwnd(), GWL_EXSTYLE) | WS_EX_LAYERED);
    SetColourKey(Hwnd(), m_keyColour);
    return TRUE;
}

LRESULT CStandardDialog::OnCtlColorDialog() noexcept {
    if (!m_keyBrush) return Default();
    return reinterpret_cast<LRESULT>(m_keyBrush.Get());
}

void CStandardDialog::CloseParent() noexcept {
    if (HWND parent = ::GetParent(Hwnd())) ::SendMessageW(parent, WM_CLOSE, 0, 0);
}

void CStandardDialog::OnOK() {
    CloseParent();
    Dialog::OnOK();
}

void CStandardDialog::OnCancel() {
    CloseParent();
    Dialog::OnCancel();
}
