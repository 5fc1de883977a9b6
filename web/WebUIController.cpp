#include "web/WebUIController.h"

#include <exdispid.h>
#include <mshtml.h>
#include <ocidl.h>

#include "framework/ActiveX.h"
#include "framework/ComObject.h"
#include "skin/DisplayScale.h"
#include "web/BrowserMembers.h"

namespace {

// Dialog mode, no 3-D border, no scroll bars, themed, windowless select
// controls: the same for every document of every host.
constexpr DWORD kHostFlags = DOCHOSTUIFLAG_DIALOG | DOCHOSTUIFLAG_NO3DBORDER | DOCHOSTUIFLAG_SCROLL_NO |
                             DOCHOSTUIFLAG_THEME | DOCHOSTUIFLAG_USE_WINDOWLESS_SELECTCONTROL;
static_assert(kHostFlags == 0x0804000D, "host flags");
// The size the hosted documents expect in DOCHOSTUIINFO.cbSize.
constexpr ULONG kHostInfoSize = 20;

HRESULT FindEventPoint(IWebBrowser2* browser, framework::ComPtr<IConnectionPoint>& point) noexcept {
    framework::ComPtr<IConnectionPointContainer> container;
    HRESULT hr = browser->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(container.Put()));
    if (FAILED(hr)) return hr;
    return container->FindConnectionPoint(DIID_DWebBrowserEvents2, point.Put());
}

}  // namespace

HRESULT CWebUIController::SetWebBrowser(IWebBrowser2* browser) noexcept {
    if (m_pWebBrowser) {
        framework::ComPtr<IConnectionPoint> point;
        if (SUCCEEDED(FindEventPoint(m_pWebBrowser.Get(), point))) point->Unadvise(m_cookie);
        m_cookie = 0;
        m_pWebBrowser.Reset();
    }
    m_pWebBrowser = framework::ComPtr<IWebBrowser2>::Copy(browser);
    if (!m_pWebBrowser) return S_OK;
    framework::ComPtr<IConnectionPoint> point;
    const HRESULT hr = FindEventPoint(m_pWebBrowser.Get(), point);
    if (FAILED(hr)) return hr;
    return point->Advise(static_cast<IDispatch*>(this), &m_cookie);
}

HRESULT CWebUIController::QueryInterface(REFIID iid, void** out) {
    return framework::QueryFromTable(iid, out,
                                     {{DIID_DWebBrowserEvents2, static_cast<IDispatch*>(this)},
                                      {IID_IDispatch, static_cast<IDispatch*>(this)},
                                      {IID_IDocHostUIHandler, static_cast<IDocHostUIHandler*>(this)},
                                      {IID_IUnknown, static_cast<IDocHostUIHandler*>(this)}});
}

ULONG CWebUIController::AddRef() { return static_cast<ULONG>(++m_refCount); }

ULONG CWebUIController::Release() { return static_cast<ULONG>(--m_refCount); }

HRESULT CWebUIController::Invoke(DISPID dispid, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) {
    if (params == nullptr) return E_INVALIDARG;
    if (dispid == DISPID_DOCUMENTCOMPLETE) {
        ApplyZoom();
        return S_OK;
    }
    if (dispid != DISPID_NAVIGATECOMPLETE2) return S_OK;
    // Arguments travel last-first: the frame that completed is slot 1.
    if (params->cArgs < 2 || params->rgvarg == nullptr || V_VT(&params->rgvarg[1]) != VT_DISPATCH) {
        return E_INVALIDARG;
    }
    OnNavigateComplete2(V_DISPATCH(&params->rgvarg[1]));
    return S_OK;
}

// Every frame reports its own completion with its own browser object, so
// this reaches the top document and every frame's document.
void CWebUIController::OnNavigateComplete2(IDispatch* frame) noexcept {
    if (frame == nullptr) return;
    framework::ComPtr<IWebBrowser2> browser;
    if (FAILED(frame->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(browser.Put()))) || !browser) return;
    // Read through automation, as the host reads its own control's.
    const framework::ComPtr<IDispatch> document = framework::ObjectProperty(browser.Get(), web::kDocument);
    if (!document) return;
    framework::ComPtr<ICustomDoc> custom;
    if (SUCCEEDED(document.As(custom)) && custom) custom->SetUIHandler(static_cast<IDocHostUIHandler*>(this));
}

HRESULT CWebUIController::GetHostInfo(DOCHOSTUIINFO* info) {
    info->cbSize = kHostInfoSize;
    info->dwFlags = kHostFlags | (m_dpiAware ? DOCHOSTUIFLAG_DPI_AWARE : 0);
    info->dwDoubleClick = DOCHOSTUIDBLCLK_DEFAULT;
    return S_OK;
}

HRESULT CWebUIController::GetExternal(IDispatch** out) {
    if (m_pExternal == nullptr) return E_NOTIMPL;
    // No reference added: the owner keeps the object for the host's life.
    *out = m_pExternal;
    return S_OK;
}

void CWebUIController::SetDisplayDpi(int dpi, int systemDpi) noexcept {
    const skin::DisplayScale scale(dpi);
    m_dpiAware = m_dpiAware || !scale.IsIdentity() || systemDpi != skin::kBaseDpi;
    const bool changed = scale.Percent() != m_zoomPercent;
    m_zoomPercent = scale.Percent();
    if (changed) ApplyZoom();
}

// The control takes a zoom only with a document; one that has none yet gets
// it when its document completes.
void CWebUIController::ApplyZoom() noexcept {
    if (!m_dpiAware || !m_pWebBrowser) return;
    VARIANT zoom;
    ::VariantInit(&zoom);
    zoom.vt = VT_I4;
    zoom.lVal = m_zoomPercent;
    m_pWebBrowser->ExecWB(OLECMDID_OPTICAL_ZOOM, OLECMDEXECOPT_DONTPROMPTUSER, &zoom, nullptr);
}
