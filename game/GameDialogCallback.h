#pragma once
// The page's window.external: an automation object whose calls all go to
// the one game window. One object per page (the game page and the GM chat
// page); none is ever freed by reference counting.
#include <windows.h>
#include <oaidl.h>

#include <string>

// What the script object asks of the game window.
class IGameScriptHost {
public:
    virtual ~IGameScriptHost() = default;
    // Action 1 ends the game at once; action 2 starts the program again first.
    virtual void EndGameFromPage(bool relaunch) = 0;
    // Action 4: the link of the first link button that pages may change.
    virtual void SetPageLink(const std::u16string& link) = 0;
    // Action 6: the title becomes "title-text".
    virtual void SetPageTitle(const std::u16string& text) = 0;
    // "getGsName" lets the GM button come back after full screen.
    virtual void ShowChatButtonAgain() = 0;
    // "getGsName" and "getNewMsg" are the GM chat window's to answer.
    virtual void ForwardChatCall(DISPID id, DISPPARAMS* params) = 0;
    // "Is360Game": lay the window out again once it has been restored at least once.
    virtual void RelayoutIfRestored() = 0;
    // Action 7: the player's sound off ("1") or on ("0").
    virtual void SetSoundOffFromPage(bool off) = 0;
    // Action 8: a screenshot of the page area.
    virtual void TakeScreenshotFromPage() = 0;
};

// IDispatch with fixed answers: a reference count that never frees, and no
// type information or names.
class ClientCall : public IDispatch {
public:
    ClientCall() noexcept = default;
    virtual ~ClientCall() = default;
    ClientCall(const ClientCall&) = delete;
    ClientCall& operator=(const ClientCall&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid,
                                            DISPID* ids) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params,
                                     VARIANT* result, EXCEPINFO* exception, UINT* argError) override;

private:
    LONG m_refCount = 1;
};

class GameDialogCallback : public ClientCall {
public:
    enum : DISPID { kJsCallClient = 100, kGetGsName = 101, kGetNewMsg = 102, kIs360Game = 103 };

    // `host` answers the game window of the moment, or null when there is none.
    using HostResolver = IGameScriptHost* (*)();
    explicit GameDialogCallback(HostResolver host) noexcept : m_host(host) {}

    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid,
                                            DISPID* ids) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params,
                                     VARIANT* result, EXCEPINFO* exception, UINT* argError) override;

private:
    void JsCallClient(IGameScriptHost& host, const DISPPARAMS& params);

    HostResolver m_host;
};
