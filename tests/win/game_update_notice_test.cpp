// The game window's title band while a release downloads and once it has.
#include <gtest/gtest.h>
#include <windows.h>

#include <set>
#include <string>

#include "framework/WinApp.h"
#include "game/GameDialog.h"
#include "tests/support/PngWriter.h"
#include "tests/support/ZipWriter.h"
#include "tests/win/support/FakeWebBrowser.h"
#include "tests/win/support/GameWindowHarness.h"
#include "tests/win/support/TempDir.h"
#include "tests/win/support/TestHttpServer.h"
#include "tests/win/support/UpdateRelease.h"
#include "update/BackgroundUpdate.h"

namespace {

using namespace testing_support;

TEST(GameUpdateNotice, TheTitleBandShowsTheProgressAndThatTheReleaseStartsNextTime) {
    fakeie::FakeWebBrowserRegistration fake;
    ASSERT_TRUE(fake.Registered());
    TempDir dir;
    CurrentDirectoryScope cwd(dir.Path());
    dir.Write(L"config.zip", BuildZipString({{"config/cg.txt", "[global]\r\nlinkCount=1\r\ntitle=Game\r\n"
                                                               "picCount=1\r\n[gamePic1]\r\nwidth=4\r\nheight=4\r\n"
                                                               "[link1]\r\ntype=4\r\n"},
                                             {"config/style.png", SolidPng(16, 16, 0x804020ff)},
                                             {"config/logo.png", SolidPng(8, 8, 0x102030ff)}}));
    config::ConfigStore store;
    ASSERT_TRUE(store.OpenPackage());
    ASSERT_TRUE(store.LoadDocument("config/cg.txt"));
    ASSERT_TRUE(store.ParseSettings());

    // A release of two files large enough to be seen on its way.
    TestHttpServer server;
    TestPublisher publisher;
    TempDir installation;
    installation.Write(L"GameClient.exe", "old program");
    publisher.Publish(server, "1.3", 1, SomeBytes(3 << 20, 1), std::nullopt);
    update::CheckSetup setup;
    setup.source.versionUrl = server.Url("/game/version.json");
    setup.source.key = publisher.PublicKey();
    setup.version = "1.2";
    setup.programPath = installation.File(L"GameClient.exe");
    setup.packagePath = installation.File(L"config.zip");
    setup.folder = installation.Path();
    update::BackgroundUpdate background;

    std::set<std::wstring> seen;
    framework::WinApp app;
    const bool ran = RunGameWindow(
        app, store, u"http://127.0.0.1:1/game.html",
        [&](TestGameWindow& w) {
            ASSERT_TRUE(background.Start(setup));
            const std::wstring done = L"新版本 1.3 已下载，下次启动时生效";
            PumpUntil([&] {
                if (!w.Frame().Notice().empty()) seen.insert(w.Frame().Notice());
                return w.Frame().Notice() == done;
            });
            EXPECT_EQ(w.Frame().Notice(), done);
            ASSERT_TRUE(background.Result().has_value());
            EXPECT_EQ(static_cast<int>(background.Result()->outcome), static_cast<int>(update::CheckOutcome::Staged));
        },
        [&](TestGameWindow& w, UINT message) {
            if (message == WM_INITDIALOG) w.FollowUpdate(&background);
        });
    EXPECT_TRUE(ran);
    bool progress = false;
    for (const std::wstring& notice : seen) progress = progress || notice.rfind(L"正在下载新版本 1.3：", 0) == 0;
    EXPECT_TRUE(progress) << "the download's progress showed in the band";
    background.Stop(10000);
}

}  // namespace
