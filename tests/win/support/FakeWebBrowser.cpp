/*
 * Stands in for the system's WebBrowser control, so that a client can create, host, script and
 * close it without a real browser. A registered class factory hands out control objects, which
 * record dispatch calls and lifecycle steps and make a real child window when activated. A test
 * then plays the browser's part: loading a page fires the navigation event, creates a document
 * that queries the host's site, and fires the completion events. Frames report through the
 * connection point of their top-level control. Tests find the objects through one list of live
 * instances. Reference counts and lists are not synchronised, so the objects belong on one thread.
 */
#include "tests/win/support/FakeWebBrowser.h"

#include <exdisp.h>
#include <exdispid.h>
#include <mshtml.h>
#include <mshtmhst.h>
#include <ocidl.h>
#include <olectl.h>

#include <algorithm>
#include <utility>

#include "framework/ComObject.h"
#include "framework/ComPtr.h"

namespace fakeie {
namespace {

using framework::ComPtr;
using framework::QueryFromTable;

class BrowserObject;

// Holds plain pointers without references: the BrowserObject constructor adds itself and the
// destructor removes itself, so the list matches the objects that exist, frames included. Holding
// references here would keep every control alive and make LiveCount useless for finding leaks.
std::vector<BrowserObject*>& Live() {
    static std::vector<BrowserObject*> live;
    return live;
}

// The result only borrows target, which must stay alive until the event has been delivered.
// Clearing the by-reference variant would not free what target owns, so the caller clears target
// itself.
VARIANT ByRef(VARIANT* target) noexcept {
    VARIANT v;
    V_VT(&v) = VT_VARIANT | VT_BYREF;
    V_VARIANTREF(&v) = target;
    return v;
}

// Allocates a string that the caller must free with VariantClear. The length is passed explicitly,
// so a null character inside the text does not cut it short.
VARIANT Text(const std::wstring& text) noexcept {
    VARIANT v;
    V_VT(&v) = VT_BSTR;
    V_BSTR(&v) = ::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return v;
}


// The page's script object: knows the functions it was told about, records
// every call and answers the number of arguments it received.
class ScriptObject final : public IDispatch {
public:
    // A function's id is this base plus its position in m_names: the first is 1000, the third
    // 1002. That keeps the ids apart from the standard ones, which are zero or negative.
    static constexpr DISPID kFirstId = 1000;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        return QueryFromTable(iid, out, {{IID_IUnknown, this}, {IID_IDispatch, this}});
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --m_refs;
        if (left == 0) delete this;
        return left;
    }
    // A count of zero tells callers that there is no type information, in line with GetTypeInfo
    // below.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        if (count == nullptr) return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    // Matches names exactly, case included, and treats each one as a function name. An unknown
    // name does not end the loop: its slot gets DISPID_UNKNOWN, the others are still resolved, and
    // the call as a whole reports DISP_E_UNKNOWNNAME.
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        if (names == nullptr || ids == nullptr) return E_POINTER;
        HRESULT hr = S_OK;
        for (UINT i = 0; i < count; ++i) {
            const auto found = std::find(m_names.begin(), m_names.end(), names[i]);
            if (found == m_names.end()) {
                ids[i] = DISPID_UNKNOWN;
                hr = DISP_E_UNKNOWNNAME;
            } else {
                ids[i] = kFirstId + static_cast<DISPID>(found - m_names.begin());
            }
        }
        return hr;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID dispid, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                     EXCEPINFO*, UINT*) override {
        const DISPID index = dispid - kFirstId;
        // The sign is tested before the cast, because id 999 gives index -1, which would become a
        // huge unsigned number. With no function defined even id 1000 is refused, since 0 is not
        // below the size 0.
        if (index < 0 || static_cast<size_t>(index) >= m_names.size()) return DISP_E_MEMBERNOTFOUND;
        // Tested as a bit, so a caller that combines the method flag with the property-get flag is
        // accepted.
        if ((flags & DISPATCH_METHOD) == 0) return DISP_E_MEMBERNOTFOUND;
        if (params == nullptr) return E_INVALIDARG;
        ScriptCall call{m_names[static_cast<size_t>(index)], flags, {}, {}, {}};
        // Automation passes arguments last first. A call f(1, 2, 3) arrives as {3, 2, 1}, and
        // walking down from cArgs records 1, 2, 3. Reading at i - 1 lets the unsigned counter stop
        // at zero without wrapping.
        for (UINT i = params->cArgs; i > 0; --i) call.args.emplace_back(params->rgvarg[i - 1]);
        // The raw lists keep the order of the array, so for f(1, 2) rawTypes[0] describes the 2
        // while args[0] holds the 1.
        for (UINT i = 0; i < params->cArgs; ++i) {
            const VARIANT& raw = params->rgvarg[i];
            call.rawTypes.push_back(V_VT(&raw));
            // An argument that is not a string still adds an empty text, which keeps rawTexts and
            // rawTypes the same length and index.
            call.rawTexts.push_back(V_VT(&raw) == VT_BSTR ? V_BSTR(&raw) : L"");
        }
        m_calls.push_back(std::move(call));
        // A caller that does not want the answer passes null. Otherwise the reply is the argument
        // count, so a script call with three arguments yields the integer 3.
        if (result != nullptr) {
            ::VariantInit(result);
            V_VT(result) = VT_I4;
            V_I4(result) = static_cast<LONG>(params->cArgs);
        }
        return S_OK;
    }

    // The order decides the ids, so names may only be appended: removing or inserting one would
    // shift ids that callers have already been given.
    std::vector<std::wstring> m_names;
    std::vector<ScriptCall> m_calls;

private:
    // Private, so the object can be destroyed only by its own Release and not by a stack variable
    // or a direct delete.
    ~ScriptObject() = default;
    // Starts at one for the reference of the creator, which hands it to a ComPtr with Attach.
    ULONG m_refs = 1;
};

// One loaded document: an HTML document with a script object, which keeps
// the UI handler it is given (with a reference, as the real one does).
class DocumentObject final : public IHTMLDocument2, public ICustomDoc, public FakeDocument {
public:
    explicit DocumentObject(std::wstring url) : m_url(std::move(url)) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        // Both IHTMLDocument2 and ICustomDoc bring their own IUnknown base. Answering IUnknown
        // through this one pointer gives the object a single identity, as COM requires when
        // callers compare objects.
        IHTMLDocument2* html = this;
        return QueryFromTable(iid, out,
                              {{IID_IUnknown, html},
                               {IID_IDispatch, html},
                               {IID_IHTMLDocument, html},
                               {IID_IHTMLDocument2, html},
                               {__uuidof(ICustomDoc), static_cast<ICustomDoc*>(this)}});
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --m_refs;
        if (left == 0) delete this;
        return left;
    }

    // IDispatch of the document itself: nothing by name.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        if (count == nullptr) return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return DISP_E_UNKNOWNNAME;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return DISP_E_MEMBERNOTFOUND;
    }

    HRESULT STDMETHODCALLTYPE get_Script(IDispatch** out) override {
        if (out == nullptr) return E_POINTER;
        // The caller receives a reference of its own. The script object stays the same for the
        // document's whole life, so functions defined after this call are visible through a
        // pointer fetched earlier; the document of the next load starts with none.
        m_script->AddRef();
        *out = m_script.Get();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_URL(BSTR* out) override {
        if (out == nullptr) return E_POINTER;
        *out = ::SysAllocStringLen(m_url.data(), static_cast<UINT>(m_url.size()));
        // The caller owns the string and frees it. An allocation that failed leaves null there and
        // is reported as lack of memory.
        return *out != nullptr ? S_OK : E_OUTOFMEMORY;
    }
    // Made, the document asks its control's client site for a UI handler and
    // reads the host's flags from it, before anything is laid out, as MSHTML
    // does.
    void AskSite(IOleClientSite* site) {
        // Without a site the document has no site handler and its flags stay zero.
        if (site == nullptr) return;
        // The outcome is judged by the pointer on the next line and not by the returned code. The
        // reference stays in m_siteHandler until DropSite, as a document does that goes on using
        // its host.
        site->QueryInterface(IID_IDocHostUIHandler, reinterpret_cast<void**>(m_siteHandler.Put()));
        if (!m_siteHandler) return;
        DOCHOSTUIINFO info{};
        info.cbSize = sizeof info;
        // If the handler fails the request, the earlier flags remain.
        if (SUCCEEDED(m_siteHandler->GetHostInfo(&info))) m_hostFlags = info.dwFlags;
    }

    // Lets go of the site's object while the document itself may live on in someone's hands.
    // Without it, a document still held after the control is closed would keep the host's site
    // referenced. The flags already read are kept.
    void DropSite() { m_siteHandler.Reset(); }

    // The document asks its new handler for the host's flags, as MSHTML does.
    HRESULT STDMETHODCALLTYPE SetUIHandler(IDocHostUIHandler* handler) override {
        // Replaces the previous handler and releases it; the one obtained from the site is left
        // alone. Null clears the handler, still counts as a call, and leaves the last host flags
        // in place.
        m_handler = ComPtr<IDocHostUIHandler>::Copy(handler);
        ++m_setCalls;
        if (handler != nullptr) {
            DOCHOSTUIINFO info{};
            info.cbSize = sizeof info;
            if (SUCCEEDED(handler->GetHostInfo(&info))) m_hostFlags = info.dwFlags;
        }
        return S_OK;
    }

    // FakeDocument
    IDispatch* Dispatch() override { return static_cast<IHTMLDocument2*>(this); }
    const std::wstring& Url() const override { return m_url; }
    // This and the site's handler below are returned without a reference and are meant for
    // comparing, or for use while the document keeps them.
    IUnknown* UIHandler() const override { return m_handler.Get(); }
    IUnknown* SiteUIHandler() const override { return m_siteHandler.Get(); }
    int SetUIHandlerCalls() const override { return m_setCalls; }
    DWORD HostFlags() const override { return m_hostFlags; }
    // Names are not checked for duplicates. Defining one twice adds a second entry, but lookup
    // finds the first, so the calls go to the first id.
    void DefineFunction(const std::wstring& name) override { m_script->m_names.push_back(name); }
    const std::vector<ScriptCall>& ScriptCalls() const override { return m_script->m_calls; }

    // Not used by the client.

    HRESULT STDMETHODCALLTYPE get_all(IHTMLElementCollection **) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_body(IHTMLElement **) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_activeElement(IHTMLElement **) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_images(IHTMLElementCollection **) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_applets(IHTMLElementCollection **) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_links(IHTMLElementCollection **) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_forms(IHTMLElementCollection **) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_anchors(IHTMLElementCollection **) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_title(BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_title(BSTR *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_scripts(IHTMLElementCollection **) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_designMode(BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_designMode(BSTR *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_selection(IHTMLSelectionObject **) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_readyState(BSTR *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_frames(IHTMLFramesCollection2 **) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_embeds(IHTMLElementCollection **) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_plugins(IHTMLElementCollection **) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_alinkColor(VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_alinkColor(VARIANT *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_bgColor(VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_bgColor(VARIANT *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_fgColor(VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_fgColor(VARIANT *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_linkColor(VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_linkColor(VARIANT *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_vlinkColor(VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_vlinkColor(VARIANT *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_referrer(BSTR *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_location(IHTMLLocation **) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_lastModified(BSTR *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_URL(BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_domain(BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_domain(BSTR *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_cookie(BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_cookie(BSTR *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_expando(VARIANT_BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_expando(VARIANT_BOOL *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_charset(BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_charset(BSTR *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_defaultCharset(BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_defaultCharset(BSTR *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_mimeType(BSTR *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_fileSize(BSTR *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_fileCreatedDate(BSTR *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_fileModifiedDate(BSTR *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_fileUpdatedDate(BSTR *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_security(BSTR *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_protocol(BSTR *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_nameProp(BSTR *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE write(SAFEARRAY *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE writeln(SAFEARRAY *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE open(BSTR, VARIANT, VARIANT, VARIANT, IDispatch **) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE close() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE clear() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE queryCommandSupported(BSTR, VARIANT_BOOL *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE queryCommandEnabled(BSTR, VARIANT_BOOL *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE queryCommandState(BSTR, VARIANT_BOOL *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE queryCommandIndeterm(BSTR, VARIANT_BOOL *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE queryCommandText(BSTR, BSTR *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE queryCommandValue(BSTR, VARIANT *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE execCommand(BSTR, VARIANT_BOOL, VARIANT, VARIANT_BOOL *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE execCommandShowHelp(BSTR, VARIANT_BOOL *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE createElement(BSTR, IHTMLElement **) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_onhelp(VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_onhelp(VARIANT *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_onclick(VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_onclick(VARIANT *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_ondblclick(VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_ondblclick(VARIANT *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_onkeyup(VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_onkeyup(VARIANT *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_onkeydown(VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_onkeydown(VARIANT *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_onkeypress(VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_onkeypress(VARIANT *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_onmouseup(VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_onmouseup(VARIANT *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_onmousedown(VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_onmousedown(VARIANT *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_onmousemove(VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_onmousemove(VARIANT *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_onmouseout(VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_onmouseout(VARIANT *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_onmouseover(VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_onmouseover(VARIANT *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_onreadystatechange(VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_onreadystatechange(VARIANT *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_onafterupdate(VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_onafterupdate(VARIANT *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_onrowexit(VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_onrowexit(VARIANT *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_onrowenter(VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_onrowenter(VARIANT *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_ondragstart(VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_ondragstart(VARIANT *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_onselectstart(VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_onselectstart(VARIANT *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE elementFromPoint(LONG, LONG, IHTMLElement **) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_parentWindow(IHTMLWindow2 **) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_styleSheets(IHTMLStyleSheetsCollection **) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_onbeforeupdate(VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_onbeforeupdate(VARIANT *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_onerrorupdate(VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_onerrorupdate(VARIANT *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE toString(BSTR *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE createStyleSheet(BSTR, LONG, IHTMLStyleSheet **) override { return E_NOTIMPL; }

private:
    ~DocumentObject() = default;
    ULONG m_refs = 1;
    std::wstring m_url;
    // Created together with the document, so each load gets a fresh script object with no
    // functions and no recorded calls. Attach takes over the reference that the new object is born
    // with.
    ComPtr<ScriptObject> m_script = ComPtr<ScriptObject>::Attach(new ScriptObject);
    // The handler given through SetUIHandler. It is kept apart from the one obtained from the site
    // so that a test can tell which of the two routes the host used.
    ComPtr<IDocHostUIHandler> m_handler;
    ComPtr<IDocHostUIHandler> m_siteHandler;
    int m_setCalls = 0;
    // Flags from the latest successful GetHostInfo, whichever handler answered it. The site is
    // asked at load time, so a later SetUIHandler can overwrite them.
    DWORD m_hostFlags = 0;
};

// The IWebBrowser2 members the client reaches by dispatch id.
constexpr DISPID kNavigate = 104;
constexpr DISPID kDocument = 203;
constexpr DISPID kWidth = 208;
constexpr DISPID kHeight = 209;
constexpr DISPID kSilent = 551;
// Invoke has no case for this id. ExecWB uses it to label the call it records, while an Invoke
// with it is recorded and then refused as an unknown member.
constexpr DISPID kExecWB = 502;

// The DWebBrowserEvents2 connection point of a top-level control.
class EventPoint final : public IConnectionPoint {
public:
    // Lives inside the control it reports for, so the plain reference to the owner stays valid as
    // long as the point exists.
    explicit EventPoint(BrowserObject& owner) noexcept : m_owner(owner) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        // The point answers with its own IUnknown and does not offer the control's interfaces; the
        // way back is GetConnectionPointContainer.
        return QueryFromTable(iid, out, {{IID_IUnknown, this}, {IID_IConnectionPoint, this}});
    }
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* out) override {
        if (out == nullptr) return E_POINTER;
        *out = DIID_DWebBrowserEvents2;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer** out) override;
    HRESULT STDMETHODCALLTYPE Advise(IUnknown* sink, DWORD* cookie) override;
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override;
    HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections**) override { return E_NOTIMPL; }

    size_t Count() const noexcept { return m_sinks.size(); }
    // Calls every sink connected when the event starts; a sink may
    // disconnect itself or others while it runs.
    void Fire(DISPID dispid, VARIANTARG* args, UINT count) {
        // Works on a copy because a sink may call Unadvise during its event, which erases from
        // m_sinks and would break a loop over it. The copied references also keep each sink alive
        // until its turn is over. A sink removed meanwhile is still called, and one added
        // meanwhile is not.
        std::vector<ComPtr<IDispatch>> sinks;
        for (const auto& entry : m_sinks) sinks.push_back(ComPtr<IDispatch>::Copy(entry.second.Get()));
        // All arguments are positional. The sinks share one argument array, so a value that one
        // writes through a by-reference argument, such as the cancel flag, is what the next one
        // sees.
        DISPPARAMS params{args, nullptr, count, 0};
        for (const auto& sink : sinks) {
            // The return code is stored and does not stop the event, so a failing sink cannot keep
            // the others from being called.
            m_results.push_back(sink->Invoke(dispid, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr,
                                             nullptr, nullptr));
        }
    }

    std::vector<HRESULT> m_results;

private:
    BrowserObject& m_owner;
    // Kept in order of connection, which is also the order in which the sinks are called.
    std::vector<std::pair<DWORD, ComPtr<IDispatch>>> m_sinks;
    // Incremented before use, so the first cookie is 1 and zero stays free to mean not connected.
    // Disconnecting does not give a number back.
    DWORD m_nextCookie = 0;
};

// Declared ahead because the class registration needs its address, while its body needs the
// complete BrowserObject.
LRESULT CALLBACK FakeWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

const wchar_t* FakeWindowClass() {
    static const wchar_t kName[] = L"FakeWebBrowser.Window";
    // The static initialiser registers the class once, on the first activation. The result is
    // remembered, so a failed registration is not tried again and each later call answers null.
    static const ATOM atom = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = FakeWindowProc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = kName;
        return ::RegisterClassExW(&wc);
    }();
    return atom != 0 ? kName : nullptr;
}

// One browser object: the top-level control, or a frame inside its page.
class BrowserObject final : public IWebBrowser2,
                            public IOleObject,
                            public IOleInPlaceObject,
                            public IPersistStreamInit,
                            public IConnectionPointContainer,
                            public FakeWebBrowser {
public:
    // A null top marks the top-level control; a frame is given the control that fires its events.
    explicit BrowserObject(BrowserObject* top) : m_top(top) { Live().push_back(this); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        // Several bases each contain an IUnknown, so the interface pointers of this object differ
        // in address. IUnknown and IDispatch are both answered through the IWebBrowser2 base,
        // which is the identity FakeWebBrowser::Find compares.
        IWebBrowser2* browser = this;
        IOleInPlaceObject* inPlace = this;
        IPersistStreamInit* persist = this;
        return QueryFromTable(iid, out,
                              {{IID_IUnknown, browser},
                               {IID_IDispatch, browser},
                               {IID_IWebBrowser, browser},
                               {IID_IWebBrowserApp, browser},
                               {IID_IWebBrowser2, browser},
                               {IID_IOleObject, static_cast<IOleObject*>(this)},
                               {IID_IOleWindow, inPlace},
                               {IID_IOleInPlaceObject, inPlace},
                               {IID_IPersist, persist},
                               {IID_IPersistStreamInit, persist},
                               {IID_IConnectionPointContainer, static_cast<IConnectionPointContainer*>(this)}});
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --m_refs;
        if (left == 0) delete this;
        return left;
    }

    // IDispatch: the IWebBrowser2 members the client reaches by id.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        if (count == nullptr) return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    // Unlike the page's script object, the control matches names without regard to case. Each
    // unmatched name gets DISPID_UNKNOWN and makes the whole call fail, while the names that match
    // still receive their ids.
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        // The numbers must agree with the constants that Invoke switches on; otherwise a client
        // that looks a name up would reach another member or none.
        static const std::pair<const wchar_t*, DISPID> kMembers[] = {
            {L"Navigate", 104}, {L"Document", 203}, {L"Width", 208}, {L"Height", 209}, {L"Silent", 551}};
        if (names == nullptr || ids == nullptr) return E_POINTER;
        HRESULT hr = S_OK;
        for (UINT i = 0; i < count; ++i) {
            ids[i] = DISPID_UNKNOWN;
            for (const auto& member : kMembers) {
                if (::lstrcmpiW(names[i], member.first) == 0) ids[i] = member.second;
            }
            if (ids[i] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
        }
        return hr;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID dispid, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                     EXCEPINFO*, UINT*) override {
        // Refused before anything is recorded, so such a call leaves no trace in Calls().
        if (params == nullptr) return E_INVALIDARG;
        DispatchCall call{dispid, flags, {}, {}};
        // The arguments are turned round into the order the caller wrote them in, while the ids of
        // named arguments keep their array order.
        for (UINT i = params->cArgs; i > 0; --i) call.args.emplace_back(params->rgvarg[i - 1]);
        for (UINT i = 0; i < params->cNamedArgs; ++i) call.named.push_back(params->rgdispidNamedArgs[i]);
        // Recorded before the call is checked, so a test also sees calls that are then refused for
        // a wrong id, flag or argument.
        m_calls.push_back(std::move(call));
        switch (dispid) {
            case kNavigate: return InvokeNavigate(flags, *params);
            case kDocument: return InvokeDocument(flags, *params, result);
            // The field is passed by reference: a write changes it directly and the Width()
            // accessor then shows the new value.
            case kWidth: return InvokeProperty(flags, *params, result, VT_I4, m_width);
            case kHeight: return InvokeProperty(flags, *params, result, VT_I4, m_height);
            case kSilent: return InvokeProperty(flags, *params, result, VT_BOOL, m_silent);
            default: return DISP_E_MEMBERNOTFOUND;
        }
    }

    // IWebBrowser2, the members behind those ids.
    HRESULT STDMETHODCALLTYPE Navigate(BSTR url, VARIANT*, VARIANT*, VARIANT*, VARIANT*) override {
        // Checks the address and does nothing more: no event is fired and no document appears. The
        // test decides when the page arrives by calling Load.
        return url != nullptr ? S_OK : E_INVALIDARG;
    }
    HRESULT STDMETHODCALLTYPE get_Document(IDispatch** out) override {
        if (out == nullptr) return E_POINTER;
        *out = m_document ? m_document->Dispatch() : nullptr;
        // Before the first page is loaded the answer is success with a null pointer, so callers
        // must test the pointer as well as the code. Otherwise the caller gets a reference of its
        // own.
        if (*out != nullptr) (*out)->AddRef();
        return S_OK;
    }
    // These direct accessors share their fields with the dispatch route but leave no entry in
    // Calls(), so a test that counts calls sees only the ones made through Invoke.
    HRESULT STDMETHODCALLTYPE get_Width(LONG* out) override { return Read(out, m_width); }
    HRESULT STDMETHODCALLTYPE put_Width(LONG value) override { return Write(m_width, value); }
    HRESULT STDMETHODCALLTYPE get_Height(LONG* out) override { return Read(out, m_height); }
    HRESULT STDMETHODCALLTYPE put_Height(LONG value) override { return Write(m_height, value); }
    HRESULT STDMETHODCALLTYPE get_Silent(VARIANT_BOOL* out) override { return Read(out, m_silent); }
    HRESULT STDMETHODCALLTYPE put_Silent(VARIANT_BOOL value) override { return Write(m_silent, value); }

    // IOleObject
    HRESULT STDMETHODCALLTYPE SetClientSite(IOleClientSite* site) override {
        // Setting and clearing the site are logged under different names, so a test can check that
        // the site is released at the right point among the shutdown steps.
        m_lifecycle.push_back(site != nullptr ? "SetClientSite" : "SetClientSite(null)");
        m_site = ComPtr<IOleClientSite>::Copy(site);
        return S_OK;
    }
    // The copy is detached into the out parameter, which leaves the caller one reference to
    // release. Without a site the answer is success with null.
    HRESULT STDMETHODCALLTYPE GetClientSite(IOleClientSite** out) override {
        if (out == nullptr) return E_POINTER;
        *out = ComPtr<IOleClientSite>::Copy(m_site.Get()).Detach();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetHostNames(LPCOLESTR, LPCOLESTR) override { return S_OK; }
    // Closed, the control's documents let go of what they took from its
    // site: the site's owner may go next.
    HRESULT STDMETHODCALLTYPE Close(DWORD) override {
        m_lifecycle.push_back("Close");
        // Calls the shared helper directly, so Close does not add an InPlaceDeactivate entry that
        // the client never asked for. The client site itself is kept until SetClientSite(null).
        Deactivate();
        DropSiteHandlers();
        return S_OK;
    }
    // Descends into the frames because their documents, too, took a handler from the top-level
    // control's site.
    void DropSiteHandlers() {
        if (m_document) m_document->DropSite();
        for (auto& frame : m_frames) frame->DropSiteHandlers();
    }
    HRESULT STDMETHODCALLTYPE SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetClipboardData(DWORD, IDataObject**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DoVerb(LONG verb, LPMSG, IOleClientSite* site, LONG, HWND, LPCRECT) override;
    HRESULT STDMETHODCALLTYPE EnumVerbs(IEnumOLEVERB**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Update() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE IsUpToDate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetUserClassID(CLSID* out) override { return GetClassID(out); }
    HRESULT STDMETHODCALLTYPE GetUserType(DWORD, LPOLESTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetExtent(DWORD, SIZEL*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetExtent(DWORD, SIZEL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Advise(IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT STDMETHODCALLTYPE EnumAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }
    // The real control's status bits: it wants its client site first.
    HRESULT STDMETHODCALLTYPE GetMiscStatus(DWORD, DWORD* out) override {
        if (out == nullptr) return E_POINTER;
        *out = OLEMISC_SETCLIENTSITEFIRST | OLEMISC_ACTIVATEWHENVISIBLE | OLEMISC_RECOMPOSEONRESIZE |
               OLEMISC_CANTLINKINSIDE | OLEMISC_INSIDEOUT;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetColorScheme(LOGPALETTE*) override { return E_NOTIMPL; }

    // IOleWindow / IOleInPlaceObject
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* out) override {
        if (out == nullptr) return E_POINTER;
        *out = m_hwnd;
        // There is a window only between a successful DoVerb and deactivation; at other times the
        // out value is null and the call fails.
        return m_hwnd != nullptr ? S_OK : E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE InPlaceDeactivate() override {
        m_lifecycle.push_back("InPlaceDeactivate");
        // A second call adds another log entry but finds nothing left to undo.
        Deactivate();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE UIDeactivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetObjectRects(LPCRECT pos, LPCRECT) override {
        if (pos == nullptr) return E_INVALIDARG;
        // The rectangle holds edges while MoveWindow takes a size: {10, 20, 110, 70} becomes 100
        // by 50 at (10, 20). An inactive control accepts the call and changes nothing. The Width
        // and Height properties are independent of this.
        if (m_hwnd != nullptr) {
            ::MoveWindow(m_hwnd, pos->left, pos->top, pos->right - pos->left, pos->bottom - pos->top, TRUE);
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ReactivateAndUndo() override { return E_NOTIMPL; }

    // IPersistStreamInit
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID* out) override {
        if (out == nullptr) return E_POINTER;
        *out = CLSID_WebBrowser;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE IsDirty() override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE Load(LPSTREAM) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Save(LPSTREAM, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetSizeMax(ULARGE_INTEGER*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE InitNew() override {
        // Logged so that a test can see whether initialisation came before or after the client
        // site was set.
        m_lifecycle.push_back("InitNew");
        return S_OK;
    }

    // IConnectionPointContainer
    HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID iid, IConnectionPoint** out) override {
        if (out == nullptr) return E_POINTER;
        *out = nullptr;
        // The out pointer is already null here, so a caller asking for other events gets a clean
        // failure. Only the one event interface is offered.
        if (!IsEqualIID(iid, DIID_DWebBrowserEvents2)) return CONNECT_E_NOCONNECTION;
        *out = &m_events;
        // This reference counts on the control itself, because the point forwards its counting to
        // its owner.
        m_events.AddRef();
        return S_OK;
    }

    // FakeWebBrowser
    IDispatch* Dispatch() override { return static_cast<IWebBrowser2*>(this); }
    const std::vector<DispatchCall>& Calls() const override { return m_calls; }
    const std::vector<std::string>& Lifecycle() const override { return m_lifecycle; }
    HWND Window() const override { return m_hwnd; }
    bool RedrawOn() const override { return m_redraw; }
    size_t SinkCount() const override { return m_events.Count(); }
    bool HasClientSite() const override { return static_cast<bool>(m_site); }
    long Width() const override { return m_width; }
    long Height() const override { return m_height; }
    bool Silent() const override { return m_silent != VARIANT_FALSE; }
    // Null until the first Load. The pointer is borrowed and the next Load that is not cancelled
    // replaces the document, so tests should fetch it again afterwards.
    FakeDocument* Document() override { return m_document.Get(); }
    bool Load(const std::wstring& url) override;
    FakeWebBrowser* AddFrame() override;

    // A frame answers null here, so a search by host window can find only the top-level control.
    HWND Host() const noexcept { return m_top == nullptr ? m_host : nullptr; }
    void NoteRedraw(bool on) noexcept { m_redraw = on; }
    // Lets the connection point write into the same log, so that connecting and disconnecting
    // sinks can be ordered against activation and closing.
    void NoteLifecycle(const char* step) { m_lifecycle.push_back(step); }

    // Not used by the client.
    HRESULT STDMETHODCALLTYPE GoBack() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GoForward() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GoHome() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GoSearch() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Refresh() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Refresh2(VARIANT *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Stop() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Application(IDispatch **) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Parent(IDispatch **) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Container(IDispatch **) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_TopLevelContainer(VARIANT_BOOL *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Type(BSTR *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Left(LONG *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_Left(LONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Top(LONG *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_Top(LONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_LocationName(BSTR *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_LocationURL(BSTR *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Busy(VARIANT_BOOL *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Quit() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ClientToWindow(int *, int *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE PutProperty(BSTR, VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetProperty(BSTR, VARIANT *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Name(BSTR *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_HWND(SHANDLE_PTR *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_FullName(BSTR *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Path(BSTR *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Visible(VARIANT_BOOL *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_Visible(VARIANT_BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_StatusBar(VARIANT_BOOL *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_StatusBar(VARIANT_BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_StatusText(BSTR *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_StatusText(BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_ToolBar(int *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_ToolBar(int) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_MenuBar(VARIANT_BOOL *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_MenuBar(VARIANT_BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_FullScreen(VARIANT_BOOL *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_FullScreen(VARIANT_BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Navigate2(VARIANT *, VARIANT *, VARIANT *, VARIANT *, VARIANT *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryStatusWB(OLECMDID, OLECMDF *) override { return E_NOTIMPL; }
    // Recorded among the dispatch calls, under ExecWB's dispatch id.
    HRESULT STDMETHODCALLTYPE ExecWB(OLECMDID command, OLECMDEXECOPT option, VARIANT* in, VARIANT*) override {
        // The arguments are stored in declaration order: command, option, input. There are three
        // in every record, with an empty variant in the last place when no input was given, so a
        // test can index them without checking the count.
        DispatchCall call{kExecWB, DISPATCH_METHOD, {}, {}};
        VARIANT v;
        ::VariantInit(&v);
        v.vt = VT_I4;
        v.lVal = static_cast<LONG>(command);
        // The variant holds a plain integer and owns nothing, so it can be refilled for the next
        // argument without being cleared.
        call.args.emplace_back(v);
        v.lVal = static_cast<LONG>(option);
        call.args.emplace_back(v);
        call.args.push_back(in != nullptr ? Variant(*in) : Variant());
        m_calls.push_back(std::move(call));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ShowBrowserBar(VARIANT *, VARIANT *, VARIANT *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_ReadyState(READYSTATE *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Offline(VARIANT_BOOL *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_Offline(VARIANT_BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_RegisterAsBrowser(VARIANT_BOOL *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_RegisterAsBrowser(VARIANT_BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_RegisterAsDropTarget(VARIANT_BOOL *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_RegisterAsDropTarget(VARIANT_BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_TheaterMode(VARIANT_BOOL *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_TheaterMode(VARIANT_BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_AddressBar(VARIANT_BOOL *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_AddressBar(VARIANT_BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Resizable(VARIANT_BOOL *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_Resizable(VARIANT_BOOL) override { return E_NOTIMPL; }

private:
    ~BrowserObject() {
        // Comes first, while the members are still intact: destroying the window sends messages to
        // FakeWindowProc, which may reach this object through its window data, and the in-place
        // site must still be told.
        Deactivate();
        // Someone else may hold a reference to a frame, which then outlives this object. With its
        // pointer cleared it acts as its own top instead of following one to a destroyed control.
        for (auto& frame : m_frames) frame->m_top = nullptr;
        // Removed by the object itself, so lookups and LiveCount no longer see it once it is gone.
        Live().erase(std::find(Live().begin(), Live().end(), this));
    }

    // One template argument stands for both the field and the out pointer, so a property whose two
    // types differ does not compile instead of being converted silently.
    template <typename T>
    static HRESULT Read(T* out, T value) noexcept {
        if (out == nullptr) return E_POINTER;
        *out = value;
        return S_OK;
    }
    template <typename T>
    static HRESULT Write(T& field, T value) noexcept {
        field = value;
        return S_OK;
    }

    HRESULT InvokeNavigate(WORD flags, const DISPPARAMS& params) {
        if ((flags & DISPATCH_METHOD) == 0) return DISP_E_MEMBERNOTFOUND;
        if (params.cNamedArgs != 0) return DISP_E_NONAMEDARGS;
        // The address is required and four more arguments may follow, as in the Navigate
        // signature.
        if (params.cArgs < 1 || params.cArgs > 5) return DISP_E_BADPARAMCOUNT;
        VARIANT url;
        ::VariantInit(&url);
        // The address is the first argument and therefore the last in the array. It is converted
        // into a separate variant, which leaves the caller's argument unchanged; on failure that
        // variant is still empty and needs no clearing.
        if (FAILED(::VariantChangeType(&url, &params.rgvarg[params.cArgs - 1], 0, VT_BSTR))) return DISP_E_TYPEMISMATCH;
        VARIANT* optional[4] = {};
        // Puts the optional arguments back into call order. With three arguments, optional[0]
        // points at rgvarg[1] and optional[1] at rgvarg[0], while the remaining two stay null,
        // meaning not given.
        for (UINT i = 1; i < params.cArgs; ++i) optional[i - 1] = &params.rgvarg[params.cArgs - 1 - i];
        // The optional pointers lead into the caller's array and the address into the local copy,
        // so the copy is freed only after this returns.
        const HRESULT hr = Navigate(V_BSTR(&url), optional[0], optional[1], optional[2], optional[3]);
        ::VariantClear(&url);
        return hr;
    }
    HRESULT InvokeDocument(WORD flags, const DISPPARAMS& params, VARIANT* result) {
        if ((flags & DISPATCH_PROPERTYGET) == 0) return DISP_E_MEMBERNOTFOUND;
        if (params.cArgs != 0) return DISP_E_BADPARAMCOUNT;
        if (result == nullptr) return E_INVALIDARG;
        ::VariantInit(result);
        // The type is set before the pointer is filled in. Without a document the caller therefore
        // receives an object variant holding null, together with a success code.
        V_VT(result) = VT_DISPATCH;
        return get_Document(&V_DISPATCH(result));
    }
    // A property read or write with the type coercion of automation.
    template <typename T>
    HRESULT InvokeProperty(WORD flags, const DISPPARAMS& params, VARIANT* result, VARTYPE type, T& field) {
        // Writing is tested first, so a call that carries both the put and the get flag counts as
        // a write.
        if ((flags & DISPATCH_PROPERTYPUT) != 0) {
            if (params.cArgs != 1) return DISP_E_BADPARAMCOUNT;
            // Automation marks the new value of a property as a named argument with the id
            // DISPID_PROPERTYPUT. A client that leaves it out fails here, as it would with a
            // standard dispatch implementation.
            if (params.cNamedArgs != 1 || params.rgdispidNamedArgs[0] != DISPID_PROPERTYPUT) {
                return DISP_E_PARAMNOTFOUND;
            }
            VARIANT value;
            ::VariantInit(&value);
            // Converts before it stores: the text "640" written to Width becomes the number 640,
            // and a value that cannot be converted leaves the field as it was.
            if (FAILED(::VariantChangeType(&value, &params.rgvarg[0], 0, type))) return DISP_E_TYPEMISMATCH;
            // Only integers and booleans come through here, so the converted value owns no memory.
            // A true boolean is stored as VARIANT_TRUE, which is -1, and for that reason Silent()
            // compares with VARIANT_FALSE.
            field = type == VT_BOOL ? static_cast<T>(V_BOOL(&value)) : static_cast<T>(V_I4(&value));
            return S_OK;
        }
        if ((flags & DISPATCH_PROPERTYGET) != 0) {
            if (params.cArgs != 0) return DISP_E_BADPARAMCOUNT;
            if (result == nullptr) return E_INVALIDARG;
            ::VariantInit(result);
            V_VT(result) = type;
            // The union member written must match the type announced in the result, since the
            // caller reads the one that the type names.
            if (type == VT_BOOL) {
                V_BOOL(result) = static_cast<VARIANT_BOOL>(field);
            } else {
                V_I4(result) = static_cast<LONG>(field);
            }
            return S_OK;
        }
        // Reached by a plain method call or a put by reference on a property, as neither sets the
        // flags tested above.
        return DISP_E_MEMBERNOTFOUND;
    }

    // Shared by Close, InPlaceDeactivate and the destructor, which may run one after another on
    // the same control. Each step is guarded or harmless to repeat, so the window is destroyed
    // once and the site is notified once.
    void Deactivate() noexcept {
        if (m_hwnd != nullptr) {
            ::DestroyWindow(m_hwnd);
            m_hwnd = nullptr;
        }
        // From here on FakeWebBrowser::ForHost no longer finds the control, even though the object
        // still exists.
        m_host = nullptr;
        // The site is told after the window has gone. Dropping the reference next is what prevents
        // a second notice on a later call.
        if (m_inPlaceSite) m_inPlaceSite->OnInPlaceDeactivate();
        m_inPlaceSite.Reset();
    }

    // Events, the client site and new frames go through this, so the same code serves the control
    // and its frames.
    BrowserObject& Top() noexcept { return m_top != nullptr ? *m_top : *this; }
    IDispatch* AsEventArgument() noexcept { return static_cast<IWebBrowser2*>(this); }
    bool FireBeforeNavigate2(BrowserObject& source, const std::wstring& url);
    void FireWithUrl(DISPID dispid, BrowserObject& source, const std::wstring& url);

    friend class EventPoint;
    ULONG m_refs = 1;
    // Holds no reference. The top-level control owns its frames through m_frames, and a counted
    // pointer back would form a cycle that neither side could release.
    BrowserObject* m_top;
    EventPoint m_events{*this};
    // Set by SetClientSite alone and kept through deactivation and Close. DoVerb falls back to it,
    // and newly loaded documents ask it for their UI handler.
    ComPtr<IOleClientSite> m_site;
    // Set only while the control is active in place: DoVerb stores it after the window exists and
    // Deactivate releases it.
    ComPtr<IOleInPlaceSite> m_inPlaceSite;
    HWND m_hwnd = nullptr;
    // The parent window that the site named on activation, not the control's own. It is the key by
    // which a test finds the control.
    HWND m_host = nullptr;
    bool m_redraw = true;
    std::vector<DispatchCall> m_calls;
    std::vector<std::string> m_lifecycle;
    LONG m_width = 0;
    LONG m_height = 0;
    VARIANT_BOOL m_silent = VARIANT_FALSE;
    // The document of the latest load that was not cancelled. Replacing it drops this control's
    // reference; a client that holds its own can still use the old one.
    ComPtr<DocumentObject> m_document;
    // Owns the frames added since the last successful load; the next one empties the list.
    std::vector<ComPtr<BrowserObject>> m_frames;
};

// The point is a member of the control and cannot be deleted by itself, so it keeps no count. A
// client that holds only the connection point thus keeps the whole control alive.
ULONG EventPoint::AddRef() { return m_owner.AddRef(); }
ULONG EventPoint::Release() { return m_owner.Release(); }

// The container handed out is the control itself, with a reference that the caller must release.
HRESULT EventPoint::GetConnectionPointContainer(IConnectionPointContainer** out) {
    if (out == nullptr) return E_POINTER;
    *out = &m_owner;
    m_owner.AddRef();
    return S_OK;
}

HRESULT EventPoint::Advise(IUnknown* sink, DWORD* cookie) {
    if (sink == nullptr || cookie == nullptr) return E_POINTER;
    ComPtr<IDispatch> dispatch;
    // Asks for the event interface first and falls back to plain IDispatch, so a sink that answers
    // only the latter can still connect. One that offers neither is refused before a cookie is
    // given out.
    if (FAILED(sink->QueryInterface(DIID_DWebBrowserEvents2, reinterpret_cast<void**>(dispatch.Put()))) &&
        FAILED(sink->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(dispatch.Put())))) {
        return CONNECT_E_CANNOTCONNECT;
    }
    *cookie = ++m_nextCookie;
    // The reference obtained from the sink moves into the list and is released by Unadvise or with
    // the control.
    m_sinks.emplace_back(*cookie, std::move(dispatch));
    // Logged only for connections that succeeded, so the log shows real changes and not attempts.
    m_owner.NoteLifecycle("Advise");
    return S_OK;
}

HRESULT EventPoint::Unadvise(DWORD cookie) {
    const auto found = std::find_if(m_sinks.begin(), m_sinks.end(),
                                    [cookie](const auto& entry) { return entry.first == cookie; });
    // A cookie that was never issued, or has been used to disconnect already, fails here and
    // leaves no log entry.
    if (found == m_sinks.end()) return CONNECT_E_NOCONNECTION;
    m_sinks.erase(found);
    m_owner.NoteLifecycle("Unadvise");
    return S_OK;
}

// In-place activation as the real control does it: asks its site for the
// window and the rectangle, then makes a child window of its own there.
HRESULT BrowserObject::DoVerb(LONG verb, LPMSG, IOleClientSite* site, LONG, HWND, LPCRECT) {
    // Any of four verbs activates the control. Others are answered with OLEOBJ_S_INVALIDVERB,
    // which is a success code, and are not logged.
    if (verb != OLEIVERB_INPLACEACTIVATE && verb != OLEIVERB_SHOW && verb != OLEIVERB_UIACTIVATE &&
        verb != OLEIVERB_PRIMARY) {
        return OLEOBJ_S_INVALIDVERB;
    }
    m_lifecycle.push_back("DoVerb");
    // Already active: the request is logged but no second window is made.
    if (m_hwnd != nullptr) return S_OK;
    // A site passed with the verb takes precedence over the stored one for this activation; it
    // does not replace m_site. With neither there is nobody to ask for a window.
    IOleClientSite* client = site != nullptr ? site : m_site.Get();
    if (client == nullptr) return E_UNEXPECTED;
    ComPtr<IOleInPlaceSite> inPlaceSite;
    HRESULT hr = client->QueryInterface(IID_IOleInPlaceSite, reinterpret_cast<void**>(inPlaceSite.Put()));
    if (FAILED(hr)) return hr;
    // The site refuses with S_FALSE, which the FAILED macro would let through, so the test is for
    // exactly S_OK.
    if (inPlaceSite->CanInPlaceActivate() != S_OK) return E_FAIL;
    // The site hears of the activation before it is asked for its window and rectangles, which is
    // the order in-place activation prescribes.
    inPlaceSite->OnInPlaceActivate();
    HWND parent = nullptr;
    hr = inPlaceSite->GetWindow(&parent);
    if (FAILED(hr)) return hr;
    // The frame and document windows are requested because the call hands them out. They are not
    // used further, and the smart pointers release them on every way out.
    ComPtr<IOleInPlaceFrame> frame;
    ComPtr<IOleInPlaceUIWindow> document;
    RECT pos{};
    RECT clip{};
    OLEINPLACEFRAMEINFO info{};
    // The structure carries its own size, which must be filled in before the site sees it.
    info.cb = sizeof info;
    hr = inPlaceSite->GetWindowContext(frame.Put(), document.Put(), &pos, &clip, &info);
    if (FAILED(hr)) return hr;
    // Made as a visible child of the site's window at the position the site gave, with the edges
    // turned into a width and height.
    m_hwnd = ::CreateWindowExW(0, FakeWindowClass(), L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
                               pos.left, pos.top, pos.right - pos.left, pos.bottom - pos.top, parent, nullptr,
                               ::GetModuleHandleW(nullptr), nullptr);
    if (m_hwnd == nullptr) return HRESULT_FROM_WIN32(::GetLastError());
    ::SetWindowLongPtrW(m_hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    // Stored only after the window exists, so a site that refuses or fails along the way does not
    // become findable through ForHost.
    m_host = parent;
    m_inPlaceSite = std::move(inPlaceSite);
    return S_OK;
}

bool BrowserObject::Load(const std::wstring& url) {
    // Asks the sinks before anything changes. If one cancels, the old document and its frames
    // remain and no completion event follows.
    if (!Top().FireBeforeNavigate2(*this, url)) return false;
    m_document = ComPtr<DocumentObject>::Attach(new DocumentObject(url));
    // A frame's document is hosted through the top-level control's site.
    m_document->AskSite(Top().m_site.Get());
    // The old page's frames go before the completion events are fired, so sinks see the new page
    // without them. A test has to add frames again after each load of the page.
    m_frames.clear();
    // Both events come from the top-level control but name this object as their source, which is
    // how a sink tells a frame's page from the main one. By now the new document is in place, so a
    // sink can fetch it while handling either event.
    Top().FireWithUrl(DISPID_NAVIGATECOMPLETE2, *this, url);
    Top().FireWithUrl(DISPID_DOCUMENTCOMPLETE, *this, url);
    return true;
}

FakeWebBrowser* BrowserObject::AddFrame() {
    // Passes the topmost control and not the direct parent, so a frame within a frame still fires
    // its events and finds its site in one step.
    m_frames.push_back(ComPtr<BrowserObject>::Attach(new BrowserObject(&Top())));
    // The list keeps the only reference, so the returned pointer is valid until this page is
    // loaded anew or the control is destroyed. The list may grow meanwhile, since it stores
    // pointers and not the objects.
    return m_frames.back().Get();
}

// BeforeNavigate2 (pDisp, URL, Flags, TargetFrameName, PostData, Headers,
// Cancel): every argument after the first by reference, last-first in the
// array. Answers whether the navigation may go on.
bool BrowserObject::FireBeforeNavigate2(BrowserObject& source, const std::wstring& url) {
    // These locals back the by-reference arguments. Fire returns only after every sink has run, so
    // they live long enough without being allocated separately.
    VARIANT address = Text(url);
    VARIANT flags;
    V_VT(&flags) = VT_I4;
    V_I4(&flags) = 0;
    VARIANT target = Text(L"");
    VARIANT postData;
    ::VariantInit(&postData);
    VARIANT headers = Text(L"");
    VARIANT_BOOL cancel = VARIANT_FALSE;
    VARIANTARG args[7];
    // Being the last parameter, Cancel takes slot 0. It refers straight to a boolean and not to a
    // variant, so a sink's write lands in the local variable that decides the outcome.
    V_VT(&args[0]) = VT_BOOL | VT_BYREF;
    V_BOOLREF(&args[0]) = &cancel;
    args[1] = ByRef(&headers);
    args[2] = ByRef(&postData);
    args[3] = ByRef(&target);
    args[4] = ByRef(&flags);
    args[5] = ByRef(&address);
    V_VT(&args[6]) = VT_DISPATCH;
    // The source, first parameter and so last slot, is passed without adding a reference. That is
    // why the argument array is not cleared afterwards: doing so would release a reference that
    // was never taken.
    V_DISPATCH(&args[6]) = source.AsEventArgument();
    m_events.Fire(DISPID_BEFORENAVIGATE2, args, 7);
    ::VariantClear(&address);
    ::VariantClear(&target);
    ::VariantClear(&postData);
    ::VariantClear(&headers);
    // Anything other than VARIANT_FALSE cancels. With no sink connected the flag keeps its initial
    // value and the load goes on.
    return cancel == VARIANT_FALSE;
}

// NavigateComplete2 and DocumentComplete: (pDisp, URL by reference).
void BrowserObject::FireWithUrl(DISPID dispid, BrowserObject& source, const std::wstring& url) {
    VARIANT address = Text(url);
    VARIANTARG args[2];
    // Two parameters in reverse: the address sits in slot 0 and the source object in slot 1. As
    // above, only the address owns memory that must be freed here.
    args[0] = ByRef(&address);
    V_VT(&args[1]) = VT_DISPATCH;
    V_DISPATCH(&args[1]) = source.AsEventArgument();
    m_events.Fire(dispid, args, 2);
    ::VariantClear(&address);
}

LRESULT CALLBACK FakeWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SETREDRAW) {
        // The window data is zero until DoVerb sets it after creation, so messages sent while the
        // window is being created find no object and are merely passed on.
        if (auto* browser = reinterpret_cast<BrowserObject*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA))) {
            // Only notes the state so that RedrawOn can report it; the message still goes to the
            // default procedure, which carries out the actual switch.
            browser->NoteRedraw(wParam != FALSE);
        }
    }
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

// Makes a new, independent top-level control for each request; frames are not created here but by
// AddFrame.
class Factory final : public IClassFactory {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        return QueryFromTable(iid, out, {{IID_IUnknown, this}, {IID_IClassFactory, this}});
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return m_refs.Add(); }
    // Returns the count without ever deleting, because the single factory has static storage and
    // was not made with new.
    ULONG STDMETHODCALLTYPE Release() override { return m_refs.Sub(); }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
        if (out == nullptr) return E_POINTER;
        *out = nullptr;
        if (outer != nullptr) return CLASS_E_NOAGGREGATION;
        // Holds the birth reference only for the length of this call. If the interface is
        // supported, the caller's own reference keeps the control alive; if not, the control is
        // destroyed on return and leaves the live list.
        ComPtr<BrowserObject> browser = ComPtr<BrowserObject>::Attach(new BrowserObject(nullptr));
        return browser->QueryInterface(iid, out);
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

private:
    framework::RefCount m_refs;
};


// A global, so that it outlives any registration object that a test creates in a function or
// fixture.
Factory g_factory;

}  // namespace

FakeWebBrowser* FakeWebBrowser::ForHost(HWND host) {
    for (BrowserObject* browser : Live()) {
        // Frames and inactive controls answer null for their host. The check of the argument keeps
        // a null window from matching one of those.
        if (host != nullptr && browser->Host() == host) return browser;
    }
    return nullptr;
}

FakeWebBrowser* FakeWebBrowser::Find(IUnknown* object) {
    if (object == nullptr) return nullptr;
    // A caller may hold the object through another interface, such as IOleObject, whose address
    // differs. Asking for IDispatch first reduces both sides to the same pointer before they are
    // compared.
    ComPtr<IDispatch> dispatch;
    if (FAILED(object->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(dispatch.Put())))) return nullptr;
    // An object that is no browser, such as a document, matches nothing and gives null. The result
    // is borrowed: the reference taken for the comparison is released on return.
    for (BrowserObject* browser : Live()) {
        if (browser->Dispatch() == dispatch.Get()) return browser;
    }
    return nullptr;
}

// Counts frames as well as controls. A value of zero after a client has shut down means that it
// released every reference it took.
size_t FakeWebBrowser::LiveCount() { return Live().size(); }

FakeWebBrowserRegistration::FakeWebBrowserRegistration() {
    // COM must be initialised on the thread beforehand. While the registration lasts, creating
    // CLSID_WebBrowser in this process yields the fake, and the multiple-use mode lets one
    // registration serve any number of controls.
    if (FAILED(::CoRegisterClassObject(CLSID_WebBrowser, &g_factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                                       &m_cookie))) {
        // Zero marks a failed registration, so that the destructor has nothing to revoke.
        m_cookie = 0;
    }
}

FakeWebBrowserRegistration::~FakeWebBrowserRegistration() {
    // Stops further creations through this registration; controls that already exist live on until
    // their references are released.
    if (m_cookie != 0) ::CoRevokeClassObject(m_cookie);
}

}  // namespace fakeie
