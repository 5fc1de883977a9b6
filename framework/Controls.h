#pragma once
// The system's standard controls with an object of ours attached: a button
// (which also learns of its own clicks and draws itself when owner-drawn), a
// static picture and a tooltip.
#include <windows.h>

#include "framework/Window.h"

namespace framework {

class CButton : public Window {
public:
    // Creates a BUTTON child window.
    bool Create(const wchar_t* caption, DWORD style, const RECT& rect, HWND parent, UINT id) noexcept;

    // The pushed look (BST_PUSHED of BM_GETSTATE); setting it redraws.
    bool IsPushed() const noexcept;
    void SetPushed(bool pushed) noexcept;

protected:
    // Drawing of an owner-drawn button, which the parent's window hands back.
    virtual void DrawItem(const DRAWITEMSTRUCT& item);
    // The click, before the parent's WM_COMMAND/BN_CLICKED.
    virtual void OnClicked() {}

    bool OnReflectedMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};

class CStatic : public Window {
public:
    bool Create(const wchar_t* text, DWORD style, const RECT& rect, HWND parent, UINT id) noexcept;
    // Shows `bitmap` in an SS_BITMAP control; the caller keeps owning it and
    // must keep it alive while it is shown. Answers the previous picture.
    HBITMAP SetBitmap(HBITMAP bitmap) noexcept;
};

class CToolTipCtrl : public Window {
public:
    // Creates the tooltip window owned by `owner`.
    bool Create(HWND owner, DWORD style) noexcept;
    // Registers the whole of `tool` (a window) with the text.
    bool AddTool(HWND tool, const wchar_t* text) noexcept;
    void UpdateTipText(HWND tool, const wchar_t* text) noexcept;
    void Activate(bool active) noexcept;
    // Offers a mouse message of a tool window to the tooltip.
    void RelayEvent(const MSG& msg) noexcept;
};

}  // namespace framework
