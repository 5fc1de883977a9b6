#include "web/WebPage.h"

#include <oleauto.h>

#include <new>
#include <string>

#include "util/TextCodec.h"

namespace {

constexpr wchar_t kErrorPrefix[] = L"JSCall Error:\n";
constexpr wchar_t kNullPointer[] = L"NULL pointer";
constexpr wchar_t kNoSystemText[] = L"FormatMessage Netive Error";

BSTR ToBstr(const wchar_t* text) {
    BSTR result = ::SysAllocString(text);
    if (result == nullptr) throw std::bad_alloc();
    return result;
}

// Frees a BSTR when the call ends, however it ends.
class BstrScope {
public:
    explicit BstrScope(BSTR text) noexcept : m_text(text) {}
    ~BstrScope() { ::SysFreeString(m_text); }
    BstrScope(const BstrScope&) = delete;
    BstrScope& operator=(const BstrScope&) = delete;
    BSTR Get() const noexcept { return m_text; }

private:
    BSTR m_text;
};

}  // namespace

size_t SplitArgs(wchar_t* text, wchar_t** pieces, size_t max) noexcept {
    size_t count = 0;
    if (text == nullptr) return 0;
    wchar_t* p = text;
    while (count < max) {
        while (*p == L',') ++p;
        if (*p == L'\0') break;
        pieces[count++] = p;
        while (*p != L',' && *p != L'\0') ++p;
        if (*p == L'\0') break;
        *p++ = L'\0';
    }
    return count;
}

CWebPage::CWebPage() noexcept {
    for (VARIANT& slot : m_args) ::VariantInit(&slot);
}

CWebPage::~CWebPage() { ClearArgs(); }

bool CWebPage::BindDocument(IDispatch* document) noexcept {
    try {
        if (document == nullptr) {
            RecordError(kNullPointer);
            return false;
        }
        m_pDocument.Reset();
        return SUCCEEDED(document->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(m_pDocument.Put()))) &&
               m_pDocument;
    } catch (...) {
        return false;
    }
}

framework::ComPtr<IDispatch> CWebPage::GetScriptObject() noexcept {
    framework::ComPtr<IDispatch> script;
    if (FAILED(m_pDocument->get_Script(script.Put()))) script.Reset();
    return script;
}

bool CWebPage::InvokeFunction(const wchar_t* name, VARIANT* result, wchar_t* args) noexcept {
    try {
        if (!m_pDocument) {
            RecordError(kNullPointer);
            return false;
        }
        framework::ComPtr<IDispatch> script = GetScriptObject();
        if (!script) return false;
        const bool called = Call(script.Get(), name, result, args);
        // The argument strings are this call's alone.
        ClearArgs();
        return called;
    } catch (...) {
        ClearArgs();
        return false;
    }
}

bool CWebPage::Call(IDispatch* script, const wchar_t* name, VARIANT* result, wchar_t* args) {
    BstrScope member(ToBstr(name != nullptr ? name : L""));
    if (member.Get() == nullptr) return false;
    LPOLESTR names[] = {member.Get()};
    DISPID dispid = DISPID_UNKNOWN;
    const HRESULT resolved = script->GetIDsOfNames(IID_NULL, names, 1, LOCALE_SYSTEM_DEFAULT, &dispid);
    if (FAILED(resolved)) {
        RecordSystemError(resolved);
        return false;
    }

    wchar_t* pieces[kMaxArgs];
    const size_t count = SplitArgs(args, pieces, kMaxArgs);
    ClearArgs();
    // Automation passes arguments last-first: slot 0 holds the last piece.
    for (size_t i = 0; i < count; ++i) {
        VARIANT& slot = m_args[i];
        V_BSTR(&slot) = ToBstr(pieces[count - 1 - i]);
        V_VT(&slot) = VT_BSTR;
    }

    DISPPARAMS params{};
    params.rgvarg = m_args;
    params.cArgs = static_cast<UINT>(count);
    VARIANT answer;
    ::VariantInit(&answer);
    EXCEPINFO exception{};
    UINT argError = 0xFFFFFFFFu;
    const HRESULT hr = script->Invoke(dispid, IID_NULL, 0, DISPATCH_METHOD, &params, &answer, &exception, &argError);
    ::SysFreeString(exception.bstrSource);
    ::SysFreeString(exception.bstrDescription);
    ::SysFreeString(exception.bstrHelpFile);
    if (FAILED(hr)) {
        ::VariantClear(&answer);
        return false;
    }
    if (result != nullptr) {
        *result = answer;  // the caller owns the answer from here on
    } else {
        ::VariantClear(&answer);
    }
    return true;
}

void CWebPage::RecordError(const wchar_t* text) { m_lastError = std::wstring(kErrorPrefix) + text; }

void CWebPage::RecordSystemError(HRESULT code) {
    wchar_t* text = nullptr;
    const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                              FORMAT_MESSAGE_IGNORE_INSERTS,
                                          nullptr, static_cast<DWORD>(code), LANG_SYSTEM_DEFAULT,
                                          reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    if (length == 0 || text == nullptr) {
        RecordError(kNoSystemText);
    } else {
        try {
            RecordError(text);
        } catch (...) {
            ::LocalFree(text);
            throw;
        }
    }
    if (text != nullptr) ::LocalFree(text);
}

void CWebPage::ClearArgs() noexcept {
    for (VARIANT& slot : m_args) ::VariantClear(&slot);
}

bool TakePageText(const VARIANT& argument, std::u16string& text) {
    if (argument.vt != VT_BSTR || argument.bstrVal == nullptr) return false;
    std::u16string taken(argument.bstrVal, argument.bstrVal + ::SysStringLen(argument.bstrVal));
    // A NUL ends the text, as it ends a C string.
    taken.resize(std::char_traits<char16_t>::length(taken.c_str()));
    if (util::FieldLength(taken) > 255) return false;
    text = std::move(taken);
    return true;
}
