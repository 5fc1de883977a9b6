// The launcher frame and its page dialog with the stand-in web browser:
// buttons and page from the link sections, the reveal, the catching of the
// game page and the key filters.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/WinApp.h"
#include "game/GameDialog.h"
#include "launcher/LauncherDialogs.h"
#include "tests/support/PngWriter.h"
#include "tests/support/ZipWriter.h"
#include "tests/win/support/FakeWebBrowser.h"
#include "tests/win/support/TempDir.h"

namespace {

using namespace testing_support;
using namespace fakeie;

constexpr UINT kCheck = WM_APP + 9;

const char kSettings[] =
    "[global]\r\ngameheader=/game/\r\nlinkCount=4\r\ntitle=Launcher\r\ncloseMsg=Quit?\r\n"
    "[link1]\r\nurl=http://127.0.0.1:1/home;a=1;b=2\r\nx=10\r\ny=12\r\ntype=1\r\n"
    "[link2]\r\nx=300\r\ny=12\r\ntype=3\r\n"
    "[link3]\r\nurl=http://127.0.0.1:1/login.html\r\nx=20\r\ny=40\r\nwidth=200\r\nheight=120\r\ntype=4\r\n"
    "[link4]\r\nurl=http://127.0.0.1:1/none\r\ntype=5\r\n";

std::vector<ZipEntry> Package() {
    std::vector<ZipEntry> entries{{"config/cg.txt", kSettings}};
    for (int n : {1, 2}) {
        for (const char* state : {"n", "d", "o"}) {
            entries.push_back({"config/" + std::to_string(n) + "_" + state + ".png", SolidPng(24 + n, 16, 0x80a0c0ff)});
        }
    }
    return entries;
}

class TestLauncher : public CLauncherTranslucentDlg {
public:
    using CLauncherTranslucentDlg::CLauncherTranslucentDlg;
    std::function<void()> check;

protected:
    void OnBeforeFirstRender() override { ::PostMessageW(Hwnd(), kCheck, 0, 0); }
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == kCheck) {
            if (check) check();
            return 0;
        }
        return CLauncherTranslucentDlg::HandleMessage(message, wParam, lParam);
    }
};

Gdiplus::Bitmap* Background() {
    auto* bitmap = new Gdiplus::Bitmap(400, 220, PixelFormat32bppARGB);
    Gdiplus::Graphics(bitmap).Clear(Gdiplus::Color(255, 90, 10, 20));
    return bitmap;
}

std::vector<std::wstring> Navigations(FakeWebBrowser& browser) {
    std::vector<std::wstring> urls;
    for (const DispatchCall& call : browser.Calls()) {
        if (call.dispid == 104 && !call.args.empty()) urls.push_back(call.args[0].Text());
    }
    return urls;
}

class LauncherTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_fake.Registered());
        m_dir.Write(L"config.zip", BuildZipString(Package()));
        ASSERT_TRUE(m_config.OpenPackage());
        ASSERT_TRUE(m_config.LoadDocument("config/cg.txt"));
        ASSERT_TRUE(m_config.ParseSettings());
    }

    framework::WinApp m_app;
    FakeWebBrowserRegistration m_fake;
    TempDir m_dir;
    CurrentDirectoryScope m_cwd{m_dir.Path()};
    config::ConfigStore m_config;
    std::vector<std::u16string> m_chosen;
};

TEST_F(LauncherTest, BuildsButtonsAndPageThenCatchesTheGamePage) {
    TestLauncher launcher(Background(), u"", nullptr, m_config, [this](const std::u16string& url) { m_chosen.push_back(url); });
    bool checked = false;
    launcher.check = [&] {
        checked = true;
        CLauncherStandardDlg* page = launcher.Page();
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(::IsWindowVisible(page->Hwnd()));
        // Owned by the frame, so above it.
        EXPECT_EQ(::GetWindow(page->Hwnd(), GW_OWNER), launcher.Hwnd());
        wchar_t title[64] = L"";
        ::GetWindowTextW(launcher.Hwnd(), title, 64);
        EXPECT_STREQ(title, L"Launcher");

        ASSERT_EQ(page->Buttons().size(), 2u);
        EXPECT_EQ(::GetDlgCtrlID(page->Buttons()[0]->Hwnd()), 201);
        EXPECT_EQ(::GetDlgCtrlID(page->Buttons()[1]->Hwnd()), 203);
        EXPECT_EQ(page->Buttons()[0]->GetLinkTarget(), u"http://127.0.0.1:1/home&a=1&b=2");
        RECT r{};
        ::GetWindowRect(page->Buttons()[0]->Hwnd(), &r);
        EXPECT_EQ(r.right - r.left, 25);  // the picture's size
        ASSERT_EQ(page->Pages().size(), 1u);
        CWebBrowserEx& host = *page->Pages()[0];
        EXPECT_EQ(::GetDlgCtrlID(host.Hwnd()), 150);

        FakeWebBrowser* browser = FakeWebBrowser::ForHost(host.Hwnd());
        ASSERT_NE(browser, nullptr);
        EXPECT_EQ(Navigations(*browser),
                  (std::vector<std::wstring>{L"about:blank", L"http://127.0.0.1:1/login.html"}));
        EXPECT_EQ(browser->Width(), 0);
        EXPECT_FALSE(browser->RedrawOn());
        EXPECT_TRUE(browser->Silent());

        // Enter and Escape in the page close nothing.
        for (WPARAM key : {WPARAM(VK_ESCAPE), WPARAM(VK_RETURN)}) {
            MSG msg{browser->Window(), WM_KEYDOWN, key, 0x00010001, 0, {}};
            EXPECT_FALSE(framework::Window::PreTranslate(&msg));
        }

        // about:blank reveals nothing; the login page does.
        EXPECT_TRUE(browser->Load(L"about:blank"));
        EXPECT_EQ(browser->Width(), 0);
        EXPECT_TRUE(browser->Load(L"http://127.0.0.1:1/login.html"));
        EXPECT_EQ(browser->Width(), 200);
        EXPECT_EQ(browser->Height(), 120);
        EXPECT_TRUE(browser->RedrawOn());

        // The QQ login carries the header too and is let through.
        EXPECT_TRUE(browser->Load(L"https://graph.qq.com/oauth/login_jump?next=/game/"));
        EXPECT_TRUE(m_chosen.empty());
        // The game page is cancelled and handed on; the launcher closes.
        EXPECT_FALSE(browser->Load(L"http://127.0.0.1:1/game/play.html?sid=2&skey=2&"));
    };
    launcher.DoModal();
    EXPECT_TRUE(checked);
    EXPECT_EQ(m_chosen, std::vector<std::u16string>{u"http://127.0.0.1:1/game/play.html?sid=2&skey=2&"});
}

TEST_F(LauncherTest, TheCaughtAddressRunsTheGameWindow) {
    std::u16string chosen;
    {
        TestLauncher launcher(Background(), u"", nullptr, m_config, [&](const std::u16string& url) { chosen = url; });
        launcher.check = [&] {
            FakeWebBrowser* browser = FakeWebBrowser::ForHost(launcher.Page()->Pages()[0]->Hwnd());
            ASSERT_NE(browser, nullptr);
            // Too long for the game window: not taken, the page goes on.
            EXPECT_TRUE(browser->Load(L"http://127.0.0.1:1/game/" + std::wstring(300, L'x')));
            EXPECT_TRUE(chosen.empty());
            EXPECT_FALSE(browser->Load(L"http://127.0.0.1:1/game/play.html?skey=4&"));
        };
        launcher.DoModal();
    }
    ASSERT_EQ(chosen, u"http://127.0.0.1:1/game/play.html?skey=4&");
    // As start-up does: the launcher is gone, the game window runs on the address.
    CGameDialog game(m_config, nullptr);
    game.SetGameUrl(chosen);
    EXPECT_EQ(game.Page().Url(), chosen);
}

TEST(LauncherPages, TwoPagesBothRevealedOnlyTheFirstListens) {
    framework::WinApp app;
    FakeWebBrowserRegistration fake;
    TempDir dir;
    CurrentDirectoryScope cwd(dir.Path());
    dir.Write(L"config.zip",
              BuildZipString({{"config/cg.txt",
                               "[global]\r\ngameheader=/game/\r\nlinkCount=2\r\n"
                               "[link1]\r\nurl=http://127.0.0.1:1/a\r\nx=0\r\ny=0\r\nwidth=100\r\nheight=50\r\ntype=4\r\n"
                               "[link2]\r\nurl=http://127.0.0.1:1/b\r\nx=0\r\ny=60\r\nwidth=150\r\nheight=70\r\ntype=4\r\n"}}));
    config::ConfigStore store;
    ASSERT_TRUE(store.OpenPackage());
    ASSERT_TRUE(store.LoadDocument("config/cg.txt"));
    ASSERT_TRUE(store.ParseSettings());
    std::vector<std::u16string> chosen;
    TestLauncher launcher(Background(), u"", nullptr, store, [&](const std::u16string& url) { chosen.push_back(url); });
    launcher.check = [&] {
        const auto& pages = launcher.Page()->Pages();
        ASSERT_EQ(pages.size(), 2u);
        EXPECT_EQ(::GetDlgCtrlID(pages[1]->Hwnd()), 151);
        FakeWebBrowser* first = FakeWebBrowser::ForHost(pages[0]->Hwnd());
        FakeWebBrowser* second = FakeWebBrowser::ForHost(pages[1]->Hwnd());
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        // The second page's events go unheard.
        EXPECT_TRUE(second->Load(L"http://127.0.0.1:1/b"));
        EXPECT_EQ(second->Width(), 0);
        EXPECT_TRUE(second->Load(L"http://127.0.0.1:1/game/x"));
        EXPECT_TRUE(chosen.empty());
        // The first page's reveal sizes both to the last entry's rectangle.
        EXPECT_TRUE(first->Load(L"http://127.0.0.1:1/a"));
        EXPECT_EQ(first->Width(), 150);
        EXPECT_EQ(second->Width(), 150);
        EXPECT_EQ(second->Height(), 70);
        launcher.EndDialog(IDOK);
    };
    launcher.DoModal();
}

TEST_F(LauncherTest, AStartAddressReplacesThePageButNotTheButtons) {
    TestLauncher launcher(Background(), u"http://127.0.0.1:1/start.html", nullptr, m_config, nullptr);
    launcher.check = [&] {
        CLauncherStandardDlg* page = launcher.Page();
        FakeWebBrowser* browser = FakeWebBrowser::ForHost(page->Pages()[0]->Hwnd());
        ASSERT_NE(browser, nullptr);
        EXPECT_EQ(Navigations(*browser),
                  (std::vector<std::wstring>{L"about:blank", L"http://127.0.0.1:1/start.html"}));
        EXPECT_EQ(page->Buttons()[0]->GetLinkTarget(), u"http://127.0.0.1:1/home&a=1&b=2");
        launcher.EndDialog(IDCANCEL);
    };
    EXPECT_EQ(launcher.DoModal(), IDCANCEL);
}

TEST_F(LauncherTest, FrameDiscardsFunctionKeysAndModifiedKeys) {
    TestLauncher launcher(Background(), u"", nullptr, m_config, nullptr);
    launcher.check = [&] {
        const HWND frame = launcher.Hwnd();
        MSG f5{frame, WM_KEYDOWN, VK_F5, 0, 0, {}};
        EXPECT_TRUE(launcher.PreTranslateMessage(&f5));
        MSG escape{frame, WM_KEYDOWN, VK_ESCAPE, 0, 0, {}};
        EXPECT_FALSE(launcher.PreTranslateMessage(&escape));
        EXPECT_TRUE(::IsWindow(frame));
        launcher.EndDialog(IDOK);
    };
    EXPECT_EQ(launcher.DoModal(), IDOK);
}

}  // namespace
