// The controls layer under the picture buttons: captions given in the system
// code page, and the static picture control.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "framework/Controls.h"
#include "framework/Text.h"
#include "framework/WinApp.h"
#include "tests/win/support/Bitmaps.h"

namespace {

class Parent : public framework::Window {};

class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_parent.CreateEx(0, framework::PlainWindowClass(), L"parent", WS_POPUP | WS_VISIBLE,
                                      RECT{100, 100, 300, 200}, nullptr, 0));
    }
    framework::WinApp m_app;
    Parent m_parent;
};

TEST_F(ControlsTest, CaptionsAreTakenAsTheyAreWhateverTheSystemCodePage) {
    framework::CButton button;
    ASSERT_TRUE(button.Create(L"服务器", WS_CHILD | WS_VISIBLE, RECT{0, 0, 60, 20}, m_parent.Hwnd(), 7));
    wchar_t text[16] = {};
    ::GetWindowTextW(button.Hwnd(), text, 16);
    EXPECT_STREQ(text, L"服务器");
    EXPECT_EQ(::GetDlgCtrlID(button.Hwnd()), 7);
    EXPECT_EQ(framework::Window::FromHandle(button.Hwnd()), &button);
}

TEST_F(ControlsTest, StaticShowsTheBitmapItIsGiven) {
    framework::CStatic logo;
    ASSERT_TRUE(logo.Create(L"", 0x5000000E, RECT{10, 10, 40, 30}, m_parent.Hwnd(), 300));
    EXPECT_EQ(::GetWindowLongW(logo.Hwnd(), GWL_STYLE) & SS_TYPEMASK, SS_BITMAP);
    framework::UniqueBitmap picture = testing_support::MakeSolidDib32(30, 20, RGB(10, 200, 30));
    EXPECT_EQ(logo.SetBitmap(picture.Get()), nullptr);
    EXPECT_NE(logo.SendMessage(STM_GETIMAGE, IMAGE_BITMAP), 0);
    // What it paints is the picture.
    framework::UniqueBitmap target = testing_support::MakeSolidDib32(30, 20, RGB(0, 0, 0));
    {
        framework::UniqueMemoryDc dc(::CreateCompatibleDC(nullptr));
        framework::SelectScope select(dc.Get(), target.Get());
        logo.SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc.Get()), PRF_CLIENT);
    }
    EXPECT_EQ(testing_support::ReadBitmap(target.Get()).At(15, 10), RGB(10, 200, 30));
    logo.DestroyWindow();
}

}  // namespace
