#pragma once
// A stand-in for the Internet Explorer WebBrowser control, registered in the
// test process under the control's class id so that the client's unchanged
// creation path gets it. It records the dispatch calls it receives, creates
// a window of its own when in place, fires the DWebBrowserEvents2 events a
// test asks for (top page and frames, each frame its own browser object)
// and serves fake documents whose script object records calls by name.
#include <windows.h>
#include <ole2.h>
#include <oleauto.h>

#include <string>
#include <vector>

namespace fakeie {

// An owned copy of a VARIANT.
class Variant {
public:
    Variant() noexcept { ::VariantInit(&m_v); }
    explicit Variant(const VARIANT& v) : Variant() { ::VariantCopy(&m_v, const_cast<VARIANT*>(&v)); }
    Variant(const Variant& other) : Variant(other.m_v) {}
    Variant& operator=(const Variant& other) {
        if (this != &other) ::VariantCopy(&m_v, const_cast<VARIANT*>(&other.m_v));
        return *this;
    }
    ~Variant() { ::VariantClear(&m_v); }

    VARTYPE Type() const noexcept { return V_VT(&m_v); }
    std::wstring Text() const { return Type() == VT_BSTR && V_BSTR(&m_v) != nullptr ? V_BSTR(&m_v) : L""; }
    const VARIANT& Get() const noexcept { return m_v; }

private:
    VARIANT m_v;
};

// One IDispatch::Invoke received: arguments in written order (the first
// parameter first), as they arrived.
struct DispatchCall {
    DISPID dispid;
    WORD flags;
    std::vector<Variant> args;
    std::vector<DISPID> named;
};

// One call of a page function through the script object.
struct ScriptCall {
    std::wstring name;
    WORD flags;
    std::vector<Variant> args;  // written order
    std::vector<VARTYPE> rawTypes;  // rgvarg as received, slot 0 first
    std::vector<std::wstring> rawTexts;
};

class FakeDocument {
public:
    // The document object, as IDispatch; no reference added.
    virtual IDispatch* Dispatch() = 0;
    virtual const std::wstring& Url() const = 0;
    // The UI handler last given through ICustomDoc::SetUIHandler, or null.
    virtual IUnknown* UIHandler() const = 0;
    virtual int SetUIHandlerCalls() const = 0;
    // The UI handler the control's client site answered when the document
    // was made, as MSHTML asks for it; null when the site has none.
    virtual IUnknown* SiteUIHandler() const = 0;
    // The flags the last handler's GetHostInfo reported, the site's at the
    // document's making first; 0 before any.
    virtual DWORD HostFlags() const = 0;
    // Makes a page function known to the script object.
    virtual void DefineFunction(const std::wstring& name) = 0;
    virtual const std::vector<ScriptCall>& ScriptCalls() const = 0;

protected:
    ~FakeDocument() = default;
};

class FakeWebBrowser {
public:
    // The top-level control in place in `host` (its client site's window).
    static FakeWebBrowser* ForHost(HWND host);
    // The stand-in behind any of its interfaces, or null.
    static FakeWebBrowser* Find(IUnknown* object);
    // Browser objects alive, top-level controls and frames.
    static size_t LiveCount();

    // The control as IDispatch (also its IWebBrowser2); no reference added.
    virtual IDispatch* Dispatch() = 0;
    // ExecWB calls are recorded here too, under dispatch id 502, with the
    // command, the option and the input as their arguments.
    virtual const std::vector<DispatchCall>& Calls() const = 0;
    // Setup and teardown steps in the order received, e.g. "SetClientSite",
    // "InitNew", "DoVerb", "Advise", "InPlaceDeactivate", "Unadvise",
    // "SetClientSite(null)", "Close".
    virtual const std::vector<std::string>& Lifecycle() const = 0;
    virtual HWND Window() const = 0;  // its own window while in place
    virtual bool RedrawOn() const = 0;  // last WM_SETREDRAW its window received
    virtual size_t SinkCount() const = 0;
    virtual bool HasClientSite() const = 0;
    virtual long Width() const = 0;
    virtual long Height() const = 0;
    virtual bool Silent() const = 0;

    // The current document, null before the first completed navigation.
    virtual FakeDocument* Document() = 0;
    // A navigation of this browser as the real control reports it:
    // BeforeNavigate2 (false when a sink cancels it), a fresh document,
    // NavigateComplete2 and DocumentComplete. A frame's events travel
    // through its top-level control's connection point.
    virtual bool Load(const std::wstring& url) = 0;
    // A new frame inside the current page, not loaded yet. It ends when
    // this browser loads another page.
    virtual FakeWebBrowser* AddFrame() = 0;

protected:
    ~FakeWebBrowser() = default;
};

// Registers the stand-in for the WebBrowser class id while it lives.
class FakeWebBrowserRegistration {
public:
    FakeWebBrowserRegistration();
    ~FakeWebBrowserRegistration();
    FakeWebBrowserRegistration(const FakeWebBrowserRegistration&) = delete;
    FakeWebBrowserRegistration& operator=(const FakeWebBrowserRegistration&) = delete;
    bool Registered() const noexcept { return m_cookie != 0; }

private:
    DWORD m_cookie = 0;
};

}  // namespace fakeie
