#pragma once
// ActiveX containment: a child window of ours that holds one control,
// in-place active over its whole client area. The control's events reach
// the parent window's OnControlEvent under this window's control id.
#include <windows.h>
#include <ole2.h>

#include <initializer_list>
#include <memory>

#include "framework/ComPtr.h"
#include "framework/Window.h"

namespace framework {

// One call through `dispatch`. The arguments are given in written order
// (they travel last-first); a property write passes its one value as the
// named DISPID_PROPERTYPUT argument. `result` may be null. At most 8
// arguments.
HRESULT InvokeDispatch(IDispatch* dispatch, DISPID dispid, WORD flags, VARIANT* result,
                       std::initializer_list<VARIANT> args = {}) noexcept;

// The object the property `dispid` of `dispatch` holds; null when it holds
// none or cannot be read.
ComPtr<IDispatch> ObjectProperty(IDispatch* dispatch, DISPID dispid) noexcept;

class ControlSite;

class ControlWindow : public Window {
public:
    ControlWindow() noexcept;
    ~ControlWindow() override;

    // Creates the window and the control of the class (in-process only)
    // inside it. `events` names the control's source interface; without it
    // the control's own class information is asked for its default one.
    // Answers whether the control is in place with a window of its own.
    bool CreateControl(const CLSID& clsid, const wchar_t* text, DWORD style, const RECT& rect, HWND parent, UINT id,
                       const IID* events = nullptr) noexcept;
    // Shuts the control down and lets it go; the window stays.
    void DestroyControl() noexcept;

    // The control, without a reference added; null when there is none.
    IUnknown* GetControlUnknown() const noexcept;
    // Its automation face, the same way.
    IDispatch* GetControlDispatch() const noexcept;
    // The control's own in-place window, or null.
    HWND ControlHwnd() const noexcept;

    // InvokeDispatch on the control; E_NOINTERFACE without one.
    HRESULT InvokeHelper(DISPID dispid, WORD flags, VARIANT* result,
                         std::initializer_list<VARIANT> args = {}) noexcept {
        IDispatch* dispatch = GetControlDispatch();
        return dispatch != nullptr ? InvokeDispatch(dispatch, dispid, flags, result, args) : E_NOINTERFACE;
    }

protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    // An interface the control may ask its client site for beyond the
    // container's own (a hosted browser asks for its UI handler each time it
    // makes a document). The answer is another object's, with that object's
    // identity. Called from the control's creation on: what it answers must
    // be ready before CreateControl.
    virtual HRESULT QuerySiteInterface(REFIID iid, void** out) noexcept;

private:
    friend class ControlSite;
    void FitControl() noexcept;
    void ForwardRedraw(WPARAM redraw) noexcept;

    std::unique_ptr<ControlSite> m_site;
};

}  // namespace framework
