#pragma once
// Calls a function that the hosted page defines in its script, by name,
// with string arguments given as one comma-separated text.
#include <windows.h>
#include <ole2.h>
#include <mshtml.h>

#include <string>

#include "framework/ComPtr.h"

class CWebPage {
public:
    // A call passes at most this many arguments; further pieces are dropped.
    static constexpr size_t kMaxArgs = 8;

    CWebPage() noexcept;
    virtual ~CWebPage();
    CWebPage(const CWebPage&) = delete;
    CWebPage& operator=(const CWebPage&) = delete;

    // Makes `document` the target of later calls. With null, records the
    // failure and keeps the bound document; with an object that is not an
    // HTML document, no document is bound any more.
    bool BindDocument(IDispatch* document) noexcept;
    // Calls the page function `name` with the pieces of `args` (split in
    // place at commas: the caller's buffer changes), in written order, each
    // as a string. `result`, when given, receives the function's answer
    // (its previous content is overwritten, not freed).
    bool InvokeFunction(const wchar_t* name, VARIANT* result = nullptr, wchar_t* args = nullptr) noexcept;

    // Lets the bound document go; owners do this before their browser host
    // goes, as the document holds that host's UI handler.
    void Unbind() noexcept { m_pDocument.Reset(); }

    const std::wstring& LastError() const noexcept { return m_lastError; }

private:
    framework::ComPtr<IDispatch> GetScriptObject() noexcept;
    bool Call(IDispatch* script, const wchar_t* name, VARIANT* result, wchar_t* args);
    void RecordError(const wchar_t* text);
    void RecordSystemError(HRESULT code);
    void ClearArgs() noexcept;

    framework::ComPtr<IHTMLDocument2> m_pDocument;
    std::wstring m_lastError;
    VARIANT m_args[16];
};

// Splits `text` in place at commas into at most `max` pieces, none of them
// empty; answers the count. Null gives none.
size_t SplitArgs(wchar_t* text, wchar_t** pieces, size_t max) noexcept;

// A page's text argument as the client takes it: whole, or not at all when
// it is longer than the 255 a field of the client holds (util::FieldLength).
bool TakePageText(const VARIANT& argument, std::u16string& text);
