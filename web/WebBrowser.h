#pragma once
// The browser control host: a child window holding the Internet Explorer
// WebBrowser control, painted black behind it. The owner decides what to
// load and receives the control's events through OnControlEvent.
#include <windows.h>
#include <ole2.h>

#include <string>

#include "framework/ActiveX.h"
#include "framework/ComPtr.h"
#include "framework/Gdi.h"
#include "web/WebUIController.h"

class CWebBrowser : public framework::ControlWindow {
public:
    CWebBrowser() noexcept;
    ~CWebBrowser() override;

    // Creates the host window as child `id` of `parent` with the control in
    // it. Answers whether the control window exists.
    bool Create(const wchar_t* text, DWORD style, const RECT& rect, HWND parent, UINT id) noexcept;

    // Forwarded to the control's IWebBrowser2 by dispatch id. The answers
    // are the dispatch calls' own; the owners may ignore them.
    // The address goes to the control as it is: the control sends it as a
    // browser does (non-ASCII characters as UTF-8, percent-escaped).
    HRESULT Navigate(std::u16string_view url) noexcept;
    framework::ComPtr<IDispatch> get_Document() noexcept;
    HRESULT put_Width(long pixels) noexcept;
    HRESULT put_Height(long pixels) noexcept;
    HRESULT put_Silent(bool silent) noexcept;

protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    LRESULT OnCtlColor() noexcept;
    void OnPaint() noexcept;

    framework::UniqueBrush m_black;
};

class CWebBrowserEx : public CWebBrowser {
public:
    CWebBrowserEx() noexcept = default;
    ~CWebBrowserEx() override;

    // Pages of this host see `external` as window.external. No reference
    // is taken: the owner keeps the object for the life of the host. Set,
    // with the DPI, before Create: the first document asks at once.
    void SetExternal(IDispatch* external) noexcept { m_controller.SetExternal(external); }
    // The DPI of the owner's window: pages are zoomed to its scale.
    void SetDisplayDpi(int dpi) noexcept;
    // Connects the UI handler to the hosted control's events, which zoom
    // each completed document and hand each new document the handler again
    // (ICustomDoc, for frames and for containers that ask elsewhere); false
    // when there is no control or it is not a WebBrowser.
    bool AttachUIHandler() noexcept;

    CWebUIController& UIController() noexcept { return m_controller; }

protected:
    // The control's client site answers IDocHostUIHandler with the handler,
    // so each document the control makes reads the host's flags (the DPI
    // one among them) as it is created, before any page is laid out.
    HRESULT QuerySiteInterface(REFIID iid, void** out) noexcept override;

private:
    CWebUIController m_controller;
};

// The address a DocumentComplete or BeforeNavigate2 event carries (a
// VARIANT* holding a string).
std::u16string EventUrl(const VARIANT& arg);
