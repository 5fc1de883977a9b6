// GameClient.exe itself with a game page set in its package: the game
// window opens at once, asks the platform service in order, and lays itself
// over the work area.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "tests/support/PngWriter.h"
#include "tests/support/ZipWriter.h"
#include "tests/win/support/MessageBoxProbe.h"
#include "tests/win/support/TempDir.h"
#include "tests/win/support/TestHttpServer.h"

namespace {

using namespace testing_support;

struct Found {
    DWORD pid;
    HWND window;
};

BOOL CALLBACK FindGameWindow(HWND hwnd, LPARAM param) {
    auto* found = reinterpret_cast<Found*>(param);
    DWORD pid = 0;
    ::GetWindowThreadProcessId(hwnd, &pid);
    if (pid == found->pid && ::IsWindowVisible(hwnd) && ::GetDlgItem(hwnd, 170) != nullptr) {
        found->window = hwnd;
        return FALSE;
    }
    return TRUE;
}

TEST(ClientGame, FirstUrlOpensTheGameWindowAfterTheLookups) {
    TestHttpServer server;
    CannedReply user;
    user.body = "{\"errno\":\"0\",\"data\":{\"user_name\":\"p1\"}}";
    server.Serve("/api", user);
    CannedReply serverName;
    serverName.body = "{\"servername\":\"-S5\"}";
    server.Serve("/api5", serverName);

    const std::string base = "http://127.0.0.1:" + std::to_string(server.Port());
    const std::string settings = "[global]\r\nlinkCount=1\r\ntitle=Game\r\nfirstUrl=" + base +
                                 "/game.html?skey=5&a=1\r\nurlplatform=" + base +
                                 "/api\r\nplatform=p\r\ngkey=g\r\nsign=k\r\nlogx=3\r\nlogy=4\r\n"
                                 "picCount=1\r\n[gamePic1]\r\nwidth=4\r\nheight=4\r\n[link1]\r\ntype=4\r\n";
    TempDir dir;
    dir.Write(L"config.zip", BuildZipString({{"config/cg.txt", settings},
                                             {"config/main1.png", SolidPng(20, 20, 0x000000ff)},
                                             {"config/style.png", SolidPng(16, 16, 0x804020ff)},
                                             {"config/logo.png", SolidPng(10, 8, 0x204080ff)}}));

    PROCESS_INFORMATION process{};
    ASSERT_TRUE(StartClient(dir.Path(), process));
    Found found{process.dwProcessId, nullptr};
    for (int i = 0; i < 600 && found.window == nullptr; ++i) {
        ::EnumWindows(FindGameWindow, reinterpret_cast<LPARAM>(&found));
        if (found.window == nullptr) ::Sleep(50);
    }
    ASSERT_NE(found.window, nullptr);
    ::Sleep(300);

    wchar_t title[64] = L"";
    ::InternalGetWindowText(found.window, title, 64);
    EXPECT_STREQ(title, L"Game");
    RECT wa{}, r{};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &wa, 0);
    ::GetWindowRect(found.window, &r);
    EXPECT_EQ(r.left, wa.left);
    EXPECT_EQ(r.top, wa.top);
    EXPECT_EQ(r.right, wa.right);
    EXPECT_EQ(r.bottom, wa.bottom);
    RECT logo{};
    ::GetWindowRect(::GetDlgItem(found.window, 300), &logo);
    EXPECT_EQ(logo.left - r.left, 3);
    EXPECT_EQ(logo.top - r.top, 4);
    EXPECT_EQ(logo.right - logo.left, 10);

    const auto requests = server.Requests();
    ASSERT_GE(requests.size(), 2u);
    EXPECT_EQ(requests[0].line.rfind("GET /api?platform=p&gkey=g&skey=s5&type=1&sign=", 0), 0u) << requests[0].line;
    EXPECT_EQ(requests[1].line, "GET /api5 HTTP/1.1");

    // Closing with OK starts the program again and ends this instance.
    ::PostMessageW(found.window, WM_COMMAND, 1526, 0);
    SeenMessageBox box;
    ASSERT_TRUE(CloseNextMessageBox(process.dwProcessId, 10000, box));
    EXPECT_EQ(box.caption, L"Game");
    EXPECT_EQ(::WaitForSingleObject(process.hProcess, 10000), WAIT_OBJECT_0);
    DWORD exitCode = 1;
    ::GetExitCodeProcess(process.hProcess, &exitCode);
    EXPECT_EQ(exitCode, 0u);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);

    // The new instance: found by its window, then ended by the test.
    Found next{0, nullptr};
    for (int i = 0; i < 600 && next.window == nullptr; ++i) {
        HWND candidate = ::FindWindowW(nullptr, L"Game");
        DWORD pid = 0;
        if (candidate != nullptr) ::GetWindowThreadProcessId(candidate, &pid);
        if (candidate != nullptr && pid != found.pid && ::GetDlgItem(candidate, 170) != nullptr) {
            next = Found{pid, candidate};
        } else {
            ::Sleep(50);
        }
    }
    ASSERT_NE(next.window, nullptr);
    HANDLE relaunched = ::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, next.pid);
    ASSERT_NE(relaunched, nullptr);
    ::TerminateProcess(relaunched, 0);
    ::WaitForSingleObject(relaunched, 10000);
    ::CloseHandle(relaunched);
}

}  // namespace
