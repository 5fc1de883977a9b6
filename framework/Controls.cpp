#include "framework/Controls.h"

#include <commctrl.h>

#include <string>


namespace framework {
namespace {

// A tool description the tooltip control of every common-controls version
// accepts (the newer ones take the shorter layouts too).
TTTOOLINFOW ToolInfo(HWND tool, wchar_t* text) noexcept {
    TTTOOLINFOW info{};
    info.cbSize = TTTOOLINFOW_V2_SIZE;
    info.uFlags = TTF_IDISHWND;
    info.hwnd = ::GetParent(tool) != nullptr ? ::GetParent(tool) : tool;
    info.uId = reinterpret_cast<UINT_PTR>(tool);
    info.lpszText = text;
    return info;
}

}  // namespace

bool CButton::Create(const wchar_t* caption, DWORD style, const RECT& rect, HWND parent, UINT id) noexcept {
    return CreateEx(0, L"BUTTON", caption != nullptr ? caption : L"", style, rect, parent, id);
}

bool CButton::IsPushed() const noexcept { return (SendMessage(BM_GETSTATE) & BST_PUSHED) != 0; }

void CButton::SetPushed(bool pushed) noexcept { SendMessage(BM_SETSTATE, pushed ? TRUE : FALSE); }

void CButton::DrawItem(const DRAWITEMSTRUCT&) {}

bool CButton::OnReflectedMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (message == WM_DRAWITEM) {
        DrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        *result = TRUE;
        return true;
    }
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) OnClicked();
    // The parent still gets its command.
    return false;
}

bool CStatic::Create(const wchar_t* text, DWORD style, const RECT& rect, HWND parent, UINT id) noexcept {
    return CreateEx(0, L"STATIC", text != nullptr ? text : L"", style, rect, parent, id);
}

HBITMAP CStatic::SetBitmap(HBITMAP bitmap) noexcept {
    return reinterpret_cast<HBITMAP>(SendMessage(STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)));
}

bool CToolTipCtrl::Create(HWND owner, DWORD style) noexcept {
    // The tooltip places and sizes itself when it shows.
    const RECT none{};
    return CreateEx(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | style, none, owner, 0);
}

bool CToolTipCtrl::AddTool(HWND tool, const wchar_t* text) noexcept {
    try {
        // The control copies the text; it only needs a writable pointer.
        std::wstring copy = text != nullptr ? text : L"";
        TTTOOLINFOW info = ToolInfo(tool, copy.data());
        return SendMessage(TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info)) != FALSE;
    } catch (...) {
        return false;
    }
}

void CToolTipCtrl::UpdateTipText(HWND tool, const wchar_t* text) noexcept {
    try {
        std::wstring copy = text != nullptr ? text : L"";
        TTTOOLINFOW info = ToolInfo(tool, copy.data());
        SendMessage(TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&info));
    } catch (...) {
    }
}

void CToolTipCtrl::Activate(bool active) noexcept { SendMessage(TTM_ACTIVATE, active ? TRUE : FALSE); }

void CToolTipCtrl::RelayEvent(const MSG& msg) noexcept {
    MSG copy = msg;
    SendMessage(TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&copy));
}

}  // namespace framework
