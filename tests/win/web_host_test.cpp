// The browser control host over the stand-in control: creation and
// teardown order, forwarded calls, events reaching the owner window by
// control id, the UI handler on every completed document, and painting.
#include <gtest/gtest.h>
#include <windows.h>
#include <exdisp.h>
#include <exdispid.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/ComPtr.h"
#include "tests/win/support/FakeWebBrowser.h"
#include "web/WebBrowser.h"

namespace {

using fakeie::FakeWebBrowser;

constexpr UINT kControlId = 170;

// An owner window that records the control events it receives and cancels
// navigations to addresses containing a given text.
class Owner : public framework::Window {
public:
    struct Event {
        UINT id;
        DISPID dispid;
        std::wstring url;
        IDispatch* frame;
    };

    HRESULT OnControlEvent(UINT id, DISPID dispid, DISPPARAMS* params) override {
        Event event{id, dispid, {}, nullptr};
        if (params != nullptr && params->cArgs >= 2) {
            const VARIANT& frame = params->rgvarg[params->cArgs - 1];
            if (V_VT(&frame) == VT_DISPATCH) event.frame = V_DISPATCH(&frame);
            const VARIANT& url = params->rgvarg[params->cArgs - 2];
            if (V_VT(&url) == (VT_VARIANT | VT_BYREF) && V_VT(V_VARIANTREF(&url)) == VT_BSTR) {
                event.url = V_BSTR(V_VARIANTREF(&url));
            }
        }
        if (dispid == DISPID_BEFORENAVIGATE2 && !cancelContaining.empty() &&
            event.url.find(cancelContaining) != std::wstring::npos) {
            *V_BOOLREF(&params->rgvarg[0]) = VARIANT_TRUE;
        }
        events.push_back(event);
        return S_OK;
    }

    std::vector<Event> events;
    std::wstring cancelContaining;
};

class WebHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_registration.Registered());
        ASSERT_TRUE(m_owner.CreateEx(0, framework::PlainWindowClass(), L"owner", WS_OVERLAPPEDWINDOW,
                                     RECT{0, 0, 500, 400}, nullptr, 0));
        m_host = std::make_unique<CWebBrowserEx>();
        ASSERT_TRUE(m_host->Create(L"", 0x50001000, RECT{10, 20, 310, 220}, m_owner.Hwnd(), kControlId));
        m_fake = FakeWebBrowser::ForHost(m_host->Hwnd());
        ASSERT_NE(m_fake, nullptr);
    }
    void TearDown() override {
        m_host.reset();
        m_owner.DestroyWindow();
        EXPECT_EQ(FakeWebBrowser::LiveCount(), 0u);
    }

    fakeie::FakeWebBrowserRegistration m_registration;
    Owner m_owner;
    std::unique_ptr<CWebBrowserEx> m_host;
    FakeWebBrowser* m_fake = nullptr;
};

SIZE ClientSize(HWND hwnd) {
    RECT rect{};
    ::GetClientRect(hwnd, &rect);
    return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

TEST_F(WebHostTest, ControlIsSetUpInPlaceOverTheWholeHostAndFollowsItsSize) {
    EXPECT_EQ(m_fake->Lifecycle(), (std::vector<std::string>{"SetClientSite", "InitNew", "DoVerb", "Advise"}));
    ASSERT_NE(m_fake->Window(), nullptr);
    EXPECT_EQ(::GetParent(m_fake->Window()), m_host->Hwnd());
    EXPECT_EQ(::GetDlgCtrlID(m_host->Hwnd()), static_cast<int>(kControlId));
    EXPECT_EQ(ClientSize(m_fake->Window()).cx, 300);
    EXPECT_EQ(ClientSize(m_fake->Window()).cy, 200);

    ::SetWindowPos(m_host->Hwnd(), nullptr, 0, 0, 420, 130, SWP_NOZORDER | SWP_NOMOVE);
    EXPECT_EQ(ClientSize(m_fake->Window()).cx, 420);
    EXPECT_EQ(ClientSize(m_fake->Window()).cy, 130);
}

TEST_F(WebHostTest, ForwardedCallsReachTheControlByDispatchId) {
    EXPECT_FALSE(m_host->get_Document());
    EXPECT_HRESULT_SUCCEEDED(m_host->Navigate(u"about:blank"));
    EXPECT_HRESULT_SUCCEEDED(m_host->put_Width(640));
    EXPECT_HRESULT_SUCCEEDED(m_host->put_Height(-1));
    EXPECT_HRESULT_SUCCEEDED(m_host->put_Silent(true));
    EXPECT_EQ(m_fake->Width(), 640);
    EXPECT_EQ(m_fake->Height(), -1);
    EXPECT_TRUE(m_fake->Silent());

    const auto& calls = m_fake->Calls();
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0].dispid, 203);
    EXPECT_EQ(calls[0].flags, DISPATCH_PROPERTYGET);
    EXPECT_TRUE(calls[0].args.empty());

    const auto& navigate = calls[1];
    EXPECT_EQ(navigate.dispid, 104);
    EXPECT_EQ(navigate.flags, DISPATCH_METHOD);
    EXPECT_TRUE(navigate.named.empty());
    ASSERT_EQ(navigate.args.size(), 5u);
    EXPECT_EQ(navigate.args[0].Type(), VT_BSTR);
    EXPECT_EQ(navigate.args[0].Text(), L"about:blank");
    for (size_t i = 1; i < 5; ++i) {
        EXPECT_EQ(navigate.args[i].Type(), VT_ERROR) << i;
        EXPECT_EQ(V_ERROR(&navigate.args[i].Get()), DISP_E_PARAMNOTFOUND) << i;
    }

    struct Put {
        DISPID dispid;
        VARTYPE type;
        LONG value;
    };
    const Put puts[] = {{208, VT_I4, 640}, {209, VT_I4, -1}, {551, VT_BOOL, VARIANT_TRUE}};
    for (size_t i = 0; i < 3; ++i) {
        const auto& call = calls[2 + i];
        SCOPED_TRACE(call.dispid);
        EXPECT_EQ(call.dispid, puts[i].dispid);
        EXPECT_EQ(call.flags, DISPATCH_PROPERTYPUT);
        EXPECT_EQ(call.named, std::vector<DISPID>{DISPID_PROPERTYPUT});
        ASSERT_EQ(call.args.size(), 1u);
        EXPECT_EQ(call.args[0].Type(), puts[i].type);
        const VARIANT& v = call.args[0].Get();
        EXPECT_EQ(puts[i].type == VT_BOOL ? V_BOOL(&v) : V_I4(&v), puts[i].value);
    }

    ASSERT_TRUE(m_fake->Load(L"http://game.example/index.html"));
    framework::ComPtr<IDispatch> document = m_host->get_Document();
    EXPECT_EQ(document.Get(), m_fake->Document()->Dispatch());
}

// The address reaches the control as the client holds it, whatever the
// system's code page: the control sends it on as a browser does.
TEST_F(WebHostTest, NavigateHandsTheAddressOnUnchanged) {
    const char16_t* const urls[] = {u"http://x/?s=\u670D", u"http://x/caf\u00E9", u"http://x/\U0001F600?a=\u53CC", u""};
    for (const char16_t* url : urls) {
        m_host->Navigate(url);
        ASSERT_FALSE(m_fake->Calls().empty());
        const std::u16string expected(url);
        EXPECT_EQ(m_fake->Calls().back().args[0].Text(), std::wstring(expected.begin(), expected.end()));
    }
}

TEST_F(WebHostTest, RedrawSwitchReachesTheControlWindow) {
    m_host->SetRedraw(false);
    EXPECT_FALSE(m_fake->RedrawOn());
    m_host->SetRedraw(true);
    EXPECT_TRUE(m_fake->RedrawOn());
}

TEST_F(WebHostTest, EveryCtlColorAnswerIsABlackBrush) {
    HDC dc = ::GetDC(m_host->Hwnd());
    for (UINT message = WM_CTLCOLORMSGBOX; message <= WM_CTLCOLORSTATIC; ++message) {
        SCOPED_TRACE(message);
        const auto brush = reinterpret_cast<HBRUSH>(
            m_host->SendMessage(message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(m_fake->Window())));
        LOGBRUSH info{};
        ASSERT_EQ(::GetObjectW(brush, sizeof info, &info), static_cast<int>(sizeof info));
        EXPECT_EQ(info.lbStyle, static_cast<UINT>(BS_SOLID));
        EXPECT_EQ(info.lbColor, RGB(0, 0, 0));
    }
    ::ReleaseDC(m_host->Hwnd(), dc);
}

TEST_F(WebHostTest, PaintFillsTheHostBlack) {
    // Out of the control's way, so that what the host paints shows.
    ::ShowWindow(m_fake->Window(), SW_HIDE);
    ::ShowWindow(m_owner.Hwnd(), SW_SHOW);
    ::InvalidateRect(m_host->Hwnd(), nullptr, FALSE);
    ::UpdateWindow(m_host->Hwnd());
    HDC dc = ::GetDC(m_host->Hwnd());
    EXPECT_EQ(::GetPixel(dc, 5, 5), RGB(0, 0, 0));
    EXPECT_EQ(::GetPixel(dc, 295, 195), RGB(0, 0, 0));
    ::ReleaseDC(m_host->Hwnd(), dc);
}

TEST_F(WebHostTest, EventsReachTheOwnerUnderTheControlId) {
    ASSERT_TRUE(m_fake->Load(L"http://game.example/a.html"));
    FakeWebBrowser* frame = m_fake->AddFrame();
    ASSERT_TRUE(frame->Load(L"http://game.example/frame.html"));

    const auto& events = m_owner.events;
    ASSERT_EQ(events.size(), 6u);
    const DISPID order[] = {DISPID_BEFORENAVIGATE2, DISPID_NAVIGATECOMPLETE2, DISPID_DOCUMENTCOMPLETE};
    for (size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(events[i].id, kControlId);
        EXPECT_EQ(events[i].dispid, order[i % 3]);
        EXPECT_EQ(events[i].frame, i < 3 ? m_fake->Dispatch() : frame->Dispatch());
        EXPECT_EQ(events[i].url, i < 3 ? L"http://game.example/a.html" : L"http://game.example/frame.html");
    }
}

TEST_F(WebHostTest, OwnerCancelsANavigationInBeforeNavigate2) {
    m_owner.cancelContaining = L"gameheader";
    EXPECT_FALSE(m_fake->Load(L"http://x/gameheader?skey=3"));
    EXPECT_EQ(m_fake->Document(), nullptr);
    ASSERT_EQ(m_owner.events.size(), 1u);
    EXPECT_EQ(m_owner.events[0].dispid, DISPID_BEFORENAVIGATE2);
    EXPECT_TRUE(m_fake->Load(L"http://x/launcher"));
}

TEST_F(WebHostTest, UIHandlerIsInstalledOnEveryCompletedDocumentOnlyAfterAttach) {
    ASSERT_TRUE(m_fake->Load(L"about:blank"));
    EXPECT_EQ(m_fake->Document()->UIHandler(), nullptr);
    EXPECT_EQ(m_fake->Document()->SetUIHandlerCalls(), 0);

    ASSERT_TRUE(m_host->AttachUIHandler());
    IUnknown* handler = static_cast<IDocHostUIHandler*>(&m_host->UIController());
    ASSERT_TRUE(m_fake->Load(L"http://game.example/top.html"));
    EXPECT_EQ(m_fake->Document()->UIHandler(), handler);
    EXPECT_EQ(m_fake->Document()->SetUIHandlerCalls(), 1);

    FakeWebBrowser* frame = m_fake->AddFrame();
    ASSERT_TRUE(frame->Load(L"http://game.example/frame.html"));
    FakeWebBrowser* nested = frame->AddFrame();
    ASSERT_TRUE(nested->Load(L"http://game.example/nested.html"));
    EXPECT_EQ(frame->Document()->UIHandler(), handler);
    EXPECT_EQ(frame->Document()->SetUIHandlerCalls(), 1);
    EXPECT_EQ(nested->Document()->UIHandler(), handler);
    EXPECT_EQ(m_fake->Document()->SetUIHandlerCalls(), 1);

    // The owner's own events still arrive next to the handler's.
    EXPECT_EQ(m_owner.events.back().dispid, DISPID_DOCUMENTCOMPLETE);
}

// The control asks its client site for the UI handler as each document is
// made: the first document, before any AttachUIHandler, reads the host's
// flags (the DPI one among them) and finds window.external, and so does
// every frame's.
TEST_F(WebHostTest, TheClientSiteAnswersTheUIHandlerToEveryNewDocument) {
    constexpr DWORD kDpiAware = 0x40000000;  // DOCHOSTUIFLAG_DPI_AWARE
    IUnknown* handler = static_cast<IDocHostUIHandler*>(&m_host->UIController());
    ASSERT_TRUE(m_fake->Load(L"about:blank"));
    EXPECT_EQ(m_fake->Document()->SiteUIHandler(), handler);
    EXPECT_EQ(m_fake->Document()->HostFlags() & kDpiAware, 0u) << "no scale set: 96 DPI";

    Owner owner;
    ASSERT_TRUE(owner.CreateEx(0, framework::PlainWindowClass(), L"scaled", WS_OVERLAPPEDWINDOW,
                               RECT{0, 0, 500, 400}, nullptr, 0));
    // Any object stands for the page's script object: it is only handed on.
    IDispatch* external = static_cast<IDispatch*>(&m_host->UIController());
    auto scaled = std::make_unique<CWebBrowserEx>();
    scaled->SetDisplayDpi(144);
    scaled->SetExternal(external);
    ASSERT_TRUE(scaled->Create(L"", 0x50001000, RECT{0, 0, 300, 200}, owner.Hwnd(), kControlId));
    FakeWebBrowser* page = FakeWebBrowser::ForHost(scaled->Hwnd());
    ASSERT_NE(page, nullptr);
    IUnknown* scaledHandler = static_cast<IDocHostUIHandler*>(&scaled->UIController());
    ASSERT_TRUE(page->Load(L"about:blank"));
    FakeWebBrowser* frame = page->AddFrame();
    ASSERT_TRUE(frame->Load(L"http://ads.example/frame.html"));
    for (FakeWebBrowser* browser : {page, frame}) {
        EXPECT_EQ(browser->Document()->SiteUIHandler(), scaledHandler);
        EXPECT_EQ(browser->Document()->UIHandler(), nullptr) << "nothing attached yet";
        EXPECT_NE(browser->Document()->HostFlags() & kDpiAware, 0u);
        IDispatch* found = nullptr;
        auto* ui = static_cast<IDocHostUIHandler*>(browser->Document()->SiteUIHandler());
        ASSERT_EQ(ui->GetExternal(&found), S_OK);
        EXPECT_EQ(found, external);
    }
    scaled.reset();
}

TEST_F(WebHostTest, PagesOfAHostWithoutExternalFindNone) {
    ASSERT_TRUE(m_host->AttachUIHandler());
    ASSERT_TRUE(m_fake->Load(L"http://launcher.example/"));
    auto* handler = static_cast<IDocHostUIHandler*>(m_fake->Document()->UIHandler());
    ASSERT_NE(handler, nullptr);
    IDispatch* external = nullptr;
    EXPECT_EQ(handler->GetExternal(&external), E_NOTIMPL);
}

TEST_F(WebHostTest, TeardownEndsEveryConnectionInOrder) {
    ASSERT_TRUE(m_host->AttachUIHandler());
    EXPECT_EQ(m_fake->SinkCount(), 2u);
    auto keep = framework::ComPtr<IDispatch>::Copy(m_fake->Dispatch());

    m_host.reset();
    EXPECT_EQ(m_fake->SinkCount(), 0u);
    EXPECT_FALSE(m_fake->HasClientSite());
    EXPECT_EQ(m_fake->Window(), nullptr);
    const auto& steps = m_fake->Lifecycle();
    ASSERT_GE(steps.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(steps.end() - 5, steps.end()),
              (std::vector<std::string>{"Unadvise", "InPlaceDeactivate", "Unadvise", "SetClientSite(null)", "Close"}));

    // Events after the host is gone reach nobody.
    const size_t seen = m_owner.events.size();
    EXPECT_TRUE(m_fake->Load(L"http://late.example/"));
    EXPECT_EQ(m_owner.events.size(), seen);
    EXPECT_EQ(m_fake->Document()->UIHandler(), nullptr);
}

TEST_F(WebHostTest, TeardownWithLoadedFramesReleasesTheWholeControl) {
    ASSERT_TRUE(m_host->AttachUIHandler());
    ASSERT_TRUE(m_fake->Load(L"http://game.example/top.html"));
    ASSERT_TRUE(m_fake->AddFrame()->Load(L"http://game.example/frame.html"));
    EXPECT_EQ(FakeWebBrowser::LiveCount(), 2u);
    m_host.reset();
    EXPECT_EQ(FakeWebBrowser::LiveCount(), 0u);
}

TEST(WebHostWithoutControl, AttachUIHandlerAnswersFalse) {
    CWebBrowserEx never;
    EXPECT_FALSE(never.AttachUIHandler());
    EXPECT_EQ(never.get_Document().Get(), nullptr);
    EXPECT_EQ(never.put_Width(1), E_NOINTERFACE);
}

TEST(WebHostWithoutControl, UnknownClassLeavesNoWindowAndNoControl) {
    Owner owner;
    ASSERT_TRUE(owner.CreateEx(0, framework::PlainWindowClass(), L"owner", WS_OVERLAPPEDWINDOW, RECT{0, 0, 200, 200},
                               nullptr, 0));
    framework::ControlWindow host;
    // A class id nobody registered.
    const CLSID nobody = {0x5e1f0a77, 0x1234, 0x4abc, {0x9d, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66}};
    EXPECT_FALSE(host.CreateControl(nobody, L"", WS_CHILD, RECT{0, 0, 10, 10}, owner.Hwnd(), 150));
    EXPECT_EQ(host.Hwnd(), nullptr);
    EXPECT_EQ(host.GetControlUnknown(), nullptr);
    owner.DestroyWindow();
}

}  // namespace
