// The update check against a server of the test's own: a good release is
// staged whole, and every refusal leaves the installation's folder byte for
// byte as it was.
#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <optional>
#include <string>

#include "framework/Crypto.h"
#include "tests/win/support/TempDir.h"
#include "tests/win/support/TestHttpServer.h"
#include "tests/win/support/UpdateRelease.h"
#include "update/UpdateCheck.h"
#include "update/UpdateState.h"

namespace {

using testing_support::CannedReply;
using testing_support::FolderSnapshot;
using testing_support::TempDir;
using testing_support::TestHttpServer;
using testing_support::TestPublisher;
using update::CheckOutcome;
using update::ReleaseVerdict;

// An installation of version 1.2 in `dir` whose releases come from `server`.
update::CheckSetup SetupFor(const TempDir& dir, const TestHttpServer& server, const TestPublisher& publisher) {
    dir.Write(L"GameClient.exe", "old program");
    dir.Write(L"config.zip", "old package");
    update::CheckSetup setup;
    setup.source.versionUrl = server.Url("/game/version.json");
    setup.source.key = publisher.PublicKey();
    setup.version = "1.2";
    setup.programPath = dir.File(L"GameClient.exe");
    setup.packagePath = dir.File(L"config.zip");
    setup.folder = dir.Path();
    return setup;
}

std::string AcceptedUpTo(std::uint64_t sequence) {
    update::UpdateState state;
    state.highestSequence = sequence;
    return update::WriteUpdateState(state);
}

update::CheckResult Check(const update::CheckSetup& setup) {
    framework::HttpAbort abort;
    return update::CheckForUpdate(setup, abort, nullptr);
}

TEST(UpdateCheck, AGoodReleaseIsStagedWholeWithReleaseJsonLast) {
    TestHttpServer server;
    TestPublisher publisher;
    TempDir dir;
    const update::CheckSetup setup = SetupFor(dir, server, publisher);
    const std::string program = testing_support::SomeBytes(300000, 1);
    const std::string package = testing_support::SomeBytes(20000, 2);
    const std::string document = publisher.Publish(server, "1.3", 4, program, package);

    std::uint64_t lastReceived = 0, lastTotal = 0;
    framework::HttpAbort abort;
    const update::CheckResult result =
        update::CheckForUpdate(setup, abort, [&](const std::string& version, std::uint64_t received, std::uint64_t total) {
            EXPECT_EQ(version, "1.3");
            EXPECT_GE(received, lastReceived);
            lastReceived = received;
            lastTotal = total;
        });
    ASSERT_EQ(result.outcome, CheckOutcome::Staged);
    EXPECT_EQ(result.version, "1.3");
    EXPECT_EQ(lastReceived, program.size() + package.size());
    EXPECT_EQ(lastTotal, program.size() + package.size());

    const FolderSnapshot after(dir.Path());
    EXPECT_EQ(after.Files(), (std::map<std::wstring, std::string>{{L"GameClient.exe", "old program"},
                                                                  {L"config.zip", "old package"},
                                                                  {L"update\\", "<folder>"},
                                                                  {L"update\\program.exe", program},
                                                                  {L"update\\package.zip", package},
                                                                  {L"update\\release.json", document},
                                                                  {L"update\\state.json", AcceptedUpTo(4)}}));
    // The same release again is already there: nothing is downloaded twice.
    const std::size_t asked = server.Requests().size();
    EXPECT_EQ(Check(setup).outcome, CheckOutcome::AlreadyStaged);
    EXPECT_EQ(server.Requests().size(), asked + 1);
}

// The program comes from exeUrl when the package sets one, still as signed.
TEST(UpdateCheck, TheProgramComesFromExeUrlWhenSet) {
    TestHttpServer server;
    TestPublisher publisher;
    TempDir dir;
    update::CheckSetup setup = SetupFor(dir, server, publisher);
    const std::string program = testing_support::SomeBytes(5000, 3);
    publisher.Publish(server, "1.3", 1, program, std::nullopt);
    server.Serve("/mirror/client.exe", {CannedReply::Kind::Normal, 200, program});
    server.Serve("/game/GameClient-1.3.exe", {CannedReply::Kind::Normal, 404, ""});
    setup.source.exeUrl = server.Url("/mirror/client.exe");
    ASSERT_EQ(Check(setup).outcome, CheckOutcome::Staged);
    EXPECT_EQ(FolderSnapshot(dir.Path()).Files().at(L"update\\program.exe"), program);
    EXPECT_EQ(FolderSnapshot(dir.Path()).Files().count(L"update\\package.zip"), 0u);
}

// Each way a release can be bad, or not be had, leaves the folder as it was.
TEST(UpdateCheck, EveryRefusalLeavesTheInstallationAsItWas) {
    enum class Fault {
        BadSignature, OtherKey, ChangedByte, Truncated, Longer, Lower, Equal, DeadServer, HugeDocument,
        RedirectLoop, NotADocument, MissingFile
    };
    struct Case {
        const char* name;
        Fault fault;
        CheckOutcome outcome;
    } cases[] = {
        {"bad signature", Fault::BadSignature, CheckOutcome::BadSignature},
        {"other key", Fault::OtherKey, CheckOutcome::BadSignature},
        {"one changed byte in the program", Fault::ChangedByte, CheckOutcome::DownloadFailed},
        {"truncated download", Fault::Truncated, CheckOutcome::DownloadFailed},
        {"longer body than signed", Fault::Longer, CheckOutcome::DownloadFailed},
        {"lower version", Fault::Lower, CheckOutcome::Refused},
        {"equal version", Fault::Equal, CheckOutcome::Refused},
        {"dead server", Fault::DeadServer, CheckOutcome::Unreachable},
        {"100 MB document", Fault::HugeDocument, CheckOutcome::Unreachable},
        {"redirect loop", Fault::RedirectLoop, CheckOutcome::Unreachable},
        {"not a version document", Fault::NotADocument, CheckOutcome::Unreadable},
        {"file not found", Fault::MissingFile, CheckOutcome::DownloadFailed},
    };
    const std::string program = testing_support::SomeBytes(40000, 4);
    const std::string package = testing_support::SomeBytes(3000, 5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<TestHttpServer> server(std::in_place);
        TestPublisher publisher;
        TempDir dir;
        update::CheckSetup setup = SetupFor(dir, *server, publisher);
        const std::string version = c.fault == Fault::Lower ? "1.1.9" : c.fault == Fault::Equal ? "1.2.0" : "1.3";
        publisher.Publish(*server, version, 3, program, package);
        const FolderSnapshot before(dir.Path());

        switch (c.fault) {
            case Fault::BadSignature: publisher.ServeTampered(*server); break;
            case Fault::OtherKey: setup.source.key = TestPublisher().PublicKey(); break;
            case Fault::ChangedByte: {
                std::string changed = program;
                changed[program.size() / 2] ^= 0x01;
                server->Serve("/game/GameClient-1.3.exe", {CannedReply::Kind::Normal, 200, changed});
                break;
            }
            case Fault::Truncated:
                server->Serve("/game/config-1.3.zip",
                              {CannedReply::Kind::Normal, 200, package.substr(0, package.size() - 1)});
                break;
            case Fault::Longer:
                // Announced as one byte more, and the connection then stays
                // open: refused as soon as the body passes the signed size.
                server->Serve("/game/GameClient-1.3.exe", {CannedReply::Kind::HangInBody, 200, program + "x"});
                break;
            case Fault::DeadServer: {
                setup.source.versionUrl = server->Url("/game/version.json");
                server.reset();
                break;
            }
            case Fault::HugeDocument:
                // Its end marked by the closing connection, not announced:
                // Wine's WinINet reads the rest of a refused body of known
                // length when its request is closed, to keep the connection
                // (drain_content), which for 100 MB takes half a minute here.
                server->Serve("/game/version.json",
                              {CannedReply::Kind::Garbage, 200,
                               "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + std::string(100 << 20, '{')});
                break;
            case Fault::RedirectLoop:
                server->Serve("/game/version.json",
                              {CannedReply::Kind::Normal, 302, "", "Location: /game/version.json\r\n"});
                break;
            case Fault::NotADocument:
                server->Serve("/game/version.json", {CannedReply::Kind::Normal, 200, "<html>hello</html>"});
                break;
            case Fault::MissingFile:
                server->Serve("/game/config-1.3.zip", {CannedReply::Kind::Normal, 404, package});
                break;
            case Fault::Lower:
            case Fault::Equal: break;
        }
        const ULONGLONG start = ::GetTickCount64();
        const update::CheckResult result = Check(setup);
        EXPECT_EQ(result.outcome, c.outcome);
        if (c.outcome == CheckOutcome::Refused) {
            EXPECT_EQ(result.verdict, ReleaseVerdict::NotNewer);
        }
        // A hang guard, not a measurement: the endless body ends at its size, not at a time-out.
        EXPECT_LT(::GetTickCount64() - start, 12000u);
        EXPECT_EQ(FolderSnapshot(dir.Path()).Files(), before.Files());
    }
}

// A release already waiting is not lost to a newer one that fails.
TEST(UpdateCheck, AFailedDownloadKeepsTheReleaseStagedBefore) {
    TestHttpServer server;
    TestPublisher publisher;
    TempDir dir;
    const update::CheckSetup setup = SetupFor(dir, server, publisher);
    publisher.Publish(server, "1.3", 1, testing_support::SomeBytes(1000, 6), std::nullopt);
    ASSERT_EQ(Check(setup).outcome, CheckOutcome::Staged);
    const FolderSnapshot staged(dir.Path());

    const std::string newer = testing_support::SomeBytes(2000, 7);
    publisher.Publish(server, "1.4", 2, newer, std::nullopt);
    server.Serve("/game/GameClient-1.4.exe", {CannedReply::Kind::Normal, 200, newer.substr(1)});
    EXPECT_EQ(Check(setup).outcome, CheckOutcome::DownloadFailed);
    EXPECT_EQ(FolderSnapshot(dir.Path()).Files(), staged.Files());

    // Once it comes whole, it replaces the older one.
    server.Serve("/game/GameClient-1.4.exe", {CannedReply::Kind::Normal, 200, newer});
    EXPECT_EQ(Check(setup).outcome, CheckOutcome::Staged);
    EXPECT_EQ(FolderSnapshot(dir.Path()).Files().at(L"update\\program.exe"), newer);
}

// A document played back after a newer one was staged is refused, though
// its version is above the running one; so is a version found bad here.
TEST(UpdateCheck, AReplayedOlderDocumentOrABadVersionIsRefused) {
    TestHttpServer server;
    TestPublisher publisher;
    TempDir dir;
    const update::CheckSetup setup = SetupFor(dir, server, publisher);
    const std::string older = publisher.Publish(server, "1.3", 5, testing_support::SomeBytes(1000, 10), std::nullopt);
    publisher.Publish(server, "1.4", 6, testing_support::SomeBytes(1000, 11), std::nullopt);
    ASSERT_EQ(Check(setup).outcome, CheckOutcome::Staged);
    const FolderSnapshot staged(dir.Path());

    server.Serve("/game/version.json", {CannedReply::Kind::Normal, 200, older});
    const update::CheckResult replayed = Check(setup);
    EXPECT_EQ(replayed.outcome, CheckOutcome::Refused);
    EXPECT_EQ(replayed.verdict, ReleaseVerdict::Replayed);
    EXPECT_EQ(FolderSnapshot(dir.Path()).Files(), staged.Files());

    update::UpdateState state;
    state.highestSequence = 6;
    state.badVersions = {"1.5"};
    dir.Write(L"update\\state.json", update::WriteUpdateState(state));
    const FolderSnapshot remembered(dir.Path());
    publisher.Publish(server, "1.5", 7, testing_support::SomeBytes(1000, 12), std::nullopt);
    const update::CheckResult bad = Check(setup);
    EXPECT_EQ(bad.outcome, CheckOutcome::Refused);
    EXPECT_EQ(bad.verdict, ReleaseVerdict::KnownBad);
    EXPECT_EQ(FolderSnapshot(dir.Path()).Files(), remembered.Files());
}

// Where the staging area cannot be made, nothing is downloaded, and the
// player is told once per version, remembered in the player's own folder.
TEST(UpdateCheck, AFolderThatCannotBeWrittenIsToldOfOncePerVersion) {
    TestHttpServer server;
    TestPublisher publisher;
    TempDir dir;
    TempDir player;
    update::CheckSetup setup = SetupFor(dir, server, publisher);
    setup.noticeFolder = player.File(L"Game");
    // A file where the staging folder would go stands for a folder the
    // player may not write (Wine, run here as root, writes anywhere).
    dir.Write(L"update", "");
    publisher.Publish(server, "1.3", 1, testing_support::SomeBytes(1000, 8), std::nullopt);
    const FolderSnapshot before(dir.Path());

    update::CheckResult first = Check(setup);
    EXPECT_EQ(first.outcome, CheckOutcome::InstallerNeeded);
    EXPECT_TRUE(first.tellInstaller);
    EXPECT_FALSE(Check(setup).tellInstaller);
    publisher.Publish(server, "1.4", 2, testing_support::SomeBytes(1000, 9), std::nullopt);
    EXPECT_TRUE(Check(setup).tellInstaller);
    EXPECT_FALSE(Check(setup).tellInstaller);
    EXPECT_EQ(FolderSnapshot(dir.Path()).Files(), before.Files());
    for (const auto& request : server.Requests()) EXPECT_NE(request.line.find("version.json"), std::string::npos);
}

}  // namespace
