// GameClient.exe starting with a release staged in its update folder, in a
// copy of the installation: a release signed with the package's key is
// taken, and the start after shows it; a staged release that is not right
// in any way leaves the program and the package as they were; a release
// whose first start fails (it ends at once, or hangs) is put back and
// never taken again; two
// clients started at once leave one consistent installation. Also the
// folder's lock, its state file and the writable-folder check.
#include <gtest/gtest.h>
#include <windows.h>
#include <tlhelp32.h>

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/Crypto.h"
#include "tests/support/PngWriter.h"
#include "tests/support/ZipWriter.h"
#include "tests/win/support/MessageBoxProbe.h"
#include "tests/win/support/Screenshots.h"
#include "tests/win/support/TempDir.h"
#include "update/ReleaseDocument.h"
#include "update/Swap.h"
#include "update/TakeRelease.h"
#include "update/UpdateFolder.h"
#include "update/UpdateState.h"

namespace {

using namespace testing_support;

// A hang guard, long enough for a first start's whole time-out.
constexpr DWORD kWindowWaitMs = update::kTrialTimeoutMs + 60000;

std::string Package(const std::string& title, const std::string& version, const std::string& updateKey) {
    const std::string settings = "[global]\r\nlinkCount=1\r\ntitle=" + title + "\r\nversion=" + version +
                                 "\r\nversionUrl=http://127.0.0.1:9/version.json\r\nupdateKey=" + updateKey +
                                 "\r\nfirstUrl=http://127.0.0.1:9/game.html\r\npicCount=1\r\n[gamePic1]\r\n"
                                 "width=4\r\nheight=4\r\n[link1]\r\ntype=4\r\n";
    return BuildZipString({{"config/cg.txt", settings},
                           {"config/main1.png", SolidPng(20, 20, 0x000000ff)},
                           {"config/style.png", SolidPng(16, 16, 0x804020ff)},
                           {"config/logo.png", SolidPng(10, 8, 0x204080ff)}});
}

update::Sha256 Sha256Of(const std::string& bytes) {
    framework::Sha256Hasher hasher;
    hasher.Update(bytes.data(), bytes.size());
    return hasher.Finish();
}

update::ReleaseFile FileOf(const std::string& url, const std::string& bytes) {
    return update::ReleaseFile{url, bytes.size(), Sha256Of(bytes)};
}

using Found = ClientWindow;

// The game window titled `title`, within `ms`.
Found WaitForGameWindow(const std::wstring& title, DWORD ms) {
    const DWORD start = ::GetTickCount();
    for (;;) {
        const Found found = FindGameWindow([&title](HWND window, DWORD) {
            wchar_t shown[64] = L"";
            ::InternalGetWindowText(window, shown, 64);
            return title == shown;
        });
        if (found.window != nullptr || ::GetTickCount() - start > ms) return found;
        ::Sleep(50);
    }
}

bool StartsWith(const std::wstring& text, const std::wstring& prefix) {
    return text.size() >= prefix.size() && ::CompareStringOrdinal(text.c_str(), static_cast<int>(prefix.size()),
                                                                   prefix.c_str(), static_cast<int>(prefix.size()),
                                                                   TRUE) == CSTR_EQUAL;
}

// Every process running a program from `folder`.
std::vector<DWORD> ProcessesFrom(const std::wstring& folder) {
    std::vector<DWORD> found;
    HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return found;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot, &entry); more; more = ::Process32NextW(snapshot, &entry)) {
        HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID);
        if (process == nullptr) continue;
        wchar_t path[MAX_PATH * 2] = L"";
        DWORD size = MAX_PATH * 2;
        if (::QueryFullProcessImageNameW(process, 0, path, &size) && StartsWith(path, folder + L"\\")) {
            found.push_back(entry.th32ProcessID);
        }
        ::CloseHandle(process);
    }
    ::CloseHandle(snapshot);
    return found;
}

void EndProcessesFrom(const std::wstring& folder) {
    for (DWORD pid : ProcessesFrom(folder)) {
        HANDLE process = ::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid);
        if (process == nullptr) continue;
        ::TerminateProcess(process, 1);
        ::WaitForSingleObject(process, 10000);
        ::CloseHandle(process);
    }
}

bool Exists(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// A copy of the installation: the client under test and a package of
// release 1.0 with the test's own update key, in a folder of their own.
class Installation {
public:
    Installation() {
        const std::optional<framework::EcdsaP256PrivateKey> key = framework::GenerateEcdsaP256Key();
        if (!key) throw std::runtime_error("no ECDSA P-256 in this system's cryptography");
        m_key = *key;
        updateKey = update::WriteUpdateKey(framework::PublicKeyOf(m_key));
        oldProgram = ReadFileBytes(ClientProgram());
        // The same program with bytes after its end, which the loader
        // ignores: another file, with another hash.
        newProgram = oldProgram + std::string(512, '\x5a');
        oldPackage = Package("Update:Old", "1.0", updateKey);
        newPackage = Package("Update:New", "1.1", updateKey);
        m_dir.Write(L"GameClient.exe", oldProgram);
        m_dir.Write(L"config.zip", oldPackage);
        ::CreateDirectoryW(File(L"update").c_str(), nullptr);
    }
    ~Installation() { EndProcessesFrom(m_dir.Path()); }

    std::wstring File(const std::wstring& name) const { return m_dir.File(name); }
    std::wstring Staged(const std::wstring& name) const { return m_dir.File(L"update\\" + name); }
    const std::wstring& Path() const { return m_dir.Path(); }

    update::Release NewRelease() const {
        update::Release release;
        release.version = "1.1";
        release.sequence = 5;
        release.program = FileOf("GameClient-1.1.exe", newProgram);
        release.package = FileOf("config-1.1.zip", newPackage);
        return release;
    }

    // The release, signed with `key` (the installation's own unless given),
    // staged with the files given.
    void Stage(const update::Release& release, const std::string& program, const std::string& package,
               const framework::EcdsaP256PrivateKey* key = nullptr) const {
        const std::string text = update::WriteRelease(release);
        const std::optional<std::array<std::uint8_t, 64>> signature =
            framework::SignEcdsaP256(key != nullptr ? *key : m_key, text);
        ASSERT_TRUE(signature.has_value());
        if (release.program) WriteFileBytes(Staged(L"program.exe"), program);
        if (release.package) WriteFileBytes(Staged(L"package.zip"), package);
        WriteFileBytes(Staged(L"release.json"), update::WriteVersionDocument(text, *signature));
    }

    // Starts the client as a player would, in the installation's folder.
    PROCESS_INFORMATION Start(const wchar_t* arguments = L"") const {
        PROCESS_INFORMATION process{};
        EXPECT_TRUE(StartClient(m_dir.Path(), process, arguments, File(L"GameClient.exe")));
        ::CloseHandle(process.hThread);
        return process;
    }

    // Starts the client and waits for the game window titled `title`,
    // shown by the process started or, with `handedOver`, by another one.
    Found StartAndWaitFor(const wchar_t* title, bool handedOver = false, const wchar_t* arguments = L"") const {
        const PROCESS_INFORMATION started = Start(arguments);
        const Found shown = WaitForGameWindow(title, kWindowWaitMs);
        EXPECT_NE(shown.window, nullptr) << std::string(title, title + wcslen(title));
        if (shown.window != nullptr) {
            EXPECT_EQ(shown.pid != started.dwProcessId, handedOver);
        }
        ::CloseHandle(started.hProcess);
        return shown;
    }

    // The program, the package and the state, as they are now.
    std::map<std::wstring, std::string> Snapshot() const {
        std::map<std::wstring, std::string> files;
        for (const wchar_t* name : {L"GameClient.exe", L"config.zip", L"update\\state.json"}) {
            files[name] = ReadFileBytes(File(name));
        }
        return files;
    }

    // Waits until no process holds the update folder: whatever took the
    // release has finished with it.
    void WaitUntilSettled() const {
        for (int i = 0; i < 600; ++i) {
            if (update::FolderLock::Take(File(L"update"), false).Held()) return;
            ::Sleep(50);
        }
        ADD_FAILURE() << "the update folder stays locked";
    }

    // Also no old package left, unless `oldPackageInUse`: another client
    // still reads it, and a later start removes it.
    void ExpectNothingStaged(bool oldPackageInUse = false) const {
        for (const wchar_t* name : {L"release.json", L"program.exe", L"package.zip", L"swap.json", L"previous.zip"}) {
            if (oldPackageInUse && std::wstring(name) == L"previous.zip") continue;
            EXPECT_FALSE(Exists(Staged(name))) << std::string(name, name + wcslen(name));
        }
    }

    std::string updateKey, oldProgram, newProgram, oldPackage, newPackage;

private:
    TempDir m_dir;
    framework::EcdsaP256PrivateKey m_key{};
};

void EndAndWait(const Found& found) {
    HANDLE process = ::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, found.pid);
    ASSERT_NE(process, nullptr);
    ::TerminateProcess(process, 0);
    ::WaitForSingleObject(process, 10000);
    ::CloseHandle(process);
}

TEST(ClientUpdate, AVerifiedReleaseIsTakenAtStartAndTheNextStartShowsIt) {
    Installation installation;
    installation.Stage(installation.NewRelease(), installation.newProgram, installation.newPackage);
    const PROCESS_INFORMATION first = installation.Start();

    // The new release's window, from the new program the first process started.
    const Found shown = WaitForGameWindow(L"Update:New", kWindowWaitMs);
    ASSERT_NE(shown.window, nullptr);
    EXPECT_NE(shown.pid, first.dwProcessId);
    EXPECT_EQ(::WaitForSingleObject(first.hProcess, 30000), WAIT_OBJECT_0) << "the old process stays";
    ::CloseHandle(first.hProcess);
    EXPECT_TRUE(ReadFileBytes(installation.File(L"GameClient.exe")) == installation.newProgram);
    EXPECT_TRUE(ReadFileBytes(installation.File(L"config.zip")) == installation.newPackage);
    installation.ExpectNothingStaged();
    const update::UpdateState state = update::LoadUpdateState(installation.File(L"update"));
    EXPECT_EQ(state.highestSequence, 5u);
    EXPECT_TRUE(state.badVersions.empty());
    EXPECT_EQ(WaitForGameWindow(L"Update:Old", 0).window, nullptr);
    EndAndWait(shown);

    // The next start: the new release at once, and the old program gone.
    ASSERT_NE(installation.StartAndWaitFor(L"Update:New").window, nullptr);
    EXPECT_FALSE(Exists(installation.Staged(L"previous.exe")));
}

TEST(ClientUpdate, AStagedReleaseThatIsNotRightLeavesTheInstallationAsItWas) {
    const std::optional<framework::EcdsaP256PrivateKey> otherKey = framework::GenerateEcdsaP256Key();
    ASSERT_TRUE(otherKey.has_value());
    enum class Fault { ChangedByte, OtherKey, LowerVersion, SameVersion, ReplayedSequence, KnownBad, ShortPackage };
    const struct {
        Fault fault;
        const char* name;
    } cases[] = {
        {Fault::ChangedByte, "one byte of the program changed"},
        {Fault::OtherKey, "signed with another key"},
        {Fault::LowerVersion, "a lower version"},
        {Fault::SameVersion, "the installed version"},
        {Fault::ReplayedSequence, "a sequence below the highest accepted"},
        {Fault::KnownBad, "a version found bad"},
        {Fault::ShortPackage, "the package cut short"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Installation installation;
        update::Release release = installation.NewRelease();
        std::string program = installation.newProgram;
        std::string package = installation.newPackage;
        update::UpdateState state;
        state.highestSequence = 5;
        switch (c.fault) {
            case Fault::ChangedByte: program[program.size() / 2] ^= 0x01; break;
            case Fault::OtherKey: break;
            case Fault::LowerVersion: release.version = "0.9"; break;
            case Fault::SameVersion: release.version = "1.0.0"; break;
            case Fault::ReplayedSequence: state.highestSequence = 6; break;
            case Fault::KnownBad: state.badVersions = {"1.1.0"}; break;
            case Fault::ShortPackage: package.resize(package.size() - 1); break;
        }
        ASSERT_TRUE(update::SaveUpdateState(installation.File(L"update"), state));
        installation.Stage(release, program, package, c.fault == Fault::OtherKey ? &*otherKey : nullptr);
        const std::map<std::wstring, std::string> before = installation.Snapshot();

        const Found shown = installation.StartAndWaitFor(L"Update:Old");
        ASSERT_NE(shown.window, nullptr);
        EXPECT_TRUE(installation.Snapshot() == before);
        installation.ExpectNothingStaged();
        EndAndWait(shown);
    }
}

// The new program ends at once, or (started with the player's argument
// `hang`, which the old process passes on) shows no window within the
// minute a first start is given and is ended: either way the player sees
// the release that was there, from the process started, and that version
// is never taken again.
TEST(ClientUpdate, AReleaseWhoseFirstStartFailsIsPutBackAndNeverTakenAgain) {
    const std::string broken = ReadFileBytes(TestProgramFolder() + L"\\broken_release.exe");
    ASSERT_FALSE(broken.empty());
    for (const wchar_t* arguments : {L"", L"hang"}) {
        SCOPED_TRACE(*arguments != L'\0' ? "hangs" : "ends at once");
        Installation installation;
        update::Release release = installation.NewRelease();
        release.program = FileOf("GameClient-1.1.exe", broken);
        installation.Stage(release, broken, installation.newPackage);

        const Found shown = installation.StartAndWaitFor(L"Update:Old", false, arguments);
        ASSERT_NE(shown.window, nullptr);
        EXPECT_TRUE(ReadFileBytes(installation.File(L"GameClient.exe")) == installation.oldProgram);
        EXPECT_TRUE(ReadFileBytes(installation.File(L"config.zip")) == installation.oldPackage);
        installation.ExpectNothingStaged();
        EXPECT_FALSE(Exists(installation.Staged(L"previous.exe")));
        const update::UpdateState state = update::LoadUpdateState(installation.File(L"update"));
        EXPECT_EQ(state.badVersions, std::vector<std::string>{"1.1"});
        EXPECT_EQ(ProcessesFrom(installation.Path()), std::vector<DWORD>{shown.pid});
        EndAndWait(shown);

        // Staged again (a stale download, say): refused at once.
        installation.Stage(release, broken, installation.newPackage);
        ASSERT_NE(installation.StartAndWaitFor(L"Update:Old").window, nullptr);
        EXPECT_TRUE(ReadFileBytes(installation.File(L"GameClient.exe")) == installation.oldProgram);
        installation.ExpectNothingStaged();
    }
}

TEST(ClientUpdate, TwoClientsStartedAtOnceLeaveOneConsistentInstallation) {
    Installation installation;
    installation.Stage(installation.NewRelease(), installation.newProgram, installation.newPackage);
    const PROCESS_INFORMATION one = installation.Start();
    const PROCESS_INFORMATION two = installation.Start();
    ASSERT_NE(WaitForGameWindow(L"Update:New", kWindowWaitMs).window, nullptr);
    // The process that took the release ends once the new one is healthy;
    // the other shows whatever it found.
    installation.WaitUntilSettled();
    const HANDLE both[] = {one.hProcess, two.hProcess};
    EXPECT_LT(::WaitForMultipleObjects(2, both, FALSE, 10000), WAIT_OBJECT_0 + 2) << "the process that took it stays";
    ::CloseHandle(one.hProcess);
    ::CloseHandle(two.hProcess);
    EXPECT_TRUE(ReadFileBytes(installation.File(L"GameClient.exe")) == installation.newProgram);
    EXPECT_TRUE(ReadFileBytes(installation.File(L"config.zip")) == installation.newPackage);
    installation.ExpectNothingStaged(true);
    EXPECT_EQ(update::LoadUpdateState(installation.File(L"update")).highestSequence, 5u);

    // With every client ended, the next start clears away the old files.
    EndProcessesFrom(installation.Path());
    installation.StartAndWaitFor(L"Update:New");
    installation.WaitUntilSettled();
    installation.ExpectNothingStaged();
    EXPECT_FALSE(Exists(installation.Staged(L"previous.exe")));
}

std::string Utf8(const std::wstring& text) {
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string bytes(size > 0 ? size - 1 : 0, '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, bytes.data(), size, nullptr, nullptr);
    return bytes;
}

// The power went while a start took the release: after the renames of the
// program (the new one in place, the old one aside, the package not touched
// yet), or during the new release's first start. The next start, from
// whichever program is in place, finishes the swap in the first case and
// puts back the old release, remembered bad, in the second.
TEST(ClientUpdate, ASwapCutShortIsFinishedOrPutBackByTheNextStart) {
    for (const update::SwapPhase phase : {update::SwapPhase::Swapping, update::SwapPhase::Trial}) {
        const bool trial = phase == update::SwapPhase::Trial;
        SCOPED_TRACE(trial ? "cut during the first start" : "cut between renames");
        Installation installation;
        installation.Stage(installation.NewRelease(), installation.newProgram, installation.newPackage);
        // Target, incoming and backup of the program and of the package.
        const wchar_t* const names[2][3] = {{L"GameClient.exe", L"program.exe", L"previous.exe"},
                                            {L"config.zip", L"package.zip", L"previous.zip"}};
        update::SwapJournal journal;
        journal.phase = phase;
        journal.version = "1.1";
        journal.sequence = 5;
        for (const auto& file : names) {
            journal.files.push_back({Utf8(installation.File(file[0])), Utf8(installation.Staged(file[1])),
                                     Utf8(installation.Staged(file[2]))});
        }
        WriteFileBytes(installation.Staged(L"swap.json"), update::WriteSwapJournal(journal));
        for (std::size_t i = 0; i < (trial ? 2u : 1u); ++i) {
            const std::wstring target = installation.File(names[i][0]);
            ASSERT_TRUE(::MoveFileW(target.c_str(), installation.Staged(names[i][2]).c_str()));
            ASSERT_TRUE(::MoveFileW(installation.Staged(names[i][1]).c_str(), target.c_str()));
        }

        // The program put back out of the way hands over to the one in place.
        ASSERT_NE(installation.StartAndWaitFor(trial ? L"Update:Old" : L"Update:New", true).window, nullptr);
        installation.WaitUntilSettled();
        EXPECT_TRUE(ReadFileBytes(installation.File(L"GameClient.exe")) ==
                    (trial ? installation.oldProgram : installation.newProgram));
        EXPECT_TRUE(ReadFileBytes(installation.File(L"config.zip")) ==
                    (trial ? installation.oldPackage : installation.newPackage));
        installation.ExpectNothingStaged();
        const update::UpdateState state = update::LoadUpdateState(installation.File(L"update"));
        EXPECT_EQ(state.badVersions, trial ? std::vector<std::string>{"1.1"} : std::vector<std::string>{});
        EXPECT_EQ(WaitForGameWindow(trial ? L"Update:New" : L"Update:Old", 0).window, nullptr);
    }
}

// A player who starts the client from a folder on another volume than the
// program's (a shortcut's working directory elsewhere): the new package is
// copied there first, so that it too is put in place by a rename.
TEST(ClientUpdate, APackageOnAnotherVolumeIsCopiedBesideItFirst) {
    Installation installation;
    const std::wstring elsewhere = L"Z:\\tmp\\gc-update-" + std::to_wstring(::GetCurrentProcessId());
    if (!::CreateDirectoryW(elsewhere.c_str(), nullptr)) GTEST_SKIP() << "no folder on another volume here";
    const std::wstring package = elsewhere + L"\\config.zip";
    WriteFileBytes(package, installation.oldPackage);
    installation.Stage(installation.NewRelease(), installation.newProgram, installation.newPackage);

    PROCESS_INFORMATION started{};
    ASSERT_TRUE(StartClient(elsewhere, started, L"", installation.File(L"GameClient.exe")));
    ::CloseHandle(started.hThread);
    const Found shown = WaitForGameWindow(L"Update:New", kWindowWaitMs);
    EXPECT_NE(shown.window, nullptr);
    ::WaitForSingleObject(started.hProcess, 30000);
    ::CloseHandle(started.hProcess);
    EXPECT_TRUE(ReadFileBytes(package) == installation.newPackage);
    EXPECT_TRUE(ReadFileBytes(installation.File(L"GameClient.exe")) == installation.newProgram);
    installation.ExpectNothingStaged();
    EXPECT_EQ(FilesIn(elsewhere), std::vector<std::wstring>{L"config.zip"});
    EndProcessesFrom(installation.Path());
    ::DeleteFileW(package.c_str());
    ::RemoveDirectoryW(elsewhere.c_str());
}

TEST(UpdateFolder, OneLockHolderAtATimeAndNothingLeftBehind) {
    TempDir dir;
    const std::wstring folder = dir.File(L"update");
    EXPECT_FALSE(update::FolderLock::Take(folder, false).Held());
    update::FolderLock first = update::FolderLock::Take(folder);
    ASSERT_TRUE(first.Held());
    EXPECT_FALSE(update::FolderLock::Take(folder).Held());
    first.Release();
    EXPECT_FALSE(Exists(folder + L"\\lock"));
    EXPECT_TRUE(update::FolderLock::Take(folder, false).Held());

    EXPECT_TRUE(update::IsFolderWritable(dir.Path()));
    EXPECT_FALSE(update::IsFolderWritable(kReadOnlyFolder));
    EXPECT_FALSE(update::IsFolderWritable(dir.File(L"missing")));
    EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::wstring>{});
}

TEST(UpdateFolder, TheStateIsWrittenWholeAndADamagedOneRemembersNothing) {
    TempDir dir;
    update::UpdateState state;
    state.highestSequence = 12;
    state.badVersions = {"2.0"};
    ASSERT_TRUE(update::SaveUpdateState(dir.Path(), state));
    const update::UpdateState back = update::LoadUpdateState(dir.Path());
    EXPECT_EQ(back.highestSequence, 12u);
    EXPECT_EQ(back.badVersions, state.badVersions);
    EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::wstring>{L"state.json"});

    dir.Write(L"state.json", std::string("{\"highestSequence\": 1", 21));
    EXPECT_EQ(update::LoadUpdateState(dir.Path()).highestSequence, 0u);
    EXPECT_FALSE(update::SaveUpdateState(dir.File(L"missing"), state));
}

}  // namespace
