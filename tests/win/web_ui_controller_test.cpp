// The document host UI handler on its own: its two faces, its answers to
// the documents, and how it treats the control's events.
#include <gtest/gtest.h>
#include <windows.h>
#include <exdisp.h>
#include <exdispid.h>
#include <mshtmhst.h>

#include "framework/ComObject.h"
#include "framework/ComPtr.h"
#include "tests/win/support/FakeWebBrowser.h"
#include "web/WebUIController.h"

namespace {

using framework::ComPtr;

IDispatch* Face1(CWebUIController& c) { return static_cast<IDispatch*>(&c); }
IDocHostUIHandler* Face2(CWebUIController& c) { return static_cast<IDocHostUIHandler*>(&c); }

// A script object whose reference count the test can watch.
class CountedDispatch : public IDispatch {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }
    ULONG refs = 1;
};

TEST(WebUIController, InterfaceIdentitiesShareOneCount) {
    CWebUIController controller;
    struct Case {
        const IID& iid;
        void* face;
        HRESULT hr;
    };
    const Case cases[] = {
        {DIID_DWebBrowserEvents2, Face1(controller), S_OK},
        {IID_IDispatch, Face1(controller), S_OK},
        {IID_IDocHostUIHandler, Face2(controller), S_OK},
        {IID_IUnknown, Face2(controller), S_OK},
        {IID_IOleClientSite, nullptr, E_NOINTERFACE},
        {__uuidof(IDocHostUIHandler2), nullptr, E_NOINTERFACE},
    };
    ULONG expected = 0;
    for (const Case& c : cases) {
        void* out = reinterpret_cast<void*>(1);
        EXPECT_EQ(Face1(controller)->QueryInterface(c.iid, &out), c.hr);
        EXPECT_EQ(out, c.face);
        if (c.hr == S_OK) ++expected;
        // Both faces see the same count.
        EXPECT_EQ(Face2(controller)->AddRef(), expected + 1);
        EXPECT_EQ(Face1(controller)->Release(), expected);
    }
}

TEST(WebUIController, ReleaseBelowZeroLeavesTheObjectAlive) {
    CWebUIController controller;
    EXPECT_EQ(Face2(controller)->Release(), static_cast<ULONG>(-1));
    EXPECT_EQ(Face1(controller)->Release(), static_cast<ULONG>(-2));
    DOCHOSTUIINFO info{};
    EXPECT_EQ(controller.GetHostInfo(&info), S_OK);
    EXPECT_EQ(Face1(controller)->AddRef(), static_cast<ULONG>(-1));
}

TEST(WebUIController, HostInfoIsFixedWhateverTheCallerHeld) {
    CWebUIController controller;
    wchar_t css[] = L"body{}";
    DOCHOSTUIINFO info;
    info.cbSize = 999;
    info.dwFlags = 0xFFFFFFFF;
    info.dwDoubleClick = DOCHOSTUIDBLCLK_SHOWCODE;
    info.pchHostCss = css;
    info.pchHostNS = nullptr;
    EXPECT_EQ(controller.GetHostInfo(&info), S_OK);
    EXPECT_EQ(info.cbSize, 20u);
    EXPECT_EQ(info.dwFlags, 0x0804000Du);
    EXPECT_EQ(info.dwDoubleClick, static_cast<DWORD>(DOCHOSTUIDBLCLK_DEFAULT));
    EXPECT_EQ(info.pchHostCss, css);
}

TEST(WebUIController, ExternalIsHandedOutWithoutAReference) {
    CWebUIController controller;
    IDispatch* out = reinterpret_cast<IDispatch*>(1);
    EXPECT_EQ(controller.GetExternal(&out), E_NOTIMPL);

    CountedDispatch external;
    controller.SetExternal(&external);
    EXPECT_EQ(external.refs, 1u);
    for (int i = 0; i < 2; ++i) {
        out = nullptr;
        EXPECT_EQ(controller.GetExternal(&out), S_OK);
        EXPECT_EQ(out, &external);
        EXPECT_EQ(external.refs, 1u);
    }
    controller.SetExternal(nullptr);
    EXPECT_EQ(controller.GetExternal(&out), E_NOTIMPL);
}

TEST(WebUIController, NoContextMenuAndTheControlKeepsItsOwnProcessing) {
    CWebUIController controller;
    POINT at{1, 1};
    EXPECT_EQ(controller.ShowContextMenu(0, &at, nullptr, nullptr), S_OK);
    MSG msg{};
    EXPECT_EQ(controller.TranslateAccelerator(&msg, nullptr, 0), E_NOTIMPL);
    EXPECT_EQ(controller.ShowUI(0, nullptr, nullptr, nullptr, nullptr), E_NOTIMPL);
    EXPECT_EQ(controller.HideUI(), E_NOTIMPL);
    IDropTarget* drop = nullptr;
    EXPECT_EQ(controller.GetDropTarget(nullptr, &drop), E_NOTIMPL);
    UINT count = 0;
    EXPECT_EQ(controller.GetTypeInfoCount(&count), E_NOTIMPL);
}

// Events handed straight to face 1, with a stand-in browser and document.
class WebUIControllerEvents : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_registration.Registered());
        ASSERT_HRESULT_SUCCEEDED(::CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IWebBrowser2,
                                                    reinterpret_cast<void**>(m_browser.Put())));
        m_fake = fakeie::FakeWebBrowser::Find(m_browser.Get());
        ASSERT_NE(m_fake, nullptr);
        ASSERT_TRUE(m_fake->Load(L"http://game.example/"));
    }
    void TearDown() override {
        m_controller.SetWebBrowser(nullptr);
        m_browser.Reset();
        EXPECT_EQ(fakeie::FakeWebBrowser::LiveCount(), 0u);
    }

    HRESULT Fire(DISPID dispid, VARIANTARG* args, UINT count) {
        DISPPARAMS params{args, nullptr, count, 0};
        return Face1(m_controller)->Invoke(dispid, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
    }

    fakeie::FakeWebBrowserRegistration m_registration;
    CWebUIController m_controller;
    ComPtr<IWebBrowser2> m_browser;
    fakeie::FakeWebBrowser* m_fake = nullptr;
};

VARIANT Dispatch(IDispatch* p) {
    VARIANT v;
    V_VT(&v) = VT_DISPATCH;
    V_DISPATCH(&v) = p;
    return v;
}

VARIANT Url(VARIANT* target) {
    VARIANT v;
    V_VT(&v) = VT_VARIANT | VT_BYREF;
    V_VARIANTREF(&v) = target;
    return v;
}

TEST_F(WebUIControllerEvents, NavigateComplete2InstallsTheHandlerOnTheFramesDocument) {
    VARIANT address;
    ::VariantInit(&address);
    VARIANTARG args[2] = {Url(&address), Dispatch(m_fake->Dispatch())};
    EXPECT_EQ(Fire(DISPID_NAVIGATECOMPLETE2, args, 2), S_OK);
    EXPECT_EQ(m_fake->Document()->UIHandler(), Face2(m_controller));
}

TEST_F(WebUIControllerEvents, MalformedNavigateComplete2IsRefusedAndChangesNothing) {
    VARIANT address;
    ::VariantInit(&address);
    VARIANT text;
    V_VT(&text) = VT_BSTR;
    V_BSTR(&text) = ::SysAllocString(L"http://game.example/");
    VARIANTARG stringInSlot1[2] = {Url(&address), text};
    VARIANTARG oneArg[1] = {Dispatch(m_fake->Dispatch())};
    VARIANTARG dispatchInSlot0[2] = {Dispatch(m_fake->Dispatch()), Url(&address)};

    EXPECT_EQ(Fire(DISPID_NAVIGATECOMPLETE2, stringInSlot1, 2), E_INVALIDARG);
    EXPECT_EQ(Fire(DISPID_NAVIGATECOMPLETE2, oneArg, 1), E_INVALIDARG);
    EXPECT_EQ(Fire(DISPID_NAVIGATECOMPLETE2, dispatchInSlot0, 2), E_INVALIDARG);
    EXPECT_EQ(Face1(m_controller)->Invoke(DISPID_NAVIGATECOMPLETE2, IID_NULL, 0, DISPATCH_METHOD, nullptr, nullptr,
                                          nullptr, nullptr),
              E_INVALIDARG);
    EXPECT_EQ(m_fake->Document()->SetUIHandlerCalls(), 0);
    ::VariantClear(&text);
}

TEST_F(WebUIControllerEvents, OtherEventsAreAnsweredOkWithNoEffect) {
    VARIANT address;
    ::VariantInit(&address);
    VARIANTARG args[2] = {Url(&address), Dispatch(m_fake->Dispatch())};
    for (DISPID dispid : {DISPID_DOCUMENTCOMPLETE, DISPID_BEFORENAVIGATE2, DISPID_TITLECHANGE}) {
        EXPECT_EQ(Fire(dispid, args, 2), S_OK) << dispid;
    }
    EXPECT_EQ(Fire(DISPID_DOCUMENTCOMPLETE, nullptr, 0), S_OK);
    EXPECT_EQ(m_fake->Document()->SetUIHandlerCalls(), 0);
}

TEST_F(WebUIControllerEvents, AFrameWithoutABrowserOrDocumentIsSkippedSilently) {
    fakeie::FakeWebBrowser* frame = m_fake->AddFrame();  // nothing loaded: no document
    VARIANT address;
    ::VariantInit(&address);
    VARIANTARG noDocument[2] = {Url(&address), Dispatch(frame->Dispatch())};
    EXPECT_EQ(Fire(DISPID_NAVIGATECOMPLETE2, noDocument, 2), S_OK);
    // A document object is no browser.
    VARIANTARG notABrowser[2] = {Url(&address), Dispatch(m_fake->Document()->Dispatch())};
    EXPECT_EQ(Fire(DISPID_NAVIGATECOMPLETE2, notABrowser, 2), S_OK);
    VARIANTARG null[2] = {Url(&address), Dispatch(nullptr)};
    EXPECT_EQ(Fire(DISPID_NAVIGATECOMPLETE2, null, 2), S_OK);
    EXPECT_EQ(m_fake->Document()->SetUIHandlerCalls(), 0);
}

TEST_F(WebUIControllerEvents, SetWebBrowserMovesTheConnection) {
    ComPtr<IWebBrowser2> second;
    ASSERT_HRESULT_SUCCEEDED(::CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IWebBrowser2,
                                                reinterpret_cast<void**>(second.Put())));
    fakeie::FakeWebBrowser* other = fakeie::FakeWebBrowser::Find(second.Get());

    EXPECT_EQ(m_controller.SetWebBrowser(m_browser.Get()), S_OK);
    EXPECT_EQ(m_fake->SinkCount(), 1u);
    EXPECT_EQ(m_controller.SetWebBrowser(second.Get()), S_OK);
    EXPECT_EQ(m_fake->SinkCount(), 0u);
    EXPECT_EQ(other->SinkCount(), 1u);

    // Connected: a completed navigation of that browser gets the handler.
    ASSERT_TRUE(other->Load(L"http://chat.example/"));
    EXPECT_EQ(other->Document()->UIHandler(), Face2(m_controller));
    ASSERT_TRUE(m_fake->Load(L"http://game.example/again"));
    EXPECT_EQ(m_fake->Document()->UIHandler(), nullptr);

    EXPECT_EQ(m_controller.SetWebBrowser(nullptr), S_OK);
    EXPECT_EQ(other->SinkCount(), 0u);
}

}  // namespace
