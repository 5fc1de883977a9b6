#include "web/WebBrowser.h"

#include "framework/Dpi.h"
#include "framework/Text.h"
#include "web/BrowserMembers.h"

#include <exdisp.h>
#include <oleauto.h>

#include <string>

namespace {

VARIANT Long(long value) noexcept {
    VARIANT v;
    V_VT(&v) = VT_I4;
    V_I4(&v) = value;
    return v;
}

// An optional argument the caller leaves out.
VARIANT Absent() noexcept {
    VARIANT v;
    V_VT(&v) = VT_ERROR;
    V_ERROR(&v) = DISP_E_PARAMNOTFOUND;
    return v;
}

}  // namespace

CWebBrowser::CWebBrowser() noexcept : m_black(::CreateSolidBrush(RGB(0, 0, 0))) {}

CWebBrowser::~CWebBrowser() {
    // The window ends while the brush it paints with still exists.
    DestroyWindow();
}

bool CWebBrowser::Create(const wchar_t* text, DWORD style, const RECT& rect, HWND parent, UINT id) noexcept {
    try {
        return CreateControl(CLSID_WebBrowser, text != nullptr ? text : L"", style, rect, parent, id,
                             &DIID_DWebBrowserEvents2);
    } catch (...) {
        return false;
    }
}

HRESULT CWebBrowser::Navigate(std::u16string_view url) noexcept {
    static_assert(sizeof(OLECHAR) == sizeof(char16_t), "a BSTR holds UTF-16");
    BSTR text = ::SysAllocStringLen(nullptr, static_cast<UINT>(url.size()));
    if (text == nullptr) return E_OUTOFMEMORY;
    for (std::size_t i = 0; i < url.size(); ++i) text[i] = static_cast<OLECHAR>(url[i]);
    VARIANT address;
    V_VT(&address) = VT_BSTR;
    V_BSTR(&address) = text;
    const HRESULT hr =
        InvokeHelper(web::kNavigate, DISPATCH_METHOD, nullptr, {address, Absent(), Absent(), Absent(), Absent()});
    ::SysFreeString(text);
    return hr;
}

framework::ComPtr<IDispatch> CWebBrowser::get_Document() noexcept {
    return framework::ObjectProperty(GetControlDispatch(), web::kDocument);
}

HRESULT CWebBrowser::put_Width(long pixels) noexcept {
    return InvokeHelper(web::kWidth, DISPATCH_PROPERTYPUT, nullptr, {Long(pixels)});
}

HRESULT CWebBrowser::put_Height(long pixels) noexcept {
    return InvokeHelper(web::kHeight, DISPATCH_PROPERTYPUT, nullptr, {Long(pixels)});
}

HRESULT CWebBrowser::put_Silent(bool silent) noexcept {
    VARIANT flag;
    V_VT(&flag) = VT_BOOL;
    V_BOOL(&flag) = silent ? VARIANT_TRUE : VARIANT_FALSE;
    return InvokeHelper(web::kSilent, DISPATCH_PROPERTYPUT, nullptr, {flag});
}

LRESULT CWebBrowser::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CTLCOLORMSGBOX:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSCROLLBAR:
        case WM_CTLCOLORSTATIC: return OnCtlColor();
        case WM_PAINT: OnPaint(); return 0;
        default: return ControlWindow::HandleMessage(message, wParam, lParam);
    }
}

// The default handling still runs (it may set colours on the DC), but
// whatever brush it proposes, the answer is black.
LRESULT CWebBrowser::OnCtlColor() noexcept {
    Default();
    return reinterpret_cast<LRESULT>(m_black.Get());
}

void CWebBrowser::OnPaint() noexcept {
    framework::PaintScope paint(Hwnd());
    RECT client{};
    ::GetClientRect(Hwnd(), &client);
    ::FillRect(paint.Dc(), &client, m_black.Get());
}

CWebBrowserEx::~CWebBrowserEx() {
    // The control must never call into the handler once it is gone: the
    // event connection ends first, then the control with its documents
    // (which let go of the handler), and only then the handler itself.
    m_controller.SetWebBrowser(nullptr);
    DestroyWindow();
    DestroyControl();
}

void CWebBrowserEx::SetDisplayDpi(int dpi) noexcept { m_controller.SetDisplayDpi(dpi, framework::SystemDpi()); }

bool CWebBrowserEx::AttachUIHandler() noexcept {
    IUnknown* control = GetControlUnknown();
    if (control == nullptr) return false;
    framework::ComPtr<IWebBrowser2> browser;
    if (FAILED(control->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(browser.Put()))) || !browser) {
        return false;
    }
    m_controller.SetWebBrowser(browser.Get());
    return true;
}

HRESULT CWebBrowserEx::QuerySiteInterface(REFIID iid, void** out) noexcept {
    if (IsEqualIID(iid, IID_IDocHostUIHandler)) return m_controller.QueryInterface(iid, out);
    return CWebBrowser::QuerySiteInterface(iid, out);
}

std::u16string EventUrl(const VARIANT& arg) {
    const VARIANT* v = &arg;
    if (v->vt == (VT_VARIANT | VT_BYREF) && v->pvarVal != nullptr) v = v->pvarVal;
    BSTR text = nullptr;
    if (v->vt == VT_BSTR) text = v->bstrVal;
    if (v->vt == (VT_BSTR | VT_BYREF) && v->pbstrVal != nullptr) text = *v->pbstrVal;
    // Up to a NUL, as the address has always been read.
    return framework::FromWide(text);
}
