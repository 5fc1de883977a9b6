// GameClient.exe itself with a game page set in its package: the game
// window opens at once, whatever the platform service does, asks it, and
// lays itself over the work area.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/PngWriter.h"
#include "tests/support/ZipWriter.h"
#include "tests/win/support/MessageBoxProbe.h"
#include "tests/win/support/Screenshots.h"
#include "tests/win/support/TempDir.h"
#include "tests/win/support/TestHttpServer.h"

namespace {

using namespace testing_support;

// The game window of process `pid`, or null.
HWND GameWindowOf(DWORD pid) {
    return FindGameWindow([pid](HWND, DWORD owner) { return owner == pid; }).window;
}

// The package of these tests: the game page on `base`, the service at base/api.
void WritePackage(TempDir& dir, const std::string& base) {
    const std::string settings = "[global]\r\nlinkCount=1\r\ntitle=Game\r\nfirstUrl=" + base +
                                 "/game.html?skey=5&a=1\r\nurlplatform=" + base +
                                 "/api\r\nplatform=p\r\ngkey=g\r\nsign=k\r\nlogx=3\r\nlogy=4\r\n"
                                 "picCount=1\r\n[gamePic1]\r\nwidth=4\r\nheight=4\r\n[link1]\r\ntype=4\r\n";
    dir.Write(L"config.zip", BuildZipString({{"config/cg.txt", settings},
                                             {"config/main1.png", SolidPng(20, 20, 0x000000ff)},
                                             {"config/style.png", SolidPng(16, 16, 0x804020ff)},
                                             {"config/logo.png", SolidPng(10, 8, 0x204080ff)}}));
}

// The visible game window of the process, looked for until `boundMs` have
// passed since `start`; a hang guard, not a measurement.
HWND GameWindowWithin(DWORD pid, DWORD start, DWORD boundMs) {
    for (;;) {
        const HWND window = GameWindowOf(pid);
        if (window != nullptr || ::GetTickCount() - start > boundMs) return window;
        ::Sleep(20);
    }
}

// Closes the game window with OK, which starts the program again, and ends
// the new instance.
void CloseAndEndTheRelaunch(const PROCESS_INFORMATION& process, HWND window) {
    ::PostMessageW(window, WM_COMMAND, 1526, 0);
    SeenMessageBox box;
    ASSERT_TRUE(CloseNextMessageBox(process.dwProcessId, 10000, box));
    EXPECT_EQ(box.caption, L"Game");
    HWND next = nullptr;
    DWORD nextPid = 0;
    for (int i = 0; i < 600 && next == nullptr; ++i) {
        HWND candidate = ::FindWindowW(nullptr, L"Game");
        DWORD pid = 0;
        if (candidate != nullptr) ::GetWindowThreadProcessId(candidate, &pid);
        if (candidate != nullptr && pid != process.dwProcessId && ::GetDlgItem(candidate, 170) != nullptr) {
            next = candidate;
            nextPid = pid;
        } else {
            ::Sleep(50);
        }
    }
    ASSERT_NE(next, nullptr);
    HANDLE relaunched = ::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, nextPid);
    ASSERT_NE(relaunched, nullptr);
    ::TerminateProcess(relaunched, 0);
    ::WaitForSingleObject(relaunched, 10000);
    ::CloseHandle(relaunched);
}

TEST(ClientGame, FirstUrlOpensTheGameWindowAndAsksTheService) {
    TestHttpServer server;
    CannedReply user;
    user.body = "{\"errno\":\"0\",\"data\":{\"user_name\":\"p1\"}}";
    server.Serve("/api", user);
    CannedReply serverName;
    serverName.body = "{\"servername\":\"-S5\"}";
    server.Serve("/api5", serverName);

    const std::string base = "http://127.0.0.1:" + std::to_string(server.Port());
    TempDir dir;
    WritePackage(dir, base);

    PROCESS_INFORMATION process{};
    ASSERT_TRUE(StartClient(dir.Path(), process));
    ClientWindow found{nullptr, process.dwProcessId};
    for (int i = 0; i < 600 && found.window == nullptr; ++i) {
        found.window = GameWindowOf(process.dwProcessId);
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

    // The three lookups, at once and in no particular order (the signatures
    // are the lookups' own tests' business), beside the page's own request.
    std::vector<std::string> lines;
    for (int i = 0; i < 200 && lines.size() < 3; ++i) {
        lines.clear();
        for (const auto& request : server.Requests()) {
            if (request.line.rfind("GET /api", 0) != 0) continue;
            const std::size_t sign = request.line.find("sign=");
            lines.push_back(request.line.substr(0, sign == std::string::npos ? std::string::npos : sign + 5));
        }
        if (lines.size() < 3) ::Sleep(50);
    }
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{"GET /api5 HTTP/1.1", "GET /api?platform=p&gkey=g&skey=s5&type=1&sign=",
                                               "GET /api?platform=p&gkey=g&skey=s5&type=2&sign="}));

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
    ClientWindow next;
    for (int i = 0; i < 600 && next.window == nullptr; ++i) {
        HWND candidate = ::FindWindowW(nullptr, L"Game");
        DWORD pid = 0;
        if (candidate != nullptr) ::GetWindowThreadProcessId(candidate, &pid);
        if (candidate != nullptr && pid != found.pid && ::GetDlgItem(candidate, 170) != nullptr) {
            next = ClientWindow{candidate, pid};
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

// A client process the test started, ended with the test whatever happens.
struct StartedClient {
    PROCESS_INFORMATION process{};
    ~StartedClient() {
        if (process.hProcess == nullptr) return;
        ::TerminateProcess(process.hProcess, 1);
        ::WaitForSingleObject(process.hProcess, 10000);
        ::CloseHandle(process.hThread);
        ::CloseHandle(process.hProcess);
    }
};

TEST(ClientGame, ASilentOrSlowServiceNeitherHoldsUpTheWindowNorKeepsTheProcess) {
    CannedReply slowUser;
    slowUser.delayMs = 5000;
    slowUser.body = "{\"errno\":\"0\",\"data\":{\"user_name\":\"p1\"}}";
    CannedReply slowServer = slowUser;
    slowServer.body = "{\"servername\":\"-S5\"}";
    const struct Case {
        const char* what;
        CannedReply user, server;
        bool closeWhileWaiting;
    } cases[] = {
        {"never answers", {CannedReply::Kind::Hang}, {CannedReply::Kind::Hang}, true},
        // The names themselves are read in the game window's own tests.
        {"answers after 5 s", slowUser, slowServer, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestHttpServer server;
        server.Serve("/api", c.user);
        server.Serve("/api5", c.server);
        TempDir dir;
        WritePackage(dir, "http://127.0.0.1:" + std::to_string(server.Port()));

        const DWORD start = ::GetTickCount();
        StartedClient client;
        ASSERT_TRUE(StartClient(dir.Path(), client.process));
        const HWND window = GameWindowWithin(client.process.dwProcessId, start, 3000);
        ASSERT_NE(window, nullptr) << "no game window within 3 s of the start";
        if (!c.closeWhileWaiting) continue;
        // Closed while every lookup still waits: the process ends within a
        // lookup's bound (20 s in all), not after the lookups' sum.
        CloseAndEndTheRelaunch(client.process, window);
        EXPECT_EQ(::WaitForSingleObject(client.process.hProcess, 20000), WAIT_OBJECT_0);
    }
}

TEST(ClientGame, ARefusingServiceIsToldOverTheGameWindow) {
    TestHttpServer server;
    server.Serve("/api", {CannedReply::Kind::Normal, 500, "{}"});
    server.Serve("/api5", {CannedReply::Kind::Normal, 500, "{}"});
    TempDir dir;
    WritePackage(dir, "http://127.0.0.1:" + std::to_string(server.Port()));

    const DWORD start = ::GetTickCount();
    StartedClient client;
    const PROCESS_INFORMATION& process = client.process;
    ASSERT_TRUE(StartClient(dir.Path(), client.process));
    std::vector<SeenMessageBox> boxes(2);
    ASSERT_TRUE(CloseNextMessageBox(process.dwProcessId, 10000, boxes[0]));
    ASSERT_TRUE(CloseNextMessageBox(process.dwProcessId, 10000, boxes[1]));
    const HWND window = GameWindowWithin(process.dwProcessId, start, 3000);
    ASSERT_NE(window, nullptr);
    std::vector<std::wstring> texts;
    for (const SeenMessageBox& box : boxes) {
        texts.push_back(box.text);
        EXPECT_EQ(box.caption, L"Game");
        EXPECT_EQ(box.owner, window) << "over the game window";
        EXPECT_TRUE(box.ownerVisible) << "the window first, then the box";
    }
    std::sort(texts.begin(), texts.end());
    std::vector<std::wstring> expected{L"访问用户名url失败", L"访问当前服务器名失败"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(texts, expected);
    SeenMessageBox more;
    EXPECT_FALSE(CloseNextMessageBox(process.dwProcessId, 1000, more)) << "once per lookup";
}

// A sound button and a screenshot button of plain colours, the game page on
// an address where nothing answers.
constexpr std::uint32_t kSoundOn = 0x20a040ff, kSoundOff = 0xc02020ff;
constexpr COLORREF Rgb(std::uint32_t rgba) { return RGB(rgba >> 24, (rgba >> 16) & 0xff, (rgba >> 8) & 0xff); }

void WriteMediaPackage(TempDir& dir) {
    std::vector<std::uint8_t> style(48 * 40 * 4, 0xff);
    auto fill = [&](int x0, std::uint32_t rgba) {
        for (int y = 0; y < 40; ++y) {
            for (int x = x0; x < x0 + 16; ++x) {
                for (int c = 0; c < 4; ++c) style[(y * 48 + x) * 4 + c] = std::uint8_t(rgba >> (24 - 8 * c));
            }
        }
    };
    fill(0, kSoundOn);
    fill(16, kSoundOff);
    fill(32, 0x2040c0ff);
    std::string settings = "[global]\r\nlinkCount=1\r\ntitle=Game\r\nfirstUrl=http://127.0.0.1:1/game.html\r\n"
                           "picCount=3\r\ngameButtonCount=2\r\n[link1]\r\ntype=4\r\n";
    for (int i = 0; i < 3; ++i) {
        settings += "[gamePic" + std::to_string(i + 1) + "]\r\nx=" + std::to_string(16 * i) +
                    "\r\nwidth=16\r\nheight=12\r\ninterval=2\r\n";
    }
    settings += "[gamebutton1]\r\ntype=19\r\nimage=1\r\nmuteImage=2\r\nx=-40\r\ny=4\r\n"
                "[gamebutton2]\r\ntype=20\r\nimage=3\r\nx=-70\r\ny=4\r\n";
    dir.Write(L"config.zip", BuildZipString({{"config/cg.txt", settings},
                                             {"config/main1.png", SolidPng(20, 20, 0x000000ff)},
                                             {"config/style.png", EncodePng(48, 40, style)},
                                             {"config/logo.png", SolidPng(10, 8, 0x204080ff)}}));
}

COLORREF CentrePixel(HWND window) {
    RECT r{};
    ::GetWindowRect(window, &r);
    HDC dc = ::GetDC(nullptr);
    const COLORREF c = ::GetPixel(dc, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    ::ReleaseDC(nullptr, dc);
    return c;
}

// Whether the window's centre shows `colour` within `boundMs`; a hang guard.
bool ShowsWithin(HWND window, COLORREF colour, DWORD boundMs) {
    const DWORD start = ::GetTickCount();
    while (CentrePixel(window) != colour) {
        if (::GetTickCount() - start > boundMs) return false;
        ::Sleep(50);
    }
    return true;
}

// The program as shipped: the player's sound choice survives the confirmed
// close's new start, handed over without an argument, and a screenshot is
// a PNG of what the screen shows over the page area.
TEST(ClientGame, TheSoundChoiceOutlivesTheRelaunchAndScreenshotsAreWhatTheScreenShows) {
    TempDir dir;
    WriteMediaPackage(dir);
    TempDir pictures;
    PicturesFolderScope redirect(pictures.Path());
    const DWORD start = ::GetTickCount();
    StartedClient client;
    ASSERT_TRUE(StartClient(dir.Path(), client.process));
    const HWND window = GameWindowWithin(client.process.dwProcessId, start, 30000);
    ASSERT_NE(window, nullptr);
    const HWND sound = ::GetDlgItem(window, 199);
    ASSERT_NE(sound, nullptr);
    EXPECT_TRUE(ShowsWithin(sound, Rgb(kSoundOn), 10000));
    ::PostMessageW(window, WM_COMMAND, MAKEWPARAM(199, BN_CLICKED), reinterpret_cast<LPARAM>(sound));
    EXPECT_TRUE(ShowsWithin(sound, Rgb(kSoundOff), 10000)) << "muteImage while the sound is off";

    ::PostMessageW(window, WM_COMMAND, MAKEWPARAM(200, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(window, 200)));
    const std::wstring folder = pictures.Path() + L"\\Game";
    for (int i = 0; i < 200 && FilesIn(folder).empty(); ++i) ::Sleep(50);
    const std::vector<std::wstring> files = FilesIn(folder);
    ASSERT_EQ(files.size(), 1u);
    RECT area{};
    ::GetWindowRect(::GetDlgItem(window, 170), &area);
    const Pixels saved = ReadPicture(folder + L"\\" + files[0]);
    const Pixels screen = ReadScreen(area);
    ASSERT_EQ(saved.Width(), area.right - area.left);
    ASSERT_EQ(saved.Height(), area.bottom - area.top);
    int differ = 0;
    for (int y = 0; y < saved.Height(); ++y) {
        for (int x = 0; x < saved.Width(); ++x) differ += saved.At(x, y) != screen.At(x, y) ? 1 : 0;
    }
    EXPECT_EQ(differ, 0);

    // Closed with OK: the new instance starts with the sound off.
    ::PostMessageW(window, WM_COMMAND, 1526, 0);
    SeenMessageBox box;
    ASSERT_TRUE(CloseNextMessageBox(client.process.dwProcessId, 10000, box));
    HWND next = nullptr;
    DWORD nextPid = 0;
    for (int i = 0; i < 600 && next == nullptr; ++i) {
        HWND candidate = ::FindWindowW(nullptr, L"Game");
        DWORD pid = 0;
        if (candidate != nullptr) ::GetWindowThreadProcessId(candidate, &pid);
        if (candidate != nullptr && pid != client.process.dwProcessId && ::IsWindowVisible(candidate) &&
            ::GetDlgItem(candidate, 199) != nullptr) {
            next = candidate;
            nextPid = pid;
        } else {
            ::Sleep(50);
        }
    }
    ASSERT_NE(next, nullptr);
    StartedClient relaunched;
    relaunched.process.hProcess = ::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, nextPid);
    ASSERT_NE(relaunched.process.hProcess, nullptr);
    EXPECT_TRUE(ShowsWithin(::GetDlgItem(next, 199), Rgb(kSoundOff), 10000)) << "the choice was handed over";
}

}  // namespace
