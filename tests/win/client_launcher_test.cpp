// GameClient.exe without a game page in its package: the launcher frame of
// the picture's size with the page dialog over it, and its close button.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "tests/support/PngWriter.h"
#include "tests/support/ZipWriter.h"
#include "tests/win/support/MessageBoxProbe.h"
#include "tests/win/support/TempDir.h"

namespace {

using namespace testing_support;

struct Windows {
    DWORD pid;
    HWND frame = nullptr;
    HWND page = nullptr;
};

BOOL CALLBACK FindLauncher(HWND hwnd, LPARAM param) {
    auto* found = reinterpret_cast<Windows*>(param);
    DWORD pid = 0;
    ::GetWindowThreadProcessId(hwnd, &pid);
    if (pid != found->pid || !::IsWindowVisible(hwnd)) return TRUE;
    if (::GetDlgItem(hwnd, 203) != nullptr) {
        found->page = hwnd;
        found->frame = ::GetWindow(hwnd, GW_OWNER);
    }
    return TRUE;
}

TEST(ClientLauncher, ShowsThePictureWithItsPageAndAsksBeforeClosing) {
    const std::string settings =
        "[global]\r\nlinkCount=2\r\ntitle=Launch\r\ncloseMsg=Leave?\r\ngameheader=/game/\r\n"
        "[link1]\r\nx=30\r\ny=20\r\ntype=3\r\n[link2]\r\nurl=about:blank\r\nx=10\r\ny=50\r\nwidth=200\r\n"
        "height=100\r\ntype=4\r\n";
    TempDir dir;
    dir.Write(L"config.zip", BuildZipString({{"config/cg.txt", settings},
                                             {"config/main1.png", SolidPng(320, 180, 0x603020ff)},
                                             {"config/1_n.png", SolidPng(24, 16, 0xc0c0c0ff)},
                                             {"config/1_d.png", SolidPng(24, 16, 0x808080ff)},
                                             {"config/1_o.png", SolidPng(24, 16, 0xe0e0e0ff)}}));
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(StartClient(dir.Path(), process));
    Windows found{process.dwProcessId};
    for (int i = 0; i < 600 && found.frame == nullptr; ++i) {
        ::EnumWindows(FindLauncher, reinterpret_cast<LPARAM>(&found));
        if (found.frame == nullptr) ::Sleep(50);
    }
    ASSERT_NE(found.frame, nullptr);
    ::Sleep(300);

    // The frame is the active window, with the page dialog shown over it;
    // neither stays on top of other programs' windows.
    EXPECT_EQ(::GetForegroundWindow(), found.frame);
    EXPECT_TRUE(::IsWindowVisible(found.page));
    EXPECT_EQ(::GetWindowLongW(found.frame, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
    EXPECT_EQ(::GetWindowLongW(found.page, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
    EXPECT_EQ(::GetWindow(found.frame, GW_HWNDPREV), found.page);

    RECT frame{}, page{};
    ::GetWindowRect(found.frame, &frame);
    ::GetWindowRect(found.page, &page);
    EXPECT_EQ(frame.right - frame.left, 320);
    EXPECT_EQ(frame.bottom - frame.top, 180);
    EXPECT_NE(::GetWindowLongW(found.frame, GWL_EXSTYLE) & WS_EX_LAYERED, 0);
    EXPECT_EQ(page.left, frame.left);
    EXPECT_EQ(page.top, frame.top);
    EXPECT_EQ(page.right, frame.right);
    COLORREF key = 1;
    DWORD flags = 0;
    ASSERT_TRUE(::GetLayeredWindowAttributes(found.page, &key, nullptr, &flags));
    EXPECT_EQ(key, RGB(0, 0, 0));
    RECT close{};
    ::GetWindowRect(::GetDlgItem(found.page, 203), &close);
    EXPECT_EQ(close.left - page.left, 30);
    EXPECT_EQ(close.top - page.top, 20);
    EXPECT_EQ(close.right - close.left, 24);
    ASSERT_NE(::GetDlgItem(found.page, 150), nullptr);

    // Cancel keeps the launcher; OK ends the program without a game window.
    const WPARAM clicked = MAKEWPARAM(203, BN_CLICKED);
    const auto button = reinterpret_cast<LPARAM>(::GetDlgItem(found.page, 203));
    ::PostMessageW(found.page, WM_COMMAND, clicked, button);
    SeenMessageBox box;
    ASSERT_TRUE(CloseNextMessageBox(process.dwProcessId, 10000, box, IDCANCEL));
    EXPECT_EQ(box.caption, L"GameClient");
    EXPECT_EQ(box.text, L"Leave?");
    EXPECT_EQ(::WaitForSingleObject(process.hProcess, 500), static_cast<DWORD>(WAIT_TIMEOUT));
    ::PostMessageW(found.page, WM_COMMAND, clicked, button);
    ASSERT_TRUE(CloseNextMessageBox(process.dwProcessId, 10000, box, IDOK));
    EXPECT_EQ(::WaitForSingleObject(process.hProcess, 10000), WAIT_OBJECT_0);
    DWORD exitCode = 1;
    ::GetExitCodeProcess(process.hProcess, &exitCode);
    EXPECT_EQ(exitCode, 0u);
    if (::WaitForSingleObject(process.hProcess, 0) != WAIT_OBJECT_0) ::TerminateProcess(process.hProcess, 1);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
}

}  // namespace
