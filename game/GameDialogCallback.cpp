#include "game/GameDialogCallback.h"

#include <cstring>
#include <optional>
#include <string>

#include "framework/Text.h"
#include "game/SoundRules.h"
#include "util/TextCodec.h"
#include "web/WebPage.h"

namespace {

// An action number as pages pass it: integers by value, texts read like atoi.
// Anything else, a VT_I4 from script included, reads as 0 and does nothing.
int ActionOf(const VARIANT& v) {
    switch (v.vt) {
        case VT_INT: return v.intVal;
        case VT_UINT: return static_cast<int>(v.uintVal);
        case VT_BSTR:
            // Read from the text itself: only ASCII digits count, on every system.
            return v.bstrVal == nullptr ? 0 : util::ReadDecimal(framework::FromWide(v.bstrVal));
        default: return 0;
    }
}

}  // namespace

HRESULT STDMETHODCALLTYPE ClientCall::QueryInterface(REFIID iid, void** out) {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (iid != IID_IUnknown && iid != IID_IDispatch) return E_NOINTERFACE;
    *out = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
}

ULONG STDMETHODCALLTYPE ClientCall::AddRef() { return static_cast<ULONG>(::InterlockedIncrement(&m_refCount)); }

ULONG STDMETHODCALLTYPE ClientCall::Release() {
    if (m_refCount <= 0) return static_cast<ULONG>(m_refCount);
    return static_cast<ULONG>(::InterlockedDecrement(&m_refCount));
}

HRESULT STDMETHODCALLTYPE ClientCall::GetTypeInfoCount(UINT*) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE ClientCall::GetTypeInfo(UINT, LCID, ITypeInfo**) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE ClientCall::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE ClientCall::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) {
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE GameDialogCallback::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID,
                                                            DISPID* ids) {
    if (names == nullptr || count == 0 || names[0] == nullptr || ids == nullptr) return E_NOTIMPL;
    static const struct {
        const wchar_t* name;
        DISPID id;
    } kNames[] = {{L"JsCallClient", kJsCallClient},
                  {L"getGsName", kGetGsName},
                  {L"getNewMsg", kGetNewMsg},
                  {L"Is360Game", kIs360Game}};
    for (const auto& entry : kNames) {
        if (std::wcscmp(names[0], entry.name) == 0) {
            ids[0] = entry.id;
            return S_OK;
        }
    }
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE GameDialogCallback::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*,
                                                     EXCEPINFO*, UINT*) {
    try {
        IGameScriptHost* host = m_host != nullptr ? m_host() : nullptr;
        switch (id) {
            case kJsCallClient:
                if (host != nullptr && params != nullptr) JsCallClient(*host, *params);
                return S_OK;
            case kGetGsName:
            case kGetNewMsg:
                if (host == nullptr) return S_FALSE;
                if (id == kGetGsName) host->ShowChatButtonAgain();
                host->ForwardChatCall(id, params);
                return S_OK;
            case kIs360Game:
                if (host == nullptr) return S_FALSE;
                host->RelayoutIfRestored();
                return S_OK;
            default:
                return S_OK;
        }
    } catch (...) {
        // Nothing may unwind into the browser's script engine.
        return E_FAIL;
    }
}

void GameDialogCallback::JsCallClient(IGameScriptHost& host, const DISPPARAMS& params) {
    if (params.cArgs == 0 || params.rgvarg == nullptr) return;
    // Arguments arrive last first: the action is the last slot.
    const VARIANT& first = params.rgvarg[params.cArgs - 1];
    const int action = ActionOf(first);
    if (action == 1 || action == 2) {
        host.EndGameFromPage(action == 2);
        return;
    }
    if (action == 8) {
        host.TakeScreenshotFromPage();
        return;
    }
    if (action != 4 && action != 6 && action != 7) return;
    if (params.cArgs < 2) return;
    const VARIANT& second = params.rgvarg[params.cArgs - 2];
    if (action == 7) {
        // Exactly "1" or "0", the whole text: anything else does nothing.
        if (second.vt != VT_BSTR || second.bstrVal == nullptr) return;
        const std::wstring argument(second.bstrVal, ::SysStringLen(second.bstrVal));
        if (const std::optional<bool> off = game::SoundOffFromPage(argument)) host.SetSoundOffFromPage(*off);
        return;
    }
    std::u16string text;
    if (!TakePageText(second, text)) return;
    if (action == 4) {
        host.SetPageLink(text);
    } else {
        host.SetPageTitle(text);
    }
}
