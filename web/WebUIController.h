#pragma once
// The host's say over every page it shows: learns of each completed
// navigation from the control's events and installs itself as that
// document's UI handler (no context menu, fixed host flags, the host's
// window.external object).
#include <windows.h>
#include <ole2.h>
#include <exdisp.h>
#include <mshtmhst.h>

#include "framework/ComObject.h"
#include "framework/ComPtr.h"


class CWebUIController : public IDispatch, public IDocHostUIHandler {
public:
    CWebUIController() noexcept = default;
    virtual ~CWebUIController() = default;
    CWebUIController(const CWebUIController&) = delete;
    CWebUIController& operator=(const CWebUIController&) = delete;

    // Disconnects from the browser held, then connects to this one (or to
    // none). Answers the result of the connection.
    HRESULT SetWebBrowser(IWebBrowser2* browser) noexcept;
    // The object pages see as window.external; no reference is taken, the
    // owner keeps it alive for the life of the host.
    void SetExternal(IDispatch* external) noexcept { m_pExternal = external; }
    // The DPI of the host's window and the system's. Pages then count in CSS
    // pixels of 1/96 inch (the document's DPI-aware flag) and are zoomed to
    // the window's scale after every completed document and at once when
    // the scale changes. With both at 96 nothing is asked of the control.
    void SetDisplayDpi(int dpi, int systemDpi) noexcept;
    int ZoomPercent() const noexcept { return m_zoomPercent; }

    // IUnknown, shared by both faces. The object lives exactly as long as
    // its host; the count never frees it.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // IDispatch: the DWebBrowserEvents2 sink.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID dispid, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params,
                                     VARIANT* result, EXCEPINFO* exception, UINT* argError) override;

    // IDocHostUIHandler
    HRESULT STDMETHODCALLTYPE ShowContextMenu(DWORD, POINT*, IUnknown*, IDispatch*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetHostInfo(DOCHOSTUIINFO* info) override;
    HRESULT STDMETHODCALLTYPE ShowUI(DWORD, IOleInPlaceActiveObject*, IOleCommandTarget*, IOleInPlaceFrame*,
                                     IOleInPlaceUIWindow*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE HideUI() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE UpdateUI() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnableModeless(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnDocWindowActivate(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnFrameWindowActivate(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG, const GUID*, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetOptionKeyPath(LPOLESTR*, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetDropTarget(IDropTarget*, IDropTarget**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetExternal(IDispatch** out) override;
    HRESULT STDMETHODCALLTYPE TranslateUrl(DWORD, LPWSTR, LPWSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE FilterDataObject(IDataObject*, IDataObject**) override { return E_NOTIMPL; }

private:
    void OnNavigateComplete2(IDispatch* frame) noexcept;
    void ApplyZoom() noexcept;

    LONG m_refCount = 0;
    framework::ComPtr<IWebBrowser2> m_pWebBrowser;
    IDispatch* m_pExternal = nullptr;
    DWORD m_cookie = 0;
    int m_zoomPercent = 100;
    bool m_dpiAware = false;
};

