// GameClient.exe with a package that updates: the game window never waits
// for the update server, and a good release comes in while it runs.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "tests/support/PngWriter.h"
#include "tests/support/ZipWriter.h"
#include "tests/win/support/MessageBoxProbe.h"
#include "tests/win/support/TempDir.h"
#include "tests/win/support/TestHttpServer.h"
#include "tests/win/support/UpdateRelease.h"

namespace {

using namespace testing_support;

// A package of version `version` titled `title`, its game page on `base`
// (where nothing but the update server answers; no platform service, so
// no lookup has anything to tell) and its releases at
// base/game/version.json, signed by `publisher`.
std::string Package(const std::string& base, const std::string& title, const std::string& version,
                    const TestPublisher& publisher) {
    const std::string settings = "[global]\r\nlinkCount=1\r\ntitle=" + title + "\r\nfirstUrl=" + base +
                                 "/game.html\r\nversion=" + version + "\r\nversionUrl=" + base +
                                 "/game/version.json\r\n" + publisher.UpdateKeyLine() +
                                 "\r\npicCount=1\r\n[gamePic1]\r\nwidth=4\r\n"
                                 "height=4\r\n[link1]\r\ntype=4\r\n";
    return BuildZipString({{"config/cg.txt", settings},
                           {"config/main1.png", SolidPng(20, 20, 0x000000ff)},
                           {"config/style.png", SolidPng(16, 16, 0x804020ff)},
                           {"config/logo.png", SolidPng(10, 8, 0x204080ff)}});
}

// The program and its package in a folder of their own: the staging area
// is beside the program.
std::wstring Install(const TempDir& dir, const std::string& package) {
    const std::wstring program = dir.File(L"GameClient.exe");
    EXPECT_TRUE(::CopyFileW(ClientProgram().c_str(), program.c_str(), FALSE));
    dir.Write(L"config.zip", package);
    return program;
}

// A hang guard, not a measurement.
HWND GameWindowWithin(DWORD pid, DWORD start, DWORD boundMs) {
    for (;;) {
        const HWND window = FindGameWindow([pid](HWND, DWORD owner) { return owner == pid; }).window;
        if (window != nullptr || ::GetTickCount() - start > boundMs) return window;
        ::Sleep(20);
    }
}

std::wstring TitleOf(HWND window) {
    wchar_t title[64] = L"";
    ::InternalGetWindowText(window, title, 64);
    return title;
}

bool Asked(const TestHttpServer& server, const std::string& path) {
    for (const ReceivedRequest& request : server.Requests()) {
        if (request.line.rfind("GET " + path + " ", 0) == 0) return true;
    }
    return false;
}

// A client process the test started, ended with the test whatever happens.
struct StartedClient {
    PROCESS_INFORMATION process{};
    ~StartedClient() { End(); }
    void End() {
        if (process.hProcess == nullptr) return;
        ::TerminateProcess(process.hProcess, 1);
        ::WaitForSingleObject(process.hProcess, 10000);
        ::CloseHandle(process.hThread);
        ::CloseHandle(process.hProcess);
        process = PROCESS_INFORMATION{};
    }
};

// Ends the instance a confirmed close started again.
void EndTheRelaunch(DWORD firstPid, const wchar_t* title) {
    for (int i = 0; i < 600; ++i) {
        const HWND candidate = ::FindWindowW(nullptr, title);
        DWORD pid = 0;
        if (candidate != nullptr) ::GetWindowThreadProcessId(candidate, &pid);
        if (candidate != nullptr && pid != firstPid && ::GetDlgItem(candidate, 170) != nullptr) {
            const HANDLE relaunched = ::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid);
            ASSERT_NE(relaunched, nullptr);
            ::TerminateProcess(relaunched, 0);
            ::WaitForSingleObject(relaunched, 10000);
            ::CloseHandle(relaunched);
            return;
        }
        ::Sleep(50);
    }
    ADD_FAILURE() << "the close started no new instance";
}

// An update server that takes the connection and never answers holds up
// neither the window nor a closing client.
TEST(ClientDownload, ASilentUpdateServerNeitherHoldsUpTheWindowNorTheClose) {
    TestHttpServer server;
    server.Serve("/game/version.json", {CannedReply::Kind::Hang});
    const std::string base = "http://127.0.0.1:" + std::to_string(server.Port());
    TestPublisher publisher;
    TempDir dir;
    const std::wstring program = Install(dir, Package(base, "Game", "1.2", publisher));

    const DWORD start = ::GetTickCount();
    StartedClient client;
    ASSERT_TRUE(StartClient(dir.Path(), client.process, L"", program));
    const HWND window = GameWindowWithin(client.process.dwProcessId, start, 3000);
    ASSERT_NE(window, nullptr) << "no game window within 3 s of the start";
    for (int i = 0; i < 100 && !Asked(server, "/game/version.json"); ++i) ::Sleep(50);
    EXPECT_TRUE(Asked(server, "/game/version.json")) << "the check runs while the window is up";

    ::PostMessageW(window, WM_COMMAND, 1526, 0);
    SeenMessageBox box;
    ASSERT_TRUE(CloseNextMessageBox(client.process.dwProcessId, 10000, box));
    const DWORD closed = ::GetTickCount();
    EXPECT_EQ(box.caption, L"Game");
    // The check still waits for its answer (10 s a step): the process does not.
    EXPECT_EQ(::WaitForSingleObject(client.process.hProcess, 8000), WAIT_OBJECT_0);
    EXPECT_LT(::GetTickCount() - closed, 8000u);
    EndTheRelaunch(client.process.dwProcessId, L"Game");
    EXPECT_EQ(FileBytes(program), FileBytes(ClientProgram()));
    EXPECT_EQ(::GetFileAttributesW(dir.File(L"update").c_str()), INVALID_FILE_ATTRIBUTES);
}

// A good release comes in while the game window runs, nothing the running
// client uses is touched, and the next start shows the new release.
TEST(ClientDownload, AGoodReleaseIsDownloadedWhileTheGameWindowRuns) {
    TestHttpServer server;
    const std::string base = "http://127.0.0.1:" + std::to_string(server.Port());
    TestPublisher publisher;
    TempDir dir;
    const std::string oldPackage = Package(base, "Game", "1.2", publisher);
    const std::wstring program = Install(dir, oldPackage);
    const std::string newPackage = Package(base, "Game 1.3", "1.3", publisher);
    const std::string document = publisher.Publish(server, "1.3", 1, FileBytes(program), newPackage);

    const DWORD start = ::GetTickCount();
    StartedClient client;
    ASSERT_TRUE(StartClient(dir.Path(), client.process, L"", program));
    const HWND window = GameWindowWithin(client.process.dwProcessId, start, 10000);
    ASSERT_NE(window, nullptr);
    const std::wstring staged = dir.File(L"update\\release.json");
    for (int i = 0; i < 600 && FileBytes(staged) != document; ++i) ::Sleep(50);
    EXPECT_EQ(FileBytes(staged), document);
    EXPECT_EQ(FileBytes(dir.File(L"update\\package.zip")), newPackage);
    EXPECT_EQ(FileBytes(dir.File(L"update\\program.exe")), FileBytes(ClientProgram()));
    EXPECT_TRUE(::IsWindowVisible(window)) << "the game goes on";
    EXPECT_EQ(TitleOf(window), L"Game");
    EXPECT_EQ(FileBytes(dir.File(L"config.zip")), oldPackage);
    client.End();

    // The next start shows the new release, from the start the player made.
    StartedClient next;
    ASSERT_TRUE(StartClient(dir.Path(), next.process, L"", program));
    HWND shown = nullptr;
    for (int i = 0; i < 1200 && shown == nullptr; ++i) {
        shown = ::FindWindowW(nullptr, L"Game 1.3");
        if (shown == nullptr) ::Sleep(50);
    }
    ASSERT_NE(shown, nullptr) << "the new release's window";
    EXPECT_EQ(::FindWindowW(nullptr, L"Game"), nullptr) << "not the old one first";
    EXPECT_EQ(FileBytes(dir.File(L"config.zip")), newPackage);
    DWORD pid = 0;
    ::GetWindowThreadProcessId(shown, &pid);
    const HANDLE shownProcess = ::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid);
    ASSERT_NE(shownProcess, nullptr);
    ::TerminateProcess(shownProcess, 0);
    ::WaitForSingleObject(shownProcess, 10000);
    ::CloseHandle(shownProcess);
}

}  // namespace
