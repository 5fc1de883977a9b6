#include "framework/ActiveX.h"

#include <ocidl.h>
#include <olectl.h>

#include "framework/ComObject.h"
#include "framework/ComPtr.h"

namespace framework {


namespace {

// Receives the control's events and hands them to the window that owns the
// control window, keyed by its control id.
class ControlEventSink final : public IDispatch {
public:
    ControlEventSink(const IID& events, HWND host, UINT id) noexcept : m_events(events), m_host(host), m_id(id) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        return QueryFromTable(iid, out, {{IID_IUnknown, this}, {IID_IDispatch, this}, {m_events, this}});
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return m_refs.Add(); }
    ULONG STDMETHODCALLTYPE Release() override { return m_refs.Sub(); }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID dispid, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                                     UINT*) override {
        Window* owner = Window::FromHandle(::GetParent(m_host));
        if (owner == nullptr) return S_OK;
        try {
            return owner->OnControlEvent(m_id, dispid, params);
        } catch (...) {
            return E_UNEXPECTED;
        }
    }

    const IID& Events() const noexcept { return m_events; }

private:
    RefCount m_refs;
    IID m_events;
    HWND m_host;
    UINT m_id;
};

// The control's source interface as its class information names it.
bool DefaultSourceInterface(IUnknown* control, IID* out) noexcept {
    ComPtr<IProvideClassInfo2> info;
    if (FAILED(control->QueryInterface(IID_IProvideClassInfo2, reinterpret_cast<void**>(info.Put())))) return false;
    return SUCCEEDED(info->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, out));
}

}  // namespace

// The container's faces towards one control: client site, in-place site and
// in-place frame. Owned by the control window; the control's references to
// it end when the control is shut down.
class ControlSite final : public IOleClientSite, public IOleInPlaceSite, public IOleInPlaceFrame {
public:
    ControlSite(ControlWindow& owner, HWND host) noexcept : m_owner(owner), m_host(host) {}
    ~ControlSite() { Shutdown(); }
    ControlSite(const ControlSite&) = delete;
    ControlSite& operator=(const ControlSite&) = delete;

    HRESULT Start(const CLSID& clsid, UINT id, const IID* events) noexcept;
    void Shutdown() noexcept;

    IUnknown* Control() const noexcept { return m_control.Get(); }
    IDispatch* Dispatch() const noexcept { return m_dispatch.Get(); }
    HWND ControlHwnd() const noexcept {
        HWND hwnd = nullptr;
        if (m_inPlace && FAILED(m_inPlace->GetWindow(&hwnd))) return nullptr;
        return hwnd;
    }
    void SetRects(const RECT& rect) noexcept {
        if (m_inPlace) m_inPlace->SetObjectRects(&rect, &rect);
    }

    // IUnknown, shared by the three faces.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        const HRESULT hr = QueryFromTable(iid, out,
                                          {{IID_IUnknown, static_cast<IOleClientSite*>(this)},
                                           {IID_IOleClientSite, static_cast<IOleClientSite*>(this)},
                                           {IID_IOleWindow, static_cast<IOleInPlaceSite*>(this)},
                                           {IID_IOleInPlaceSite, static_cast<IOleInPlaceSite*>(this)},
                                           {IID_IOleInPlaceUIWindow, static_cast<IOleInPlaceFrame*>(this)},
                                           {IID_IOleInPlaceFrame, static_cast<IOleInPlaceFrame*>(this)}});
        if (hr != E_NOINTERFACE) return hr;
        return m_owner.QuerySiteInterface(iid, out);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return m_refs.Add(); }
    ULONG STDMETHODCALLTYPE Release() override { return m_refs.Sub(); }

    // IOleClientSite
    HRESULT STDMETHODCALLTYPE SaveObject() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker** out) override {
        if (out != nullptr) *out = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer** out) override {
        if (out != nullptr) *out = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT STDMETHODCALLTYPE ShowObject() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override { return E_NOTIMPL; }

    // IOleWindow, for both the in-place site and the frame: our window.
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* out) override {
        if (out == nullptr) return E_POINTER;
        *out = m_host;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

    // IOleInPlaceSite
    HRESULT STDMETHODCALLTYPE CanInPlaceActivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnInPlaceActivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnUIActivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document, RECT* pos,
                                               RECT* clip, OLEINPLACEFRAMEINFO* info) override;
    HRESULT STDMETHODCALLTYPE Scroll(SIZE) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnUIDeactivate(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnInPlaceDeactivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE DiscardUndoState() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE DeactivateAndUndo() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnPosRectChange(LPCRECT rect) override {
        if (rect == nullptr) return E_INVALIDARG;
        SetRects(*rect);
        return S_OK;
    }

    // IOleInPlaceUIWindow / IOleInPlaceFrame: no menus, no tool space.
    HRESULT STDMETHODCALLTYPE GetBorder(LPRECT) override { return INPLACE_E_NOTOOLSPACE; }
    HRESULT STDMETHODCALLTYPE RequestBorderSpace(LPCBORDERWIDTHS) override { return INPLACE_E_NOTOOLSPACE; }
    HRESULT STDMETHODCALLTYPE SetBorderSpace(LPCBORDERWIDTHS) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE RemoveMenus(HMENU) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetStatusText(LPCOLESTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE EnableModeless(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG, WORD) override { return S_FALSE; }

private:
    IOleClientSite* ClientFace() noexcept { return static_cast<IOleClientSite*>(this); }

    RefCount m_refs;
    ControlWindow& m_owner;
    HWND m_host;
    ComPtr<IUnknown> m_control;
    ComPtr<IOleObject> m_oleObject;
    ComPtr<IOleInPlaceObject> m_inPlace;
    ComPtr<IDispatch> m_dispatch;
    ComPtr<IConnectionPoint> m_eventPoint;
    std::unique_ptr<ControlEventSink> m_sink;
    DWORD m_cookie = 0;
    bool m_siteSet = false;
};


HRESULT ControlSite::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document, RECT* pos,
                                      RECT* clip, OLEINPLACEFRAMEINFO* info) {
    if (frame == nullptr || document == nullptr || pos == nullptr || clip == nullptr || info == nullptr) {
        return E_POINTER;
    }
    *frame = this;
    AddRef();
    *document = nullptr;
    ::GetClientRect(m_host, pos);
    *clip = *pos;
    info->fMDIApp = FALSE;
    info->hwndFrame = ::GetAncestor(m_host, GA_ROOT);
    info->haccel = nullptr;
    info->cAccelEntries = 0;
    return S_OK;
}

// The order that controls written for IE-era containers expect: the client
// site before anything else when the control asks for it, a fresh state,
// in-place activation over our client area, then the event connection.
HRESULT ControlSite::Start(const CLSID& clsid, UINT id, const IID* events) noexcept {
    HRESULT hr = ::CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                    reinterpret_cast<void**>(m_control.Put()));
    if (FAILED(hr)) return hr;
    hr = m_control.As(m_oleObject);
    if (FAILED(hr)) return hr;

    DWORD misc = 0;
    if (FAILED(m_oleObject->GetMiscStatus(DVASPECT_CONTENT, &misc))) misc = 0;
    if ((misc & OLEMISC_SETCLIENTSITEFIRST) != 0) {
        hr = m_oleObject->SetClientSite(ClientFace());
        if (FAILED(hr)) return hr;
        m_siteSet = true;
    }
    ComPtr<IPersistStreamInit> persist;
    if (SUCCEEDED(m_control.As(persist))) {
        hr = persist->InitNew();
        if (FAILED(hr)) return hr;
    }
    if (!m_siteSet) {
        hr = m_oleObject->SetClientSite(ClientFace());
        if (FAILED(hr)) return hr;
        m_siteSet = true;
    }

    RECT rect{};
    ::GetClientRect(m_host, &rect);
    hr = m_oleObject->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, ClientFace(), 0, m_host, &rect);
    if (FAILED(hr)) return hr;
    hr = m_control.As(m_inPlace);
    if (FAILED(hr)) return hr;
    m_control.As(m_dispatch);

    IID source{};
    if (events != nullptr) {
        source = *events;
    } else if (!DefaultSourceInterface(m_control.Get(), &source)) {
        return S_OK;  // a control without events
    }
    ComPtr<IConnectionPointContainer> container;
    if (FAILED(m_control.As(container))) return S_OK;
    if (FAILED(container->FindConnectionPoint(source, m_eventPoint.Put()))) return S_OK;
    m_sink = std::make_unique<ControlEventSink>(source, m_host, id);
    if (FAILED(m_eventPoint->Advise(m_sink.get(), &m_cookie))) {
        m_eventPoint.Reset();
        m_cookie = 0;
    }
    return S_OK;
}

// The reverse order: out of place, no more events, no site, closed without
// saving, and our references gone.
void ControlSite::Shutdown() noexcept {
    if (m_inPlace) m_inPlace->InPlaceDeactivate();
    if (m_eventPoint) m_eventPoint->Unadvise(m_cookie);
    m_eventPoint.Reset();
    m_cookie = 0;
    if (m_oleObject) {
        if (m_siteSet) m_oleObject->SetClientSite(nullptr);
        m_oleObject->Close(OLECLOSE_NOSAVE);
    }
    m_siteSet = false;
    m_dispatch.Reset();
    m_inPlace.Reset();
    m_oleObject.Reset();
    m_control.Reset();
}

HRESULT InvokeDispatch(IDispatch* dispatch, DISPID dispid, WORD flags, VARIANT* result,
                       std::initializer_list<VARIANT> args) noexcept {
    if (dispatch == nullptr) return E_POINTER;
    constexpr size_t kMaxArgs = 8;
    if (args.size() > kMaxArgs) return E_INVALIDARG;
    VARIANT lastFirst[kMaxArgs];
    size_t i = args.size();
    for (const VARIANT& arg : args) lastFirst[--i] = arg;

    DISPID putId = DISPID_PROPERTYPUT;
    DISPPARAMS params{};
    params.rgvarg = args.size() != 0 ? lastFirst : nullptr;
    params.cArgs = static_cast<UINT>(args.size());
    if ((flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0) {
        params.rgdispidNamedArgs = &putId;
        params.cNamedArgs = 1;
    }
    if (result != nullptr) ::VariantInit(result);
    EXCEPINFO exception{};
    UINT argError = 0;
    const HRESULT hr = dispatch->Invoke(dispid, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result, &exception,
                                        &argError);
    ::SysFreeString(exception.bstrSource);
    ::SysFreeString(exception.bstrDescription);
    ::SysFreeString(exception.bstrHelpFile);
    return hr;
}

ComPtr<IDispatch> ObjectProperty(IDispatch* dispatch, DISPID dispid) noexcept {
    VARIANT value;
    ::VariantInit(&value);
    ComPtr<IDispatch> object;
    if (SUCCEEDED(InvokeDispatch(dispatch, dispid, DISPATCH_PROPERTYGET, &value)) && V_VT(&value) == VT_DISPATCH) {
        object = ComPtr<IDispatch>::Attach(V_DISPATCH(&value));
        V_VT(&value) = VT_EMPTY;
    }
    ::VariantClear(&value);
    return object;
}

ControlWindow::ControlWindow() noexcept = default;

ControlWindow::~ControlWindow() {
    // WM_DESTROY must still reach this class, so the window ends here and
    // not in the base destructor.
    DestroyWindow();
    DestroyControl();
}

bool ControlWindow::CreateControl(const CLSID& clsid, const wchar_t* text, DWORD style, const RECT& rect, HWND parent,
                                  UINT id, const IID* events) noexcept {
    if (Hwnd() != nullptr || !CreateEx(0, PlainWindowClass(), text, style, rect, parent, id)) return false;
    try {
        m_site = std::make_unique<ControlSite>(*this, Hwnd());
    } catch (...) {
        return false;
    }
    if (FAILED(m_site->Start(clsid, id, events)) || m_site->ControlHwnd() == nullptr) {
        DestroyControl();
        DestroyWindow();
        return false;
    }
    FitControl();
    return true;
}

void ControlWindow::DestroyControl() noexcept {
    if (m_site) m_site->Shutdown();
}

HRESULT ControlWindow::QuerySiteInterface(REFIID, void** out) noexcept {
    if (out != nullptr) *out = nullptr;
    return E_NOINTERFACE;
}

IUnknown* ControlWindow::GetControlUnknown() const noexcept { return m_site ? m_site->Control() : nullptr; }

IDispatch* ControlWindow::GetControlDispatch() const noexcept { return m_site ? m_site->Dispatch() : nullptr; }

HWND ControlWindow::ControlHwnd() const noexcept { return m_site ? m_site->ControlHwnd() : nullptr; }

LRESULT ControlWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SIZE: FitControl(); break;
        case WM_SETREDRAW: ForwardRedraw(wParam); break;
        case WM_DESTROY: DestroyControl(); break;
        default: break;
    }
    return Window::HandleMessage(message, wParam, lParam);
}

void ControlWindow::FitControl() noexcept {
    if (!m_site) return;
    RECT rect{};
    ::GetClientRect(Hwnd(), &rect);
    m_site->SetRects(rect);
}

// Our window's redraw flag does not stop a child window from painting, so
// the control's own window gets the same switch.
void ControlWindow::ForwardRedraw(WPARAM redraw) noexcept {
    const HWND control = ControlHwnd();
    if (control == nullptr) return;
    ::SendMessageW(control, WM_SETREDRAW, redraw, 0);
    if (redraw != FALSE) ::RedrawWindow(control, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

}  // namespace framework
