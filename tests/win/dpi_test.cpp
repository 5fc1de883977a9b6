// The windows at the display's scale. These tests read the scale from the
// display they run on and expect every place the package gives to be at
// that scale (within a pixel of scale times its 100 % place): the project's
// own prefix runs them at 96 DPI, and scripts/test runs them again, alone,
// in prefixes whose display is set to other DPIs (GC_DPI; see
// scripts/wine-prefix). A window also takes a new scale when it is told of
// one (WM_DPICHANGED), which these tests do at any DPI.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "chat/GmChatWnd.h"
#include "framework/Dpi.h"
#include "framework/WinApp.h"
#include "game/GameDialog.h"
#include "launcher/LauncherDialogs.h"
#include "tests/support/PngWriter.h"
#include "tests/support/ZipWriter.h"
#include "tests/win/support/FakeWebBrowser.h"
#include "tests/win/support/GameWindowHarness.h"
#include "tests/win/support/MessageBoxProbe.h"
#include "tests/win/support/TempDir.h"
#include "tests/win/support/TestHttpServer.h"

namespace {

using namespace testing_support;
using namespace fakeie;

constexpr UINT kCheck = WM_APP + 31;
constexpr DISPID kExecWB = 502;
constexpr LONG kOpticalZoom = 63;  // OLECMDID_OPTICAL_ZOOM
constexpr DWORD kDpiAwareFlag = 0x40000000;  // DOCHOSTUIFLAG_DPI_AWARE

struct Piece {
    int x, y, w, h;
    std::uint32_t rgba;   // in style.png
    std::uint32_t twice;  // in style@2x.png
};
// Frame pieces 0..7 as gamePic 1..8, and one button strip as gamePic 9.
const Piece kPieces[] = {
    {0, 0, 8, 30, 0xff0000ff, 0x800000ff},  {8, 0, 4, 28, 0x00ff00ff, 0x008000ff},
    {12, 0, 8, 30, 0x0000ffff, 0x000080ff}, {0, 30, 5, 4, 0xffff00ff, 0x808000ff},
    {5, 30, 6, 4, 0xff00ffff, 0x800080ff},  {0, 40, 8, 10, 0x00ffffff, 0x008080ff},
    {8, 40, 4, 9, 0x804000ff, 0x402000ff},  {12, 40, 8, 10, 0x408000ff, 0x204000ff},
};
const Piece kButton = {40, 0, 20, 12, 0xc0c0c0ff, 0x606060ff};
constexpr int kMinWidth = 600, kMinHeight = 400;

// style.png, or at `factor` 2 its picture for twice the size in other colours.
std::string StylePng(int factor) {
    const int width = 64 * factor, height = 64 * factor;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4, 0);
    auto fill = [&](int x0, int y0, int w, int h, std::uint32_t rgba) {
        for (int y = y0 * factor; y < (y0 + h) * factor; ++y) {
            for (int x = x0 * factor; x < (x0 + w) * factor; ++x) {
                for (int c = 0; c < 4; ++c) pixels[(y * width + x) * 4 + c] = std::uint8_t(rgba >> (24 - 8 * c));
            }
        }
    };
    for (const Piece& p : kPieces) fill(p.x, p.y, p.w, p.h, factor == 1 ? p.rgba : p.twice);
    for (int i = 0; i < 3; ++i) fill(kButton.x, kButton.y + i * 14, kButton.w, kButton.h, factor == 1 ? kButton.rgba : kButton.twice);
    return EncodePng(width, height, pixels);
}

std::string Settings(unsigned short port) {
    const std::string base = "http://127.0.0.1:" + std::to_string(port);
    std::string s = "[global]\r\nlinkCount=1\r\ntitle=Scaled\r\nurlplatform=" + base +
                    "/platform/\r\nplatform=p\r\ngkey=g\r\nskey=s0\r\nsign=k\r\nmaxheader=game.html\r\n"
                    "logx=40\r\nlogy=2\r\ntitlex=70\r\ntitley=4\r\ntitleWidth=200\r\ntitleHeight=20\r\n"
                    "minGameWidth=" + std::to_string(kMinWidth) + "\r\nminGameHeight=" + std::to_string(kMinHeight) +
                    "\r\ncloseMsg=Quit?\r\npicCount=9\r\ngameButtonCount=3\r\n";
    for (int i = 1; i <= 8; ++i) s += "edgeImage" + std::to_string(i) + "=" + std::to_string(i) + "\r\n";
    s += "[link1]\r\ntype=4\r\n";
    for (int i = 0; i < 8; ++i) {
        const Piece& p = kPieces[i];
        s += "[gamePic" + std::to_string(i + 1) + "]\r\nx=" + std::to_string(p.x) + "\r\ny=" + std::to_string(p.y) +
             "\r\nwidth=" + std::to_string(p.w) + "\r\nheight=" + std::to_string(p.h) + "\r\n";
    }
    s += "[gamePic9]\r\nx=40\r\ny=0\r\nwidth=20\r\nheight=12\r\ninterval=2\r\n";
    // Close, then restore and maximise side by side, the restore button
    // ending where the close button begins.
    const struct {
        int type, x;
    } buttons[] = {{5, -30}, {10, -50}, {6, -50}};
    for (int i = 0; i < 3; ++i) {
        s += "[gamebutton" + std::to_string(i + 1) + "]\r\ntype=" + std::to_string(buttons[i].type) + "\r\nx=" +
             std::to_string(buttons[i].x) + "\r\ny=4\r\nimage=9\r\n";
    }
    return s;
}

// A place of the package at the display's scale: within a pixel of the scale
// times its place at 100 %.
#define EXPECT_SCALED(actual, at100, scale) EXPECT_NEAR((actual), (at100) * (scale), 1.0) << #actual

std::vector<DispatchCall> ZoomCalls(FakeWebBrowser& browser) {
    std::vector<DispatchCall> zooms;
    for (const DispatchCall& call : browser.Calls()) {
        if (call.dispid == kExecWB && !call.args.empty() && call.args[0].Get().lVal == kOpticalZoom) zooms.push_back(call);
    }
    return zooms;
}

class DpiGameWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_fake.Registered());
        CannedReply account;
        account.body = "{\"errno\":\"0\",\"data\":{\"user_name\":\"p1\"}}";
        m_server.Serve("/platform/", account);
        CannedReply server;
        server.body = "{\"servername\":\"S7\"}";
        m_server.Serve("/platform/7", server);
        m_gameUrl = "http://127.0.0.1:" + std::to_string(m_server.Port()) + "/game.html?sid=3&skey=7&x=1";
    }

    // `globalKeys`: further lines of [global], each ending in "\r\n".
    void WritePackage(bool withDoubleStyle, const std::string& globalKeys = "") {
        std::vector<ZipEntry> entries{{"config/cg.txt", "[global]\r\n" + globalKeys + Settings(m_server.Port()).substr(10)},
                                      {"config/style.png", StylePng(1)},
                                      {"config/logo.png", SolidPng(16, 16, 0x102030ff)}};
        if (withDoubleStyle) entries.push_back({"config/style@2x.png", StylePng(2)});
        m_dir.Write(L"config.zip", BuildZipString(entries));
        ASSERT_TRUE(m_config.OpenPackage());
        ASSERT_TRUE(m_config.LoadDocument("config/cg.txt"));
        ASSERT_TRUE(m_config.ParseSettings());
    }

    void Run(const std::function<void(TestGameWindow&)>& check) {
        EXPECT_TRUE(RunGameWindow(m_app, m_config, std::u16string(m_gameUrl.begin(), m_gameUrl.end()), check));
    }

    // The restored window's frame, as the screen shows it, at `scale`: a
    // point well inside each piece has the piece's colour from `picture`.
    void ExpectFrameOnScreen(HWND window, double scale, bool fromDouble) {
        ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        RECT r{};
        ::GetWindowRect(window, &r);
        auto colour = [&](int piece) { return Colour(fromDouble ? kPieces[piece].twice : kPieces[piece].rgba); };
        auto at = [&](double units) { return static_cast<int>(std::lround(units * scale)); };
        // Top-left corner (8 x 30), left edge (5 wide), bottom-right corner (8 x 10), bottom edge (9 high).
        EXPECT_EQ(ScreenPixel(r.left + at(4), r.top + at(15)), colour(0));
        EXPECT_EQ(ScreenPixel(r.left + at(2.5), (r.top + r.bottom) / 2), colour(3));
        EXPECT_EQ(ScreenPixel(r.right - at(4), r.bottom - at(5)), colour(7));
        EXPECT_EQ(ScreenPixel((r.left + r.right) / 2, r.bottom - at(4.5)), colour(6));
        // The left edge ends where the page area begins.
        EXPECT_EQ(ScreenPixel(r.left + at(5) - 1, (r.top + r.bottom) / 2), colour(3));
        EXPECT_NE(ScreenPixel(r.left + at(5) + 1, (r.top + r.bottom) / 2), colour(3));
    }

    framework::WinApp m_app;
    FakeWebBrowserRegistration m_fake;
    TestHttpServer m_server;
    TempDir m_dir;
    CurrentDirectoryScope m_cwd{m_dir.Path()};
    config::ConfigStore m_config;
    std::string m_gameUrl;
};

TEST_F(DpiGameWindow, EveryPlaceOfThePackageIsAtTheDisplaysScale) {
    WritePackage(false);
    MessageBoxWatcher boxes;
    Run([&](TestGameWindow& w) {
        const double s = framework::WindowDpi(w.Hwnd()) / 96.0;
        EXPECT_EQ(w.Scale().Dpi(), framework::WindowDpi(w.Hwnd()));
        const RECT wa = WorkArea();
        const int waWidth = wa.right - wa.left, waHeight = wa.bottom - wa.top;

        // Maximised: the work area, whatever the scale, the page below the scaled top band.
        RECT r{};
        ::GetWindowRect(w.Hwnd(), &r);
        EXPECT_EQ(r.left, wa.left);
        EXPECT_EQ(r.top, wa.top);
        EXPECT_EQ(r.right, wa.right);
        EXPECT_EQ(r.bottom, wa.bottom);
        RECT browser = ChildRect(w.Browser()->Hwnd());
        EXPECT_EQ(browser.left, 0);
        EXPECT_SCALED(browser.top, 28, s);
        EXPECT_EQ(browser.right, waWidth);
        EXPECT_EQ(browser.bottom, waHeight);
        EXPECT_SCALED(ChildRect(w.FindButtonByType(5)->Hwnd()).left, waWidth / s - 30, s);

        // Restored: the package's size at the scale, centred on the work area.
        w.RestoreWindow();
        w.RelayoutChildren();
        ::GetWindowRect(w.Hwnd(), &r);
        EXPECT_SCALED(r.right - r.left, kMinWidth, s);
        EXPECT_SCALED(r.bottom - r.top, kMinHeight, s);
        EXPECT_NEAR(r.left - wa.left, (waWidth - (r.right - r.left)) / 2, 1);
        EXPECT_NEAR(r.top - wa.top, (waHeight - (r.bottom - r.top)) / 2, 1);
        const int width = r.right - r.left, height = r.bottom - r.top;

        // Page area inside the scaled frame, buttons, logo and title band.
        browser = ChildRect(w.Browser()->Hwnd());
        EXPECT_SCALED(browser.left, 5, s);
        EXPECT_SCALED(browser.top, 28, s);
        EXPECT_SCALED(width - browser.right, 6, s);
        EXPECT_SCALED(height - browser.bottom, 9, s);
        const RECT close = ChildRect(w.FindButtonByType(5)->Hwnd());
        EXPECT_SCALED(width - close.left, 30 + 6, s);
        EXPECT_SCALED(close.top, 4, s);
        EXPECT_SCALED(close.right - close.left, 20, s);
        EXPECT_SCALED(close.bottom - close.top, 12, s);
        // The restore button is hidden now; the maximise button beside the close button touches it.
        const RECT maximise = ChildRect(w.FindButtonByType(6)->Hwnd());
        EXPECT_EQ(maximise.right, close.left);
        const RECT logo = ChildRect(::GetDlgItem(w.Hwnd(), 300));
        EXPECT_SCALED(logo.left, 40, s);
        EXPECT_SCALED(logo.top, 2, s);
        EXPECT_SCALED(logo.right - logo.left, 16, s);
        ExpectFrameOnScreen(w.Hwnd(), s, false);
        // The title band is filled at its scaled rectangle (70, 4)-(270, 24).
        w.DrawTitle();
        const COLORREF band = RGB(0x52, 0x07, 0x0B);
        EXPECT_EQ(ScreenPixel(r.left + static_cast<int>(std::lround(72 * s)), r.top + static_cast<int>(std::lround(22 * s))), band);
        EXPECT_EQ(ScreenPixel(r.left + static_cast<int>(std::lround(268 * s)), r.top + static_cast<int>(std::lround(6 * s))), band);

        // The edges size the window over their scaled widths; the top band moves it.
        auto hit = [&](int x, int y) { return ::SendMessageW(w.Hwnd(), WM_NCHITTEST, 0, MAKELPARAM(x, y)); };
        const int middle = (r.top + r.bottom) / 2;
        EXPECT_EQ(hit(r.left + static_cast<int>(std::floor(5 * s)) - 1, middle), HTLEFT);
        EXPECT_EQ(hit(r.left + static_cast<int>(std::ceil(5 * s)) + 2, middle), HTCLIENT);
        EXPECT_EQ(hit((r.left + r.right) / 2, r.top + static_cast<int>(std::floor(27 * s))), HTCAPTION);
        EXPECT_EQ(hit((r.left + r.right) / 2, r.bottom - static_cast<int>(std::floor(9 * s)) + 1), HTBOTTOM);

        // The GM chat window: 438 x 413 with its page at (2, 28)-(436, 411)
        // and the first button entry's close button at (402, 6).
        CGmChatWnd* chat = w.ChatWindow();
        ASSERT_NE(chat, nullptr);
        RECT c{};
        ::GetWindowRect(chat->Hwnd(), &c);
        EXPECT_SCALED(c.right - c.left, 438, s);
        EXPECT_SCALED(c.bottom - c.top, 413, s);
        const RECT chatPage = ChildRect(chat->Browser()->Hwnd());
        EXPECT_SCALED(chatPage.left, 2, s);
        EXPECT_SCALED(chatPage.top, 28, s);
        EXPECT_SCALED(chatPage.right, 436, s);
        EXPECT_SCALED(chatPage.bottom, 411, s);
        const RECT chatClose = ChildRect(chat->CloseButton()->Hwnd());
        EXPECT_SCALED(chatClose.left, 402, s);
        EXPECT_SCALED(chatClose.top, 6, s);
        EXPECT_SCALED(chatClose.right, 422, s);

        // Full screen is the screen at any scale.
        w.ToggleFullScreen();
        RECT f{};
        ::GetClientRect(w.Hwnd(), &f);
        EXPECT_EQ(f.right, ::GetSystemMetrics(SM_CXSCREEN));
        EXPECT_EQ(f.bottom, ::GetSystemMetrics(SM_CYSCREEN));
        w.ToggleFullScreen();
        ::GetWindowRect(w.Hwnd(), &r);
        EXPECT_EQ(r.right - r.left, width);
    });
    EXPECT_TRUE(boxes.Seen().empty());
}

// The package's title band colour fills the game window's title band and
// the GM chat window at every scale (without it both keep the dark red the
// test above reads).
TEST_F(DpiGameWindow, TheTitleBandAndTheChatWindowTakeThePackagesBandColour) {
    const COLORREF blue = RGB(0, 0, 0x8B);
    WritePackage(false, "titleBandColor=9109504\r\n");
    Run([&](TestGameWindow& w) {
        const double s = framework::WindowDpi(w.Hwnd()) / 96.0;
        auto at = [&](double units) { return static_cast<int>(std::lround(units * s)); };
        w.RestoreWindow();
        w.RelayoutChildren();
        ::RedrawWindow(w.Hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        w.DrawTitle();
        RECT r{};
        ::GetWindowRect(w.Hwnd(), &r);
        // Inside the band (70, 4)-(270, 24), below the title's text and at its right end; not beyond it.
        EXPECT_EQ(ScreenPixel(r.left + at(72), r.top + at(22)), blue);
        EXPECT_EQ(ScreenPixel(r.left + at(268), r.top + at(6)), blue);
        EXPECT_NE(ScreenPixel(r.left + at(274), r.top + at(14)), blue);

        CGmChatWnd* chat = w.ChatWindow();
        ASSERT_NE(chat, nullptr);
        w.ShowChatWindow();
        ::SetWindowPos(chat->Hwnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        ::RedrawWindow(chat->Hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        POINT fill{at(300), at(18)};  // between the title and the close button, above the page
        ::ClientToScreen(chat->Hwnd(), &fill);
        EXPECT_EQ(ScreenPixel(fill.x, fill.y), blue);
        w.HideChatWindow();
    });
}

// The page counts in its own CSS pixels at every scale: it is zoomed to the
// window's scale, and a right click reaches it in its own units.
TEST_F(DpiGameWindow, ThePageIsZoomedAndRightClicksArriveInItsOwnUnits) {
    WritePackage(false);
    Run([&](TestGameWindow& w) {
        const int dpi = framework::WindowDpi(w.Hwnd());
        const double s = dpi / 96.0;
        FakeWebBrowser* page = FakeWebBrowser::ForHost(w.Browser()->Hwnd());
        ASSERT_NE(page, nullptr);
        const std::wstring gameUrl(m_gameUrl.begin(), m_gameUrl.end());
        ASSERT_TRUE(page->Load(gameUrl));
        const bool scaledDisplay = dpi != 96 || framework::SystemDpi() != 96;
        EXPECT_EQ((page->Document()->HostFlags() & kDpiAwareFlag) != 0, scaledDisplay);
        const std::vector<DispatchCall> zooms = ZoomCalls(*page);
        if (scaledDisplay) {
            ASSERT_FALSE(zooms.empty());
            EXPECT_EQ(zooms.back().args[1].Get().lVal, 2);  // OLECMDEXECOPT_DONTPROMPTUSER
            EXPECT_EQ(zooms.back().args[2].Get().lVal, static_cast<LONG>(std::lround(100 * s)));
        } else {
            EXPECT_TRUE(zooms.empty()) << "nothing is asked of the page at 100 %";
        }

        FakeDocument* document = page->Document();
        document->DefineFunction(L"clientCallJs");
        document->DefineFunction(L"isReady");
        const RECT wa = WorkArea();
        // 300 x 200 page pixels below the top band of the maximised window.
        const int x = wa.left + static_cast<int>(std::lround(300 * s));
        const int y = wa.top + static_cast<int>(std::lround((28 + 200) * s));
        MSG right{page->Window(), WM_RBUTTONDOWN, 0, 0, 0, {x, y}};
        EXPECT_TRUE(framework::Window::PreTranslate(&right));
        ASSERT_EQ(document->ScriptCalls().size(), 2u);
        std::vector<std::wstring> args;
        for (const auto& a : document->ScriptCalls()[0].args) args.push_back(a.Text());
        EXPECT_EQ(args, (std::vector<std::wstring>{L"2", L"300", L"200", L"0"}));
    });
}

// Moved to a monitor of another scale: laid out again at the new scale at the
// suggested rectangle, with the pictures for twice the size at 200 %.
TEST_F(DpiGameWindow, ANewScaleLaysTheWindowOutAgainFromThePicturesForIt) {
    WritePackage(true);
    Run([&](TestGameWindow& w) {
        const int dpi = framework::WindowDpi(w.Hwnd());
        // At a display above 150 % the double pictures are drawn from the start.
        w.RestoreWindow();
        w.RelayoutChildren();
        ExpectFrameOnScreen(w.Hwnd(), dpi / 96.0, dpi > 144);

        // To 200 % (or, on a display there already, to 100 %).
        const int next = dpi > 144 ? 96 : 192;
        const double s = next / 96.0;
        const RECT wa = WorkArea();
        RECT suggested{wa.left + 10, wa.top + 20, wa.left + 10 + static_cast<LONG>(kMinWidth * s),
                       wa.top + 20 + static_cast<LONG>(kMinHeight * s)};
        ::SendMessageW(w.Hwnd(), framework::kDpiChangedMessage, MAKEWPARAM(next, next),
                       reinterpret_cast<LPARAM>(&suggested));
        EXPECT_EQ(w.Scale().Dpi(), next);
        RECT r{};
        ::GetWindowRect(w.Hwnd(), &r);
        EXPECT_EQ(r.left, suggested.left);
        EXPECT_EQ(r.top, suggested.top);
        EXPECT_EQ(r.right - r.left, kMinWidth * s);
        const RECT close = ChildRect(w.FindButtonByType(5)->Hwnd());
        EXPECT_SCALED((r.right - r.left) - close.left, 36, s);
        EXPECT_SCALED(close.right - close.left, 20, s);
        EXPECT_SCALED(ChildRect(w.Browser()->Hwnd()).top, 28, s);
        EXPECT_SCALED(ChildRect(::GetDlgItem(w.Hwnd(), 300)).right, 56, s);
        EXPECT_EQ(w.Frame().Edges().h[1], static_cast<int>(28 * s));
        ExpectFrameOnScreen(w.Hwnd(), s, next > 144);
        // The button's pictures come from the same picture as the frame.
        ::RedrawWindow(w.Hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        RECT button{};
        ::GetWindowRect(w.FindButtonByType(5)->Hwnd(), &button);
        EXPECT_EQ(ScreenPixel((button.left + button.right) / 2, (button.top + button.bottom) / 2),
                  Colour(next > 144 ? kButton.twice : kButton.rgba));

        // The GM chat window, a window of its own, follows its own monitor.
        CGmChatWnd* chat = w.ChatWindow();
        ASSERT_NE(chat, nullptr);
        RECT place{wa.left + 30, wa.top + 40, wa.left + 100, wa.top + 100};
        ::SendMessageW(chat->Hwnd(), framework::kDpiChangedMessage, MAKEWPARAM(next, next),
                       reinterpret_cast<LPARAM>(&place));
        RECT c{};
        ::GetWindowRect(chat->Hwnd(), &c);
        EXPECT_EQ(c.left, place.left);
        EXPECT_EQ(c.top, place.top);
        EXPECT_EQ(c.right - c.left, static_cast<LONG>(438 * s));
        EXPECT_EQ(ChildRect(chat->CloseButton()->Hwnd()).left, static_cast<LONG>(402 * s));
        EXPECT_EQ(ChildRect(chat->Browser()->Hwnd()).bottom, static_cast<LONG>(411 * s));

        // Maximised, a new scale keeps the work area.
        w.MaximiseToWorkArea();
        w.RelayoutChildren();
        ::SendMessageW(w.Hwnd(), framework::kDpiChangedMessage, MAKEWPARAM(dpi, dpi),
                       reinterpret_cast<LPARAM>(&suggested));
        ::GetWindowRect(w.Hwnd(), &r);
        EXPECT_EQ(r.left, wa.left);
        EXPECT_EQ(r.right, wa.right);
        EXPECT_EQ(r.bottom, wa.bottom);
        EXPECT_SCALED(ChildRect(w.Browser()->Hwnd()).top, 28, dpi / 96.0);
    });
}

// A new scale told while the window is half built (its frame cut, its page
// and buttons not yet made) is the scale of the whole window once it is up.
TEST_F(DpiGameWindow, ANewScaleDuringInitialisationIsAppliedWhenItEnds) {
    WritePackage(true);
    bool told = false;
    int next = 0;
    const auto watch = [&](TestGameWindow& w, UINT message) {
        // The page's host window is the first child made after the frame is cut.
        if (told || message != WM_PARENTNOTIFY) return;
        told = true;
        next = framework::WindowDpi(w.Hwnd()) > 144 ? 96 : 192;
        RECT suggested{0, 0, 100, 100};
        ::SendMessageW(w.Hwnd(), framework::kDpiChangedMessage, MAKEWPARAM(next, next),
                       reinterpret_cast<LPARAM>(&suggested));
    };
    const auto check = [&](TestGameWindow& w) {
        ASSERT_TRUE(told);
        const double s = next / 96.0;
        EXPECT_EQ(w.Scale().Dpi(), next);
        EXPECT_EQ(w.Frame().Edges().h[1], static_cast<int>(28 * s)) << "the frame cut before the change";
        EXPECT_TRUE(w.Placement().IsMaximised());
        const RECT wa = WorkArea();
        RECT r{};
        ::GetWindowRect(w.Hwnd(), &r);
        EXPECT_EQ(r.left, wa.left);
        EXPECT_EQ(r.right, wa.right);
        EXPECT_SCALED(ChildRect(w.Browser()->Hwnd()).top, 28, s);
        w.RestoreWindow();
        w.RelayoutChildren();
        ExpectFrameOnScreen(w.Hwnd(), s, next > 144);
        FakeWebBrowser* page = FakeWebBrowser::ForHost(w.Browser()->Hwnd());
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(page->Load(L"http://127.0.0.1:1/game.html"));
        EXPECT_EQ(w.Browser()->UIController().ZoomPercent(), next * 100 / 96);
    };
    EXPECT_TRUE(RunGameWindow(m_app, m_config, std::u16string(m_gameUrl.begin(), m_gameUrl.end()), check, watch));
}

// The program declares itself per-monitor aware (v2 where the system has it,
// the older forms before it), so that Windows neither stretches its bitmap
// nor hides the monitor's scale from it.
TEST(DpiManifest, DeclaresPerMonitorAwarenessWithItsFallbacks) {
    const HMODULE module = ::GetModuleHandleW(nullptr);
    HRSRC found = ::FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24) /* RT_MANIFEST */);
    ASSERT_NE(found, nullptr);
    const auto* text = static_cast<const char*>(::LockResource(::LoadResource(module, found)));
    const std::string manifest(text, ::SizeofResource(module, found));
    EXPECT_NE(manifest.find("<dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">true/pm</dpiAware>"),
              std::string::npos);
    EXPECT_NE(manifest.find("<dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">"
                            "PerMonitorV2, PerMonitor</dpiAwareness>"),
              std::string::npos);
}

// ------------------------------------------------------------------ launcher

const char kLauncherSettings[] =
    "[global]\r\ngameheader=/game/\r\nlinkCount=3\r\ntitle=Launcher\r\ncloseMsg=Quit?\r\n"
    "[link1]\r\nx=10\r\ny=12\r\ntype=1\r\n"
    "[link2]\r\nx=300\r\ny=12\r\ntype=3\r\n"
    "[link3]\r\nurl=http://127.0.0.1:1/login.html\r\nx=20\r\ny=40\r\nwidth=200\r\nheight=120\r\ntype=4\r\n";

class TestLauncher : public CLauncherTranslucentDlg {
public:
    using CLauncherTranslucentDlg::CLauncherTranslucentDlg;
    std::function<void()> check;

protected:
    void OnBeforeFirstRender() override { ::PostMessageW(Hwnd(), kCheck, 0, 0); }
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == kCheck) {
            if (check) check();
            EndDialog(IDOK);
            return 0;
        }
        return CLauncherTranslucentDlg::HandleMessage(message, wParam, lParam);
    }
};

TEST(DpiLauncher, FramePictureButtonsAndPageAreAtTheDisplaysScale) {
    framework::WinApp app;
    FakeWebBrowserRegistration fake;
    ASSERT_TRUE(fake.Registered());
    TempDir dir;
    std::vector<ZipEntry> entries{{"config/cg.txt", kLauncherSettings}};
    for (int n : {1, 2}) {
        for (const char* state : {"n", "d", "o"}) {
            entries.push_back({"config/" + std::to_string(n) + "_" + state + ".png", SolidPng(24 + n, 16, 0x80a0c0ff)});
        }
    }
    dir.Write(L"config.zip", BuildZipString(entries));
    CurrentDirectoryScope cwd(dir.Path());
    config::ConfigStore config;
    ASSERT_TRUE(config.OpenPackage());
    ASSERT_TRUE(config.LoadDocument("config/cg.txt"));
    ASSERT_TRUE(config.ParseSettings());

    auto* background = new Gdiplus::Bitmap(400, 220, PixelFormat32bppARGB);
    Gdiplus::Graphics(background).Clear(Gdiplus::Color(255, 90, 10, 20));
    TestLauncher launcher(background, u"", nullptr, config, [](const std::u16string&) {});
    bool checked = false;
    launcher.check = [&] {
        checked = true;
        const double s = framework::WindowDpi(launcher.Hwnd()) / 96.0;
        RECT frame{}, page{};
        ::GetWindowRect(launcher.Hwnd(), &frame);
        ASSERT_NE(launcher.Page(), nullptr);
        ::GetWindowRect(launcher.Page()->Hwnd(), &page);
        EXPECT_SCALED(frame.right - frame.left, 400, s);
        EXPECT_SCALED(frame.bottom - frame.top, 220, s);
        EXPECT_EQ(page.left, frame.left);
        EXPECT_EQ(page.top, frame.top);
        EXPECT_EQ(page.right, frame.right);
        EXPECT_EQ(page.bottom, frame.bottom);
        // Centred on the work area by its scaled size.
        const RECT wa = WorkArea();
        EXPECT_NEAR((frame.left + frame.right) / 2.0, (wa.left + wa.right) / 2.0, 10 * s);

        const RECT button = ChildRect(launcher.Page()->Buttons()[1]->Hwnd());
        EXPECT_SCALED(button.left, 300, s);
        EXPECT_SCALED(button.top, 12, s);
        EXPECT_SCALED(button.right - button.left, 26, s);
        const RECT box = ChildRect(launcher.Page()->Pages()[0]->Hwnd());
        EXPECT_SCALED(box.left, 20, s);
        EXPECT_SCALED(box.top, 40, s);
        EXPECT_SCALED(box.right, 220, s);
        EXPECT_SCALED(box.bottom, 160, s);
        FakeWebBrowser* browser = FakeWebBrowser::ForHost(launcher.Page()->Pages()[0]->Hwnd());
        ASSERT_NE(browser, nullptr);
        EXPECT_TRUE(browser->Load(L"http://127.0.0.1:1/login.html"));
        EXPECT_EQ(browser->Width(), box.right - box.left);

        // To another scale: the frame takes the picture's size at it, its
        // page dialog follows over it, the controls go to their new places.
        const int next = s > 1.5 ? 96 : 192;
        const double t = next / 96.0;
        RECT suggested{wa.left + 5, wa.top + 7, wa.left + 100, wa.top + 100};
        ::SendMessageW(launcher.Hwnd(), framework::kDpiChangedMessage, MAKEWPARAM(next, next),
                       reinterpret_cast<LPARAM>(&suggested));
        ::GetWindowRect(launcher.Hwnd(), &frame);
        ::GetWindowRect(launcher.Page()->Hwnd(), &page);
        EXPECT_EQ(frame.left, suggested.left);
        EXPECT_EQ(frame.top, suggested.top);
        EXPECT_EQ(frame.right - frame.left, static_cast<LONG>(400 * t));
        EXPECT_EQ(frame.bottom - frame.top, static_cast<LONG>(220 * t));
        EXPECT_EQ(page.left, frame.left);
        EXPECT_EQ(page.right, frame.right);
        EXPECT_EQ(page.bottom, frame.bottom);
        EXPECT_EQ(ChildRect(launcher.Page()->Buttons()[1]->Hwnd()).left, static_cast<LONG>(300 * t));
        EXPECT_EQ(ChildRect(launcher.Page()->Pages()[0]->Hwnd()).right, static_cast<LONG>(220 * t));
        EXPECT_EQ(browser->Width(), static_cast<long>(200 * t)) << "a shown page takes its new size";
        const std::vector<DispatchCall> zooms = ZoomCalls(*browser);
        ASSERT_FALSE(zooms.empty());
        EXPECT_EQ(zooms.back().args[2].Get().lVal, next * 100 / 96);
    };
    launcher.DoModal();
    EXPECT_TRUE(checked);
}

// ------------------------------------------------------------------ the shipped program

struct Found {
    DWORD pid;
    HWND game = nullptr;
    HWND frame = nullptr;
    HWND page = nullptr;
};

BOOL CALLBACK FindWindows(HWND hwnd, LPARAM param) {
    auto* found = reinterpret_cast<Found*>(param);
    DWORD pid = 0;
    ::GetWindowThreadProcessId(hwnd, &pid);
    if (pid != found->pid || !::IsWindowVisible(hwnd)) return TRUE;
    if (::GetDlgItem(hwnd, 170) != nullptr) found->game = hwnd;
    if (::GetDlgItem(hwnd, 203) != nullptr) {
        found->page = hwnd;
        found->frame = ::GetWindow(hwnd, GW_OWNER);
    }
    return TRUE;
}

Found WaitForWindows(DWORD pid, bool game) {
    Found found{pid};
    for (int i = 0; i < 600; ++i) {
        ::EnumWindows(FindWindows, reinterpret_cast<LPARAM>(&found));
        if (game ? found.game != nullptr : found.frame != nullptr) break;
        ::Sleep(50);
    }
    ::Sleep(300);
    return found;
}

void EndClient(PROCESS_INFORMATION& process) {
    ::TerminateProcess(process.hProcess, 0);
    ::WaitForSingleObject(process.hProcess, 10000);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
}

// The program's windows are at the scale of the display it runs on; the
// test program's own window DPI is the display's.
double DisplayScaleOfThisProcess() {
    HWND probe = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    const int dpi = framework::WindowDpi(probe);
    ::DestroyWindow(probe);
    return dpi / 96.0;
}

TEST(DpiClient, TheGameWindowRestoresToThePackagesSizeAtTheDisplaysScale) {
    const double s = DisplayScaleOfThisProcess();
    TempDir dir;
    const std::string settings =
        "[global]\r\nlinkCount=1\r\ntitle=Game\r\nfirstUrl=http://127.0.0.1:1/game.html?skey=5\r\n"
        "logx=30\r\nlogy=4\r\nminGameWidth=600\r\nminGameHeight=400\r\npicCount=2\r\ngameButtonCount=2\r\n"
        "edgeImage4=1\r\nedgeImage5=1\r\nedgeImage2=1\r\n"
        "[gamePic1]\r\nwidth=6\r\nheight=24\r\n[gamePic2]\r\nx=8\r\nwidth=20\r\nheight=12\r\n"
        "[gamebutton1]\r\ntype=5\r\nx=-30\r\ny=4\r\nimage=2\r\n[gamebutton2]\r\ntype=10\r\nx=-60\r\ny=4\r\nimage=2\r\n"
        "[link1]\r\ntype=4\r\n";
    dir.Write(L"config.zip", BuildZipString({{"config/cg.txt", settings},
                                             {"config/main1.png", SolidPng(20, 20, 0x000000ff)},
                                             {"config/style.png", SolidPng(32, 32, 0x804020ff)},
                                             {"config/logo.png", SolidPng(10, 8, 0x204080ff)}}));
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(StartClient(dir.Path(), process));
    const Found found = WaitForWindows(process.dwProcessId, true);
    ASSERT_NE(found.game, nullptr);
    ::SendMessageW(found.game, WM_COMMAND, 190, 0);  // the restore button
    RECT wa{}, r{};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &wa, 0);
    ::GetWindowRect(found.game, &r);
    EXPECT_SCALED(r.right - r.left, 600, s);
    EXPECT_SCALED(r.bottom - r.top, 400, s);
    EXPECT_NEAR(r.left - wa.left, (wa.right - wa.left - (r.right - r.left)) / 2, 1);
    auto inWindow = [&](int id) {
        RECT c{};
        ::GetWindowRect(::GetDlgItem(found.game, id), &c);
        ::OffsetRect(&c, -r.left, -r.top);
        return c;
    };
    const RECT page = inWindow(170);
    EXPECT_SCALED(page.left, 6, s);
    EXPECT_SCALED(page.top, 24, s);
    const RECT close = inWindow(185);
    EXPECT_SCALED((r.right - r.left) - close.left, 30 + 6, s);
    EXPECT_SCALED(close.bottom - close.top, 12, s);
    const RECT logo = inWindow(300);
    EXPECT_SCALED(logo.left, 30, s);
    EXPECT_SCALED(logo.right, 40, s);
    EndClient(process);
}

TEST(DpiClient, TheLauncherIsItsPictureAtTheDisplaysScale) {
    const double s = DisplayScaleOfThisProcess();
    TempDir dir;
    const std::string settings =
        "[global]\r\nlinkCount=2\r\ntitle=Launch\r\ncloseMsg=Leave?\r\ngameheader=/game/\r\n"
        "[link1]\r\nx=30\r\ny=20\r\ntype=3\r\n[link2]\r\nurl=about:blank\r\nx=10\r\ny=50\r\nwidth=200\r\n"
        "height=100\r\ntype=4\r\n";
    dir.Write(L"config.zip", BuildZipString({{"config/cg.txt", settings},
                                             {"config/main1.png", SolidPng(320, 180, 0x603020ff)},
                                             {"config/1_n.png", SolidPng(24, 16, 0xc0c0c0ff)},
                                             {"config/1_d.png", SolidPng(24, 16, 0x808080ff)},
                                             {"config/1_o.png", SolidPng(24, 16, 0xe0e0e0ff)}}));
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(StartClient(dir.Path(), process));
    const Found found = WaitForWindows(process.dwProcessId, false);
    ASSERT_NE(found.frame, nullptr);
    // The page dialog shows while the frame is still being made; the
    // launcher is up once the frame is shown and the page lies over it.
    RECT frame{}, page{}, close{}, box{};
    for (int i = 0; i < 600; ++i) {
        ::GetWindowRect(found.frame, &frame);
        ::GetWindowRect(found.page, &page);
        if (::IsWindowVisible(found.frame) && ::EqualRect(&frame, &page)) break;
        ::Sleep(50);
    }
    ::GetWindowRect(found.frame, &frame);
    ::GetWindowRect(found.page, &page);
    EXPECT_SCALED(frame.right - frame.left, 320, s);
    EXPECT_SCALED(frame.bottom - frame.top, 180, s);
    EXPECT_EQ(page.left, frame.left);
    EXPECT_EQ(page.top, frame.top);
    EXPECT_EQ(page.right, frame.right);
    EXPECT_EQ(page.bottom, frame.bottom);
    ::GetWindowRect(::GetDlgItem(found.page, 203), &close);
    EXPECT_SCALED(close.left - page.left, 30, s);
    EXPECT_SCALED(close.top - page.top, 20, s);
    EXPECT_SCALED(close.right - close.left, 24, s);
    ::GetWindowRect(::GetDlgItem(found.page, 150), &box);
    EXPECT_SCALED(box.left - page.left, 10, s);
    EXPECT_SCALED(box.bottom - page.top, 150, s);
    EndClient(process);
}

}  // namespace
