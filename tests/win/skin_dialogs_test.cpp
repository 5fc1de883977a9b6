// The translucent frame and its colour-keyed companion, as real windows.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/GdiPlus.h"
#include "framework/WinApp.h"
#include "skin/FrameLayout.h"
#include "skin/TranslucentDialog.h"

namespace {

constexpr UINT kFrameTemplate = 129;
constexpr UINT kPageTemplate = 102;
constexpr UINT kCheck = WM_APP + 7;

std::vector<std::string> g_log;

class TestCompanion : public CStandardDialog {
public:
    explicit TestCompanion(framework::Window* parent) : CStandardDialog(kPageTemplate, RGB(0, 0, 0), parent) {}
    ~TestCompanion() override { g_log.push_back("companion deleted"); }
};

class TestFrame : public CTranslucentDialog {
public:
    TestFrame(int width, int height, bool withCompanion)
        : CTranslucentDialog(kFrameTemplate, MakePicture(width, height), nullptr), m_withCompanion(withCompanion) {}

    std::function<void()> check;
    int firstRenders = 0;

protected:
    CStandardDialog* CreateCompanion() override { return m_withCompanion ? new TestCompanion(this) : nullptr; }
    void OnBeforeFirstRender() override {
        ++firstRenders;
        ::PostMessageW(Hwnd(), kCheck, 0, 0);
    }
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == kCheck) {
            if (check) check();
            return 0;
        }
        return CTranslucentDialog::HandleMessage(message, wParam, lParam);
    }

private:
    static Gdiplus::Bitmap* MakePicture(int width, int height) {
        auto* bitmap = new Gdiplus::Bitmap(width, height, PixelFormat32bppARGB);
        Gdiplus::Graphics graphics(bitmap);
        graphics.Clear(Gdiplus::Color(255, 0x20, 0x40, 0xC0));
        return bitmap;
    }
    bool m_withCompanion;
};

RECT WindowRect(HWND hwnd) {
    RECT r{};
    ::GetWindowRect(hwnd, &r);
    return r;
}

skin::Box WorkArea() {
    RECT wa{};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &wa, 0);
    return {wa.left, wa.top, wa.right, wa.bottom};
}

class SkinDialogsTest : public ::testing::Test {
protected:
    void SetUp() override { g_log.clear(); }
    framework::WinApp m_app;
};

TEST_F(SkinDialogsTest, FrameTakesThePictureSizeCentredWithItsCompanionOnTop) {
    TestFrame frame(120, 80, true);
    frame.check = [&] {
        const HWND hwnd = frame.Hwnd();
        const RECT r = WindowRect(hwnd);
        EXPECT_EQ(r.right - r.left, 120);
        EXPECT_EQ(r.bottom - r.top, 80);
        // Centred by the size it had with the caption its template implies.
        RECT grown{0, 0, 120, 80};
        ::AdjustWindowRect(&grown, WS_CAPTION | WS_SYSMENU | WS_CLIPSIBLINGS | DS_SETFONT | DS_FIXEDSYS, FALSE);
        const skin::Offset at =
            skin::CentredFramePosition(WorkArea(), grown.right - grown.left, grown.bottom - grown.top);
        EXPECT_EQ(r.left, at.x);
        EXPECT_EQ(r.top, at.y);
        const LONG style = ::GetWindowLongW(hwnd, GWL_STYLE);
        EXPECT_EQ(style & WS_CAPTION, 0);
        EXPECT_NE(style & WS_POPUP, 0);
        EXPECT_NE(::GetWindowLongW(hwnd, GWL_EXSTYLE) & WS_EX_LAYERED, 0);
        EXPECT_EQ(frame.firstRenders, 1);

        CStandardDialog* page = frame.Companion();
        ASSERT_NE(page, nullptr);
        ASSERT_NE(page->Hwnd(), nullptr);
        EXPECT_TRUE(::IsWindowVisible(page->Hwnd()));
        const RECT p = WindowRect(page->Hwnd());
        EXPECT_EQ(p.left, r.left);
        EXPECT_EQ(p.top, r.top);
        EXPECT_EQ(p.right, r.right);
        EXPECT_EQ(p.bottom, r.bottom);
        EXPECT_EQ(::GetWindow(page->Hwnd(), GW_OWNER), hwnd);

        // The companion is keyed on black, exactly.
        EXPECT_NE(::GetWindowLongW(page->Hwnd(), GWL_EXSTYLE) & WS_EX_LAYERED, 0);
        COLORREF key = 1;
        BYTE alpha = 0;
        DWORD flags = 0;
        ASSERT_TRUE(::GetLayeredWindowAttributes(page->Hwnd(), &key, &alpha, &flags));
        EXPECT_EQ(key, RGB(0, 0, 0));
        EXPECT_EQ(flags & LWA_COLORKEY, static_cast<DWORD>(LWA_COLORKEY));
        const HDC dc = ::GetDC(page->Hwnd());
        const auto brush = reinterpret_cast<HBRUSH>(::SendMessageW(
            page->Hwnd(), WM_CTLCOLORDLG, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(page->Hwnd())));
        ::ReleaseDC(page->Hwnd(), dc);
        LOGBRUSH lb{};
        ASSERT_EQ(::GetObjectW(brush, sizeof lb, &lb), static_cast<int>(sizeof lb));
        EXPECT_EQ(lb.lbColor, RGB(0, 0, 0));

        ::PostMessageW(page->Hwnd(), WM_COMMAND, IDOK, 0);
    };
    // The companion's OK closes the frame: its loop ends as with Cancel.
    EXPECT_EQ(frame.DoModal(), IDCANCEL);
}

TEST_F(SkinDialogsTest, CompanionFollowsMovesButNotSizes) {
    TestFrame frame(100, 60, true);
    frame.check = [&] {
        const HWND hwnd = frame.Hwnd();
        const HWND page = frame.Companion()->Hwnd();
        ::SetWindowPos(hwnd, nullptr, 200, 150, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        RECT p = WindowRect(page);
        EXPECT_EQ(p.left, 200);
        EXPECT_EQ(p.top, 150);
        ::SetWindowPos(hwnd, nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER);
        p = WindowRect(page);
        EXPECT_EQ(p.right - p.left, 100);
        EXPECT_EQ(p.bottom - p.top, 60);
        ::PostMessageW(page, WM_COMMAND, IDCANCEL, 0);
    };
    EXPECT_EQ(frame.DoModal(), IDCANCEL);
}

TEST_F(SkinDialogsTest, DraggingIsHeldOnTheWorkArea) {
    TestFrame frame(100, 60, false);
    frame.check = [&] {
        const skin::Box wa = WorkArea();
        RECT proposed{wa.left - 30, wa.top + 100, wa.left + 70, wa.top + 160};
        ::SendMessageW(frame.Hwnd(), WM_MOVING, WMSZ_LEFT, reinterpret_cast<LPARAM>(&proposed));
        EXPECT_EQ(proposed.left, 0);
        EXPECT_EQ(proposed.right, 100);
        EXPECT_EQ(proposed.top, wa.top + 100);
        RECT below{300, wa.bottom - 10, 400, wa.bottom + 50};
        ::SendMessageW(frame.Hwnd(), WM_MOVING, WMSZ_LEFT, reinterpret_cast<LPARAM>(&below));
        EXPECT_EQ(below.bottom, wa.bottom);
        EXPECT_EQ(below.top, wa.bottom - 60);
        frame.EndDialog(IDOK);
    };
    EXPECT_EQ(frame.DoModal(), IDOK);
    EXPECT_EQ(frame.Companion(), nullptr);
}

TEST_F(SkinDialogsTest, CompanionObjectIsDeletedWithTheFrame) {
    {
        TestFrame frame(40, 30, true);
        frame.check = [&] { frame.EndDialog(IDOK); };
        frame.DoModal();
        EXPECT_TRUE(g_log.empty());
    }
    EXPECT_EQ(g_log, std::vector<std::string>{"companion deleted"});
}

TEST_F(SkinDialogsTest, HandoverTextKeepsWhat254BytesHeldOnAChineseSystem) {
    CStandardDialog page(kPageTemplate, 0, nullptr);
    EXPECT_EQ(page.GetHandoverText(), u"");
    const std::u16string longest(254, u'h');
    page.SetHandoverText(longest);
    EXPECT_EQ(page.GetHandoverText(), longest);
    page.SetHandoverText(std::u16string(400, u'x'));
    EXPECT_EQ(page.GetHandoverText(), std::u16string(254, u'x'));
    page.SetHandoverText(u"a" + std::u16string(200, u'\u533A'));
    EXPECT_EQ(page.GetHandoverText(), u"a" + std::u16string(126, u'\u533A'));
}

TEST_F(SkinDialogsTest, OkWithoutParentEndsOnlyTheDialog) {
    CStandardDialog page(kPageTemplate, 0, nullptr);
    page.CreateModelessAndShow();
    ASSERT_NE(page.Hwnd(), nullptr);
    ::SendMessageW(page.Hwnd(), WM_COMMAND, IDOK, 0);
    EXPECT_EQ(page.Hwnd(), nullptr);
}

}  // namespace
