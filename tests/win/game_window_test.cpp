// The game window built from a package of the test's own, with the
// stand-in web browser and a platform service on 127.0.0.1: construction,
// lookups, layout, painting, hit testing, window states, page events and
// the keys and mouse it takes before the page.
#include <gtest/gtest.h>
#include <windows.h>
#include <wininet.h>
#include <mmsystem.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "chat/GmChatWnd.h"
#include "framework/Monitors.h"
#include "framework/WinApp.h"
#include "game/GameDialog.h"
#include "tests/support/PngWriter.h"
#include "tests/support/ZipWriter.h"
#include "tests/win/support/FakeWebBrowser.h"
#include "tests/win/support/GameWindowHarness.h"
#include "tests/win/support/MessageBoxProbe.h"
#include "tests/win/support/TempDir.h"
#include "tests/win/support/TestHttpServer.h"
#include "util/Md5.h"

namespace {

using namespace testing_support;
using namespace fakeie;


struct Piece {
    int x, y, w, h;
    std::uint32_t rgba;
};
// Frame pieces 0..7 as gamePic 1..8, and one button strip as gamePic 9.
const Piece kPieces[] = {
    {0, 0, 8, 30, 0xff0000ff},  {8, 0, 4, 28, 0x00ff00ff},  {12, 0, 8, 30, 0x0000ffff}, {0, 30, 5, 4, 0xffff00ff},
    {5, 30, 6, 4, 0xff00ffff},  {0, 40, 8, 10, 0x00ffffff}, {8, 40, 4, 9, 0x804000ff},  {12, 40, 8, 10, 0x408000ff},
};
const Piece kButton = {40, 0, 20, 12, 0xc0c0c0ff};

std::string StylePng() {
    const int width = 64, height = 64;
    std::vector<std::uint8_t> pixels(width * height * 4, 0);
    auto fill = [&](const Piece& p, std::uint32_t rgba) {
        for (int y = p.y; y < p.y + p.h; ++y) {
            for (int x = p.x; x < p.x + p.w; ++x) {
                for (int c = 0; c < 4; ++c) pixels[(y * width + x) * 4 + c] = std::uint8_t(rgba >> (24 - 8 * c));
            }
        }
    };
    for (const Piece& p : kPieces) fill(p, p.rgba);
    for (int i = 0; i < 3; ++i) fill({kButton.x, kButton.y + i * 14, kButton.w, kButton.h, 0}, 0x404040ffu + std::uint32_t(i) * 0x30303000u);
    return EncodePng(width, height, pixels);
}

std::string Settings(unsigned short port) {
    const std::string base = "http://127.0.0.1:" + std::to_string(port);
    std::string s = "[global]\r\nlinkCount=1\r\ntitle=\xb2\xe2\xca\xd4\r\nurlplatform=" + base +
                    "/platform/\r\nplatform=p\r\ngkey=g\r\nskey=s0\r\nsign=k\r\nmaxheader=game.html\r\n"
                    "serverindexheader=sid=\r\nlogx=40\r\nlogy=2\r\ntitlex=70\r\ntitley=4\r\ntitleWidth=200\r\n"
                    "titleHeight=20\r\nminGameWidth=800\r\nminGameHeight=600\r\ncloseMsg=Quit?\r\n"
                    "picCount=9\r\ngameButtonCount=6\r\n";
    for (int i = 1; i <= 8; ++i) s += "edgeImage" + std::to_string(i) + "=" + std::to_string(i) + "\r\n";
    s += "[link1]\r\ntype=4\r\n";
    for (int i = 0; i < 8; ++i) {
        const Piece& p = kPieces[i];
        s += "[gamePic" + std::to_string(i + 1) + "]\r\nx=" + std::to_string(p.x) + "\r\ny=" + std::to_string(p.y) +
             "\r\nwidth=" + std::to_string(p.w) + "\r\nheight=" + std::to_string(p.h) + "\r\n";
    }
    s += "[gamePic9]\r\nx=40\r\ny=0\r\nwidth=20\r\nheight=12\r\ninterval=2\r\n";
    const struct {
        int type, x, shortCut;
    } buttons[] = {{5, -30, 0}, {10, -60, 0}, {6, -60, 0}, {14, -200, 0}, {13, 700, 0}, {8, -90, 9}};
    for (int i = 0; i < 6; ++i) {
        s += "[gamebutton" + std::to_string(i + 1) + "]\r\ntype=" + std::to_string(buttons[i].type) + "\r\nx=" +
             std::to_string(buttons[i].x) + "\r\ny=4\r\nimage=9\r\nshortCut=" + std::to_string(buttons[i].shortCut) +
             "\r\n";
    }
    return s;
}

class GameWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_fake.Registered());
        const std::string base = "http://127.0.0.1:" + std::to_string(m_server.Port());
        CannedReply account;
        account.body = "{\"errno\":\"0\",\"data\":{\"user_name\":\"\xe7\x8e\xa9\xe5\xae\xb6\",\"gsurl\":\"" + base +
                       "/chat.html\"}}";
        m_server.Serve("/platform/", account);
        CannedReply server;
        server.body = "{\"servername\":\"S7\"}";
        m_server.Serve("/platform/7", server);
        m_dir.Write(L"config.zip", BuildZipString({{"config/cg.txt", Settings(m_server.Port())},
                                                   {"config/style.png", StylePng()},
                                                   {"config/logo.png", SolidPng(16, 16, 0x102030ff)}}));
        ASSERT_TRUE(m_config.OpenPackage());
        ASSERT_TRUE(m_config.LoadDocument("config/cg.txt"));
        ASSERT_TRUE(m_config.ParseSettings());
        m_gameUrl = base + "/game.html?sid=3&skey=7&x=1";
    }

    void Run(const std::function<void(TestGameWindow&)>& check) {
        EXPECT_TRUE(RunGameWindow(m_app, m_config, std::u16string(m_gameUrl.begin(), m_gameUrl.end()), check));
    }

    framework::WinApp m_app;
    FakeWebBrowserRegistration m_fake;
    TestHttpServer m_server;
    TempDir m_dir;
    CurrentDirectoryScope m_cwd{m_dir.Path()};
    config::ConfigStore m_config;
    std::string m_gameUrl;
};

TEST_F(GameWindowTest, OpensOverTheWorkAreaWithItsLookupsButtonsLogoAndPage) {
    MessageBoxWatcher boxes;
    Run([&](TestGameWindow& w) {
        PumpUntil([&] { return LookupsDone(w); });
        ASSERT_TRUE(LookupsDone(w));
        const RECT wa = WorkArea();
        RECT r{};
        ::GetWindowRect(w.Hwnd(), &r);
        EXPECT_EQ(r.left, wa.left);
        EXPECT_EQ(r.top, wa.top);
        EXPECT_EQ(r.right, wa.right);
        EXPECT_EQ(r.bottom, wa.bottom);
        EXPECT_TRUE(w.Placement().IsMaximised());
        wchar_t text[64] = L"";
        ::GetWindowTextW(w.Hwnd(), text, 64);
        EXPECT_STREQ(text, L"测试");
        EXPECT_EQ(w.Frame().UserName(), u"\u73A9\u5BB6");  // 玩家
        EXPECT_EQ(w.Frame().Title(), u"\u6D4B\u8BD5S7");

        const int width = wa.right - wa.left, height = wa.bottom - wa.top;
        const RECT browser = ChildRect(w.Browser()->Hwnd());
        EXPECT_EQ(::GetDlgCtrlID(w.Browser()->Hwnd()), 170);
        EXPECT_EQ(browser.left, 0);
        EXPECT_EQ(browser.top, 28);  // H1
        EXPECT_EQ(browser.right, width);
        EXPECT_EQ(browser.bottom, height);

        CxSkinButton* close = w.FindButtonByType(5);
        ASSERT_NE(close, nullptr);
        EXPECT_EQ(::GetDlgCtrlID(close->Hwnd()), 185);
        const RECT c = ChildRect(close->Hwnd());
        EXPECT_EQ(c.left, width - 30);
        EXPECT_EQ(c.top, 4);
        EXPECT_EQ(c.right - c.left, 20);
        EXPECT_FALSE(::IsWindowVisible(w.FindButtonByType(13)->Hwnd()));
        EXPECT_FALSE(::IsWindowVisible(w.FindButtonByType(14)->Hwnd()));
        EXPECT_FALSE(::IsWindowVisible(w.FindButtonByType(6)->Hwnd()));
        EXPECT_TRUE(::IsWindowVisible(w.FindButtonByType(10)->Hwnd()));
        const HWND logo = ::GetDlgItem(w.Hwnd(), 300);
        ASSERT_NE(logo, nullptr);
        const RECT l = ChildRect(logo);
        EXPECT_EQ(l.left, 40);
        EXPECT_EQ(l.top, 2);

        FakeWebBrowser* page = FakeWebBrowser::ForHost(w.Browser()->Hwnd());
        ASSERT_NE(page, nullptr);
        std::vector<std::wstring> navigations;
        for (const DispatchCall& call : page->Calls()) {
            if (call.dispid == 104) navigations.push_back(call.args[0].Text());
        }
        const std::wstring gameUrl(m_gameUrl.begin(), m_gameUrl.end());
        EXPECT_EQ(navigations, (std::vector<std::wstring>{L"about:blank", gameUrl}));
        EXPECT_EQ(page->Width(), 0);
        EXPECT_FALSE(page->RedrawOn());
        EXPECT_TRUE(page->Silent());

        ASSERT_NE(w.ChatWindow(), nullptr);
        EXPECT_FALSE(::IsWindowVisible(w.ChatWindow()->Hwnd()));
        // The chat page loads when its address arrives.
        FakeWebBrowser* chatPage = FakeWebBrowser::ForHost(w.ChatWindow()->Browser()->Hwnd());
        ASSERT_NE(chatPage, nullptr);
        std::vector<std::wstring> chatNavigations;
        for (const DispatchCall& call : chatPage->Calls()) {
            if (call.dispid == 104) chatNavigations.push_back(call.args[0].Text());
        }
        const std::string chatUrl = "http://127.0.0.1:" + std::to_string(m_server.Port()) + "/chat.html";
        EXPECT_EQ(chatNavigations,
                  (std::vector<std::wstring>{L"about:blank", std::wstring(chatUrl.begin(), chatUrl.end())}));
    });
    // The three lookups go out at once, in no particular order.
    std::vector<std::string> lines;
    for (const auto& request : m_server.Requests()) lines.push_back(request.line);
    std::sort(lines.begin(), lines.end());
    const std::string sign = util::Md5HexOf("pgs71#k", 7);
    const std::string sign2 = util::Md5HexOf("pgs72#k", 7);
    std::vector<std::string> expected{
        "GET /platform/?platform=p&gkey=g&skey=s7&type=1&sign=" + sign + " HTTP/1.1",
        "GET /platform/?platform=p&gkey=g&skey=s7&type=2&sign=" + sign2 + " HTTP/1.1",
        "GET /platform/7 HTTP/1.1"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(lines, expected);
    EXPECT_TRUE(boxes.Seen().empty());
}

TEST_F(GameWindowTest, StatesRestoreToTheSameRectangleAndFullScreenReturns) {
    Run([&](TestGameWindow& w) {
        const RECT wa = WorkArea();
        w.RestoreWindow();
        w.RelayoutChildren();
        RECT r{};
        ::GetWindowRect(w.Hwnd(), &r);
        const int left = std::max(0L, (wa.right - wa.left - 800) / 2), top = std::max(0L, (wa.bottom - wa.top - 600) / 2);
        EXPECT_EQ(r.left, left);
        EXPECT_EQ(r.top, top);
        EXPECT_EQ(r.right - r.left, 800);
        EXPECT_EQ(r.bottom - r.top, 600);
        const RECT b = ChildRect(w.Browser()->Hwnd());
        EXPECT_EQ(b.left, 5);  // W3
        EXPECT_EQ(b.right, 800 - 6);  // W4
        EXPECT_EQ(b.bottom, 600 - 9);  // H6
        EXPECT_EQ(ChildRect(w.FindButtonByType(5)->Hwnd()).left, 800 - 30 - 6);

        // The frame is painted from its pieces; the edges move and size the window.
        ::RedrawWindow(w.Hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        EXPECT_EQ(ScreenPixel(r.left + 2, r.top + 2), Colour(kPieces[0].rgba));
        EXPECT_EQ(ScreenPixel(r.left + 1, r.top + 300), Colour(kPieces[3].rgba));
        EXPECT_EQ(ScreenPixel(r.right - 2, r.bottom - 2), Colour(kPieces[7].rgba));
        EXPECT_EQ(ScreenPixel(r.left + 400, r.bottom - 3), Colour(kPieces[6].rgba));
        auto hit = [&](int x, int y) {
            return ::SendMessageW(w.Hwnd(), WM_NCHITTEST, 0, MAKELPARAM(x, y));
        };
        EXPECT_EQ(hit(r.left + 1, r.top + 1), HTTOPLEFT);
        EXPECT_EQ(hit(r.left + 400, r.top + 10), HTCAPTION);
        EXPECT_EQ(hit(r.left + 400, r.bottom - 2), HTBOTTOM);
        EXPECT_EQ(hit(r.left + 400, r.top + 300), HTCLIENT);

        w.ToggleFullScreen();
        EXPECT_TRUE(w.Placement().IsFullScreen());
        EXPECT_FALSE(::IsWindowVisible(w.FindButtonByType(5)->Hwnd()));
        RECT f{};
        ::GetClientRect(w.Hwnd(), &f);
        EXPECT_EQ(f.right, ::GetSystemMetrics(SM_CXSCREEN));
        EXPECT_EQ(f.bottom, ::GetSystemMetrics(SM_CYSCREEN));
        w.ToggleFullScreen();
        EXPECT_FALSE(w.Placement().IsFullScreen());
        EXPECT_FALSE(w.Placement().IsMaximised());
        ::GetWindowRect(w.Hwnd(), &r);
        EXPECT_EQ(r.left, left);
        EXPECT_EQ(r.right - r.left, 800);
        EXPECT_TRUE(::IsWindowVisible(w.FindButtonByType(5)->Hwnd()));
        EXPECT_FALSE(::IsWindowVisible(w.FindButtonByType(14)->Hwnd()));  // until the chat page names itself

        // A double-click in the top band of the maximised window restores it, and back.
        w.MaximiseToWorkArea();
        w.RelayoutChildren();
        EXPECT_EQ(hit(wa.left + 400, wa.top + 10), HTCLIENT);
        MSG dbl{w.Hwnd(), WM_LBUTTONDBLCLK, 0, 0, 0, {wa.left + 400, wa.top + 10}};
        EXPECT_TRUE(framework::Window::PreTranslate(&dbl));
        EXPECT_FALSE(w.Placement().IsMaximised());
        dbl.pt = {wa.left + 400, top + 10};
        EXPECT_TRUE(framework::Window::PreTranslate(&dbl));
        EXPECT_TRUE(w.Placement().IsMaximised());
        // Not on a button, and not below the band.
        RECT button{};
        ::GetWindowRect(w.FindButtonByType(5)->Hwnd(), &button);
        MSG onButton{w.Hwnd(), WM_LBUTTONDBLCLK, 0, 0, 0, {button.left + 2, button.top + 2}};
        EXPECT_FALSE(framework::Window::PreTranslate(&onButton));
        EXPECT_TRUE(w.Placement().IsMaximised());
    });
}

// Wherever the window is, it is on the monitor the system itself names for
// it (the nearest one when it lies off every screen), and maximised or full
// screen it fills that monitor's work area or screen.
TEST_F(GameWindowTest, MaximisedAndFullScreenFillTheWindowsOwnMonitor) {
    Run([&](TestGameWindow& w) {
        const RECT screen{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
        const struct {
            const char* where;
            RECT place;
        } cases[] = {
            {"on the screen", {40, 30, 840, 630}},
            {"mostly beyond the right edge", {screen.right - 100, 50, screen.right + 700, 650}},
            {"wholly beyond the top left", {-3000, -2000, -2200, -1400}},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.where);
            w.RestoreWindow();
            ::MoveWindow(w.Hwnd(), c.place.left, c.place.top, c.place.right - c.place.left,
                         c.place.bottom - c.place.top, FALSE);
            MONITORINFO system{};
            system.cbSize = sizeof system;
            ASSERT_TRUE(::GetMonitorInfoW(::MonitorFromWindow(w.Hwnd(), MONITOR_DEFAULTTONEAREST), &system));
            const framework::MonitorArea own = framework::MonitorOf(w.Hwnd());
            const RECT work = framework::ToRect(own.work), monitor = framework::ToRect(own.monitor);
            EXPECT_TRUE(::EqualRect(&system.rcWork, &work) != FALSE);
            EXPECT_TRUE(::EqualRect(&system.rcMonitor, &monitor) != FALSE);

            w.MaximiseToWorkArea();
            RECT r{};
            ::GetWindowRect(w.Hwnd(), &r);
            EXPECT_TRUE(::EqualRect(&r, &system.rcWork) != FALSE)
                << r.left << ',' << r.top << ',' << r.right << ',' << r.bottom;
            w.ToggleFullScreen();
            RECT client{};
            ::GetClientRect(w.Hwnd(), &client);
            ::MapWindowPoints(w.Hwnd(), nullptr, reinterpret_cast<POINT*>(&client), 2);
            EXPECT_TRUE(::EqualRect(&client, &system.rcMonitor) != FALSE)
                << client.left << ',' << client.top << ',' << client.right << ',' << client.bottom;
            w.ToggleFullScreen();
        }
    });
}

TEST_F(GameWindowTest, PageEventsChooseTheScriptTargetAndRightClicksReachIt) {
    Run([&](TestGameWindow& w) {
        PumpUntil([&] { return LookupsDone(w); });
        FakeWebBrowser* page = FakeWebBrowser::ForHost(w.Browser()->Hwnd());
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(page->Load(L"about:blank"));
        EXPECT_EQ(page->Width(), 0);
        EXPECT_EQ(w.Frame().Title(), u"\u6D4B\u8BD5S7");

        // Without maxheader in its address, a page on the local network still
        // gets the calls and is drawn, but keeps its size properties.
        ASSERT_TRUE(page->Load(L"http://192.168.1.9/local.html"));
        EXPECT_EQ(page->Width(), 0);
        EXPECT_TRUE(page->RedrawOn());
        page->Document()->DefineFunction(L"isReady");
        page->Document()->DefineFunction(L"clientCallJs");
        {
            const RECT area = WorkArea();
            MSG press{page->Window(), WM_RBUTTONDOWN, 0, 0, 0, {area.left + 50, area.top + 100}};
            EXPECT_TRUE(framework::Window::PreTranslate(&press));
            EXPECT_EQ(page->Document()->ScriptCalls().size(), 2u);
        }

        const std::wstring gameUrl(m_gameUrl.begin(), m_gameUrl.end());
        ASSERT_TRUE(page->Load(gameUrl));
        EXPECT_EQ(w.Frame().Title(), u"\u6D4B\u8BD5S73\u670D");  // server index and 服
        RECT browser{};
        ::GetClientRect(w.Browser()->Hwnd(), &browser);
        EXPECT_GT(page->Width(), 0);
        EXPECT_TRUE(page->RedrawOn());

        FakeDocument* document = page->Document();
        ASSERT_NE(document, nullptr);
        document->DefineFunction(L"clientCallJs");
        document->DefineFunction(L"isReady");
        const RECT wa = WorkArea();
        MSG right{page->Window(), WM_RBUTTONDOWN, MK_SHIFT, 0, 0, {wa.left + 500, wa.top + 300}};
        EXPECT_TRUE(framework::Window::PreTranslate(&right));
        MSG inBand{page->Window(), WM_RBUTTONUP, 0, 0, 0, {wa.left + 500, wa.top + 10}};
        EXPECT_TRUE(framework::Window::PreTranslate(&inBand));
        const auto& calls = document->ScriptCalls();
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[0].name, L"clientCallJs");
        std::vector<std::wstring> args;
        for (const auto& a : calls[0].args) args.push_back(a.Text());
        EXPECT_EQ(args, (std::vector<std::wstring>{L"2", L"500", std::to_wstring(300 - 28), L"1"}));
        EXPECT_EQ(calls[1].name, L"isReady");

        // A frame on the local network is bound, without sizing.
        FakeWebBrowser* frame = page->AddFrame();
        ASSERT_TRUE(frame->Load(L"http://192.168.1.9/x.html"));

        // Escape reaches the page; F-keys never do.
        MSG escape{page->Window(), WM_KEYDOWN, VK_ESCAPE, 0, 0, {}};
        EXPECT_FALSE(framework::Window::PreTranslate(&escape));
        MSG f9{page->Window(), WM_KEYDOWN, VK_F9, 0, 0, {}};
        EXPECT_TRUE(framework::Window::PreTranslate(&f9));
        EXPECT_TRUE(::IsWindowVisible(w.Hwnd()));  // F9's action runs only from the hot key
        EXPECT_EQ(w.KeyActionOf(9), game::KeyAction::HideToTray);

        // Alt+D hides the game to the notification area and brings it back.
        ::SendMessageW(w.Hwnd(), WM_HOTKEY, 0, 0);
        EXPECT_FALSE(::IsWindowVisible(w.Hwnd()));
        EXPECT_TRUE(w.Tray().IsHidden());
        ::SendMessageW(w.Hwnd(), game::kTrayMessage, 999, WM_LBUTTONUP);
        EXPECT_FALSE(::IsWindowVisible(w.Hwnd()));
        ::SendMessageW(w.Hwnd(), game::kTrayMessage, game::kTrayIconId, WM_MOUSEMOVE);
        EXPECT_FALSE(::IsWindowVisible(w.Hwnd()));
        ::SendMessageW(w.Hwnd(), game::kTrayMessage, game::kTrayIconId, WM_LBUTTONUP);
        EXPECT_TRUE(::IsWindowVisible(w.Hwnd()));
        EXPECT_FALSE(w.Tray().IsHidden());
    });
}

TEST_F(GameWindowTest, ChatPageNamesTheGmButtonAndNewMessagesMakeItBlink) {
    Run([&](TestGameWindow& w) {
        PumpUntil([&] { return LookupsDone(w); });  // the chat page loads once its address is in
        CGmChatWnd* chat = w.ChatWindow();
        ASSERT_NE(chat, nullptr);
        IDispatch* external = nullptr;
        FakeWebBrowser* chatPage = FakeWebBrowser::ForHost(chat->Browser()->Hwnd());
        ASSERT_NE(chatPage, nullptr);
        ASSERT_TRUE(chatPage->Load(L"http://127.0.0.1/chat.html"));
        ASSERT_TRUE(SUCCEEDED(chat->Browser()->UIController().GetExternal(&external)));
        ASSERT_NE(external, nullptr);

        auto call = [&](const wchar_t* name, std::vector<VARIANT> args) {
            DISPID id = 0;
            LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
            EXPECT_EQ(external->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
            DISPPARAMS params{args.data(), nullptr, static_cast<UINT>(args.size()), 0};
            external->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
            for (VARIANT& v : args) ::VariantClear(&v);
        };
        VARIANT name;
        ::VariantInit(&name);
        name.vt = VT_BSTR;
        name.bstrVal = ::SysAllocString(L"GM");
        call(L"getGsName", {name});
        wchar_t title[32] = L"";
        ::GetWindowTextW(chat->Hwnd(), title, 32);
        EXPECT_STREQ(title, L"GM");
        CxSkinButton* gm = w.FindButtonByType(14);
        EXPECT_TRUE(::IsWindowVisible(gm->Hwnd()));

        call(L"getNewMsg", {});
        EXPECT_TRUE(w.Buttons().IsBlinking());
        w.ShowChatWindow();
        EXPECT_FALSE(w.Buttons().IsBlinking());
        EXPECT_TRUE(::IsWindowVisible(chat->Hwnd()));
        ::SendMessageW(chat->Hwnd(), WM_COMMAND, 185, 0);
        EXPECT_FALSE(::IsWindowVisible(chat->Hwnd()));
        EXPECT_EQ(::SendMessageW(chat->Hwnd(), WM_NCHITTEST, 0, 0), HTCAPTION);
        w.StartBlink();  // stopped when the window goes
    });
}

TEST_F(GameWindowTest, CloseQuestionsAnsweredWithCancelKeepTheWindow) {
    MessageBoxWatcher boxes(IDCANCEL);
    Run([&](TestGameWindow& w) {
        ASSERT_NE(w.ChatWindow(), nullptr);
        // The chat window borrows the first button entry: its close button.
        const RECT close = ChildRect(w.ChatWindow()->CloseButton()->Hwnd());
        EXPECT_EQ(close.left, 402);
        EXPECT_EQ(close.top, 6);
        EXPECT_EQ(close.right, 422);
        EXPECT_EQ(::GetDlgCtrlID(w.ChatWindow()->CloseButton()->Hwnd()), 185);

        ::SendMessageW(w.Hwnd(), WM_COMMAND, 185, 0);  // the close button
        EXPECT_TRUE(::IsWindow(w.Hwnd()));
        EXPECT_EQ(w.ChatWindow(), nullptr);  // gone even though the player stayed
        ::SendMessageW(w.Hwnd(), WM_COMMAND, IDCANCEL, 0);
        EXPECT_TRUE(::IsWindow(w.Hwnd()));
        // The cache question answered with Cancel leaves the cache alone.
        const wchar_t* cached = L"http://127.0.0.1/kept.png";
        wchar_t file[MAX_PATH];
        ASSERT_TRUE(::CreateUrlCacheEntryW(cached, 0, L"png", file, 0));
        ::CloseHandle(::CreateFileW(file, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        FILETIME never{};
        ASSERT_TRUE(::CommitUrlCacheEntryW(cached, file, never, never, NORMAL_CACHE_ENTRY, nullptr, 0, nullptr,
                                           nullptr));
        ::SendMessageW(w.Hwnd(), WM_COMMAND, 1527, 0);
        DWORD size = 0;
        ::GetUrlCacheEntryInfoW(cached, nullptr, &size);
        EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));  // still there
        ::DeleteUrlCacheEntryW(cached);

        ::SendMessageW(w.Hwnd(), WM_COMMAND, 1528, 0);
        EXPECT_TRUE(w.Placement().IsFullScreen());
        ::SendMessageW(w.Hwnd(), WM_COMMAND, 191, 0);
        EXPECT_FALSE(w.Placement().IsFullScreen());
    });
    const auto seen = boxes.Seen();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].caption, L"测试");
    EXPECT_EQ(seen[0].text, L"Quit?");
    EXPECT_EQ(seen[1].caption, L"win_tests");
    EXPECT_EQ(seen[1].text, L"Quit?");
}

TEST_F(GameWindowTest, AHostileServiceNeverHoldsUpTheWindow) {
    using Kind = CannedReply::Kind;
    CannedReply loop{Kind::Normal, 302, "", "Location: /platform/?again\r\n"};
    const struct Case {
        const char* what;
        CannedReply reply;
    } cases[] = {
        {"never answers", {Kind::Hang}},
        {"redirect loop", loop},
        {"50 MB", {Kind::Normal, 200, std::string(50 << 20, ' ')}},
        {"only a carriage return", {Kind::Normal, 200, "\r"}},
        {"100,000 deep", {Kind::Normal, 200, std::string(100000, '{')}},
        {"wrong types everywhere",
         {Kind::Normal, 200, R"({"errno":{},"data":{"user_name":[],"gsurl":false},"servername":null})"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CannedReply reply = c.reply;
        if (reply.kind == Kind::Normal && reply.status == 302) reply.extraHeaders = "Location: /platform/7\r\n";
        m_server.Serve("/platform/", c.reply);
        m_server.Serve("/platform/7", reply);
        MessageBoxWatcher boxes;
        Run([&](TestGameWindow& w) {
            // The window is up at once, whatever the service does.
            EXPECT_EQ(w.Frame().UserName(), u"");
            EXPECT_EQ(w.Frame().Title(), u"\u6D4B\u8BD5");
            EXPECT_TRUE(::IsWindowVisible(w.Hwnd()));
            ASSERT_NE(w.ChatWindow(), nullptr);
            // A service that never answers is left waiting: the window
            // closes with its lookups under way. The others end within
            // their bounds, without answers.
            if (c.reply.kind == Kind::Hang) return;
            PumpUntil([&] { return LookupsDone(w); });
            EXPECT_TRUE(LookupsDone(w));
            EXPECT_EQ(w.Frame().UserName(), u"");
            EXPECT_EQ(w.Lookups().ServerName(), u"");
            EXPECT_EQ(w.Frame().Title(), u"\u6D4B\u8BD5");
        });
        EXPECT_TRUE(boxes.Seen().empty());  // a silent or senseless service is no status to report
    }
}

TEST_F(GameWindowTest, LateAnswersShowAsTheyWouldHaveAtStartUp) {
    const std::string account = "{\"errno\":\"0\",\"data\":{\"user_name\":\"\xe7\x8e\xa9\xe5\xae\xb6\","
                                "\"gsurl\":\"http://127.0.0.1/chat.html\"}}";
    for (auto& path : {"/platform/", "/platform/7"}) {
        CannedReply reply;
        reply.delayMs = 5000;
        reply.body = std::string(path) == "/platform/7" ? "{\"servername\":\"S7\"}" : account;
        m_server.Serve(path, reply);
    }
    MessageBoxWatcher boxes;
    Run([&](TestGameWindow& w) {
        EXPECT_TRUE(::IsWindowVisible(w.Hwnd()));
        EXPECT_EQ(w.Frame().UserName(), u"");
        EXPECT_EQ(w.Frame().Title(), u"\u6D4B\u8BD5");
        FakeWebBrowser* chatPage = FakeWebBrowser::ForHost(w.ChatWindow()->Browser()->Hwnd());
        ASSERT_NE(chatPage, nullptr);
        EXPECT_TRUE(chatPage->Calls().empty()) << "no chat page before its address";

        // The game page completes before the server name comes.
        FakeWebBrowser* page = FakeWebBrowser::ForHost(w.Browser()->Hwnd());
        ASSERT_NE(page, nullptr);
        const std::wstring gameUrl(m_gameUrl.begin(), m_gameUrl.end());
        ASSERT_TRUE(page->Load(gameUrl));
        EXPECT_EQ(w.Frame().Title(), u"\u6D4B\u8BD53\u670D");

        PumpUntil([&] { return LookupsDone(w); });
        ASSERT_TRUE(LookupsDone(w));
        EXPECT_EQ(w.Frame().UserName(), u"\u73A9\u5BB6");  // 玩家
        EXPECT_EQ(w.Lookups().ServerName(), u"S7");
        EXPECT_EQ(w.Frame().Title(), u"\u6D4B\u8BD5S73\u670D") << "the server name before the index, as ever";
        int navigations = 0;
        for (const DispatchCall& call : chatPage->Calls()) navigations += call.dispid == 104 ? 1 : 0;
        EXPECT_EQ(navigations, 2) << "about:blank, then the chat page";
    });
    EXPECT_TRUE(boxes.Seen().empty());
}

TEST_F(GameWindowTest, TheCloseButtonAsksAtOnceWhileTheChatLookupWaits) {
    m_server.Serve("/platform/", {CannedReply::Kind::Hang});
    m_server.Serve("/platform/7", {CannedReply::Kind::Hang});
    MessageBoxWatcher boxes(IDCANCEL);
    Run([&](TestGameWindow& w) {
        ASSERT_NE(w.ChatWindow(), nullptr);
        // The chat request is in and waiting for its answer.
        PumpUntil([&] {
            for (const ReceivedRequest& r : m_server.Requests())
                if (r.line.find("type=2") != std::string::npos) return true;
            return false;
        });
        EXPECT_FALSE(w.ChatWindow()->LookupDone());
        // The close button ends the chat window, then asks. A wait for the
        // chat lookup there would hold the question back until the
        // request's own time-out (10 s without progress).
        const ULONGLONG start = ::GetTickCount64();
        ::SendMessageW(w.Hwnd(), WM_COMMAND, 185, 0);
        EXPECT_LT(::GetTickCount64() - start, 5000u);
        EXPECT_EQ(w.ChatWindow(), nullptr);
        EXPECT_TRUE(::IsWindow(w.Hwnd()));
    });
    ASSERT_EQ(boxes.Seen().size(), 1u);
    EXPECT_EQ(boxes.Seen()[0].text, L"Quit?");
}

TEST_F(GameWindowTest, ARefusingServiceIsToldOverTheShownWindowOncePerLookup) {
    m_server.Serve("/platform/", {CannedReply::Kind::Normal, 500, "{}"});
    m_server.Serve("/platform/7", {CannedReply::Kind::Normal, 500, "{}"});
    MessageBoxWatcher boxes;
    HWND window = nullptr;
    Run([&](TestGameWindow& w) {
        window = w.Hwnd();
        // The boxes may still be open over the window when this returns:
        // this check itself can run inside the first one's loop.
        PumpUntil([&] { return LookupsDone(w); });
        EXPECT_TRUE(LookupsDone(w));
    });
    auto seen = boxes.Seen();
    ASSERT_EQ(seen.size(), 2u) << "the chat lookup's refusal stays quiet";
    std::sort(seen.begin(), seen.end(),
              [](const SeenMessageBox& a, const SeenMessageBox& b) { return a.text < b.text; });
    std::vector<std::wstring> texts{seen[0].text, seen[1].text};
    std::vector<std::wstring> expected{L"访问用户名url失败", L"访问当前服务器名失败"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(texts, expected);
    for (const SeenMessageBox& box : seen) {
        EXPECT_EQ(box.caption, L"测试");
        EXPECT_EQ(box.owner, window);
        EXPECT_TRUE(box.ownerVisible);
    }
}

TEST_F(GameWindowTest, WindowsGoingWhileTheirButtonBlinksLeaveNoTicks) {
    constexpr UINT kBlinkTick = WM_APP + 0x120;  // the game window's own tick message
    int ticksAfterwards = 0;
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        HWND gone = nullptr;
        UINT timer = 0;
        Run([&](TestGameWindow& w) {
            w.StartBlink();
            w.StartBlink();
            // Across rounds the window goes at every phase of the 500 ms
            // period: just started, between ticks, with a tick on its way.
            ::Sleep((round * 37) % 600);
            gone = w.Hwnd();
            timer = w.Buttons().BlinkTimerId();
            EXPECT_NE(timer, 0u);
        });
        EXPECT_FALSE(::IsWindow(gone));
        // The timer is gone with the window: its callback cannot run on freed state.
        EXPECT_NE(::timeKillEvent(timer), static_cast<MMRESULT>(TIMERR_NOERROR));
        const DWORD start = ::GetTickCount();
        MSG msg;
        while (::GetTickCount() - start < 100) {
            while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                if (msg.message == kBlinkTick) ++ticksAfterwards;
                ::DispatchMessageW(&msg);
            }
            ::Sleep(10);
        }
    }
    EXPECT_EQ(ticksAfterwards, 0);
}

TEST_F(GameWindowTest, EveryGsNameMovesTheGmButtonEntryAgain) {
    Run([&](TestGameWindow& w) {
        auto& entry = m_config.GameButtons()[3];  // the GM button's entry
        ASSERT_EQ(entry.type, 14);
        const int x0 = entry.x;
        VARIANT name;
        ::VariantInit(&name);
        name.vt = VT_BSTR;
        name.bstrVal = ::SysAllocString(L"GM");
        DISPPARAMS params{&name, nullptr, 1, 0};
        w.ForwardChatCall(101, &params);
        const int width = entry.width;
        EXPECT_GT(width, 0);
        EXPECT_EQ(entry.x, x0 - (width - 20));
        w.ForwardChatCall(101, &params);
        EXPECT_EQ(entry.x, x0 - 2 * (width - 20));
        // Without a name nothing changes.
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        w.ForwardChatCall(101, &none);
        EXPECT_EQ(entry.x, x0 - 2 * (width - 20));
        ::VariantClear(&name);
    });
}

}  // namespace
