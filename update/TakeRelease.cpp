#include "update/TakeRelease.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "config/ConfigStore.h"
#include "config/PackageArchive.h"
#include "config/SettingsDocument.h"
#include "framework/Crypto.h"
#include "framework/Handles.h"
#include "framework/Text.h"
#include "framework/WinApp.h"
#include "game/GameServices.h"
#include "update/ReleaseDocument.h"
#include "update/Swap.h"
#include "update/UpdateFolder.h"
#include "update/UpdateState.h"
#include "util/TextCodec.h"

namespace update {
namespace {

constexpr wchar_t kTrialVariable[] = L"GAMECLIENT_UPDATE_TRIAL";
constexpr wchar_t kTrialEventPrefix[] = L"Local\\GameClient.update.trial.";
// The trial's event, while this start is a trial that has not reported yet.
wchar_t g_trialEvent[96] = L"";

// A package is a few megabytes; the swap reads only its settings document.
constexpr std::uint64_t kMaxPackageBytes = 512u << 20;
constexpr std::size_t kMaxJournalBytes = 64 * 1024;

std::string Utf8(const std::wstring& path) { return util::Utf16ToUtf8(framework::FromWide(path)); }
std::wstring WideOf(const std::string& path) { return framework::Wide(util::Utf8ToUtf16(path)); }

class WindowsDisk final : public SwapDisk {
public:
    bool Exists(const std::string& path) override {
        if (::GetFileAttributesW(WideOf(path).c_str()) != INVALID_FILE_ATTRIBUTES) return true;
        // What cannot be looked at may well be there.
        const DWORD error = ::GetLastError();
        return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
    }
    bool Rename(const std::string& from, const std::string& to) override {
        // Windows renames a running program, it never overwrites one; and
        // a rename never replaces here.
        return ::MoveFileExW(WideOf(from).c_str(), WideOf(to).c_str(), MOVEFILE_WRITE_THROUGH) != FALSE;
    }
    bool Remove(const std::string& path) override {
        if (::DeleteFileW(WideOf(path).c_str())) return true;
        const DWORD error = ::GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    }
    bool WriteWhole(const std::string& path, const std::string& bytes) override {
        return WriteFileWhole(WideOf(path), bytes);
    }
    std::optional<std::string> Read(const std::string& path) override {
        return ReadWholeFile(WideOf(path), kMaxJournalBytes);
    }
};

bool SameVolume(const std::wstring& a, const std::wstring& b) {
    wchar_t first[MAX_PATH + 1] = L"";
    wchar_t second[MAX_PATH + 1] = L"";
    return ::GetVolumePathNameW(a.c_str(), first, MAX_PATH + 1) &&
           ::GetVolumePathNameW(b.c_str(), second, MAX_PATH + 1) && ::lstrcmpiW(first, second) == 0;
}

// The installation as this process sees it: its program, the package where
// it reads it, the update folder.
struct Installation {
    std::wstring folder;
    std::wstring package;
    bool packageBesideProgram = true;
    SwapPlaces places;

    const SwapFile& Program() const { return places.usual[0]; }
    const SwapFile& Package() const { return places.usual[1]; }
    std::wstring In(const wchar_t* name) const { return folder + L"\\" + name; }
};

Installation Locate(const std::wstring& folder) {
    Installation found;
    found.folder = folder;
    found.package = config::PackagePath();
    found.packageBesideProgram = SameVolume(found.package, folder);
    SwapPlaces& places = found.places;
    places.runningProgram = Utf8(framework::WinApp::ProgramPath());
    places.journal = Utf8(found.In(kJournalFile));
    places.state = Utf8(found.In(kStateFile));
    places.usual.push_back(SwapFile{places.runningProgram, Utf8(found.In(kProgramFile)), Utf8(found.In(kOldProgramFile))});
    if (found.packageBesideProgram) {
        places.usual.push_back(SwapFile{Utf8(found.package), Utf8(found.In(kPackageFile)), Utf8(found.In(kOldPackageFile))});
    } else {
        // Copied to the package's own volume first, so that its last step
        // is a rename too.
        places.usual.push_back(
            SwapFile{Utf8(found.package), Utf8(found.package + L".new"), Utf8(found.package + L".previous")});
    }
    places.staged = {Utf8(found.In(kReleaseFile)), Utf8(found.In(kProgramFile)), Utf8(found.In(kPackageFile))};
    return found;
}

struct InstalledPackage {
    std::string version;
    std::string updateKey;
    std::string versionUrl;
};

// The installed package's settings, read and let go of before anything is
// renamed: the client maps it only afterwards.
std::optional<InstalledPackage> ReadInstalledPackage(const std::wstring& path) {
    framework::UniqueKernelHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size{};
    if (!file || !::GetFileSizeEx(file.Get(), &size) || size.QuadPart <= 0 ||
        static_cast<std::uint64_t>(size.QuadPart) > kMaxPackageBytes) {
        return std::nullopt;
    }
    framework::UniqueKernelHandle mapping(::CreateFileMappingW(file.Get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
    if (!mapping) return std::nullopt;
    framework::UniqueMappedView view(::MapViewOfFile(mapping.Get(), FILE_MAP_READ, 0, 0, 0));
    if (!view) return std::nullopt;
    // Declared after the view it reads, so closed before it.
    config::PackageArchive archive;
    std::vector<std::uint8_t> bytes;
    if (!archive.Open(view.Get(), static_cast<std::size_t>(size.QuadPart)) ||
        archive.ReadEntry("config/cg.txt", bytes) != config::EntryStatus::Ok) {
        return std::nullopt;
    }
    config::SettingsDocument document;
    if (!document.Load(bytes.data(), bytes.size())) return std::nullopt;
    return InstalledPackage{document.GetString("global", "version", ""), document.GetString("global", "updateKey", ""),
                            document.GetString("global", "versionUrl", "")};
}

// Whether the file has the signed size and SHA-256; read without letting
// anyone write it meanwhile.
bool FileMatches(const std::wstring& path, const ReleaseFile& signed_) {
    framework::UniqueKernelHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                                     OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    LARGE_INTEGER size{};
    if (!file || !::GetFileSizeEx(file.Get(), &size) || static_cast<std::uint64_t>(size.QuadPart) != signed_.size) {
        return false;
    }
    framework::Sha256Hasher hasher;
    std::vector<char> buffer(64 * 1024);
    std::uint64_t total = 0;
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(file.Get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) return false;
        if (got == 0) break;
        hasher.Update(buffer.data(), got);
        total += got;
    }
    return hasher.Ok() && total == signed_.size && hasher.Finish() == signed_.sha256;
}

// The staged release, verified as if this installation had never seen it.
std::optional<Release> VerifyStaged(const Installation& installation) {
    const std::optional<std::string> document =
        ReadWholeFile(installation.In(kReleaseFile), kMaxVersionDocumentBytes);
    const std::optional<SignedRelease> signedRelease = document ? ReadVersionDocument(*document) : std::nullopt;
    const std::optional<InstalledPackage> installed = ReadInstalledPackage(installation.package);
    if (!signedRelease || !installed || installed->versionUrl.empty()) return std::nullopt;
    const std::optional<std::array<std::uint8_t, 65>> key = ReadUpdateKey(installed->updateKey);
    if (!key || framework::VerifyEcdsaP256(*key, signedRelease->releaseBytes, signedRelease->signature) !=
                    framework::Verdict::Valid) {
        return std::nullopt;
    }
    std::optional<Release> release = ReadRelease(signedRelease->releaseBytes);
    if (!release ||
        JudgeRelease(*release, installed->version, LoadUpdateState(installation.folder)) != ReleaseJudgement::Take) {
        return std::nullopt;
    }
    if (release->program && !FileMatches(installation.In(kProgramFile), *release->program)) return std::nullopt;
    if (release->package && !FileMatches(installation.In(kPackageFile), *release->package)) return std::nullopt;
    return release;
}

bool CopyFlushed(const std::wstring& from, const std::wstring& to) {
    if (!::CopyFileW(from.c_str(), to.c_str(), FALSE)) return false;
    framework::UniqueKernelHandle copy(
        ::CreateFileW(to.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return copy && ::FlushFileBuffers(copy.Get());
}

game::ProgramStart StartLike(const StartHandover& handover) {
    game::ProgramStart how;
    how.arguments = handover.arguments;
    how.soundOff = handover.soundOff;
    how.afterCrash = handover.afterCrash;
    return how;
}

// Starts the new program as the player started this one and waits for its
// first window. Healthy: the old files go and this process ends. Not: the
// old files go back and this process carries on as that release.
StartOutcome WatchFirstStart(SwapDisk& disk, const Installation& installation, const SwapJournal& journal,
                             const StartHandover& handover) {
    const std::wstring eventName = kTrialEventPrefix + std::to_wstring(::GetCurrentProcessId());
    const framework::UniqueKernelHandle healthy(::CreateEventW(nullptr, TRUE, FALSE, eventName.c_str()));
    game::ProgramStart how = StartLike(handover);
    how.variable = kTrialVariable;
    how.value = eventName;
    PROCESS_INFORMATION child{};
    bool cameUp = false;
    if (healthy && game::StartProgram(how, &child)) {
        const framework::UniqueKernelHandle process(child.hProcess);
        const framework::UniqueKernelHandle thread(child.hThread);
        const HANDLE waits[] = {healthy.Get(), process.Get()};
        ::WaitForMultipleObjects(2, waits, FALSE, kTrialTimeoutMs);
        cameUp = ::WaitForSingleObject(healthy.Get(), 0) == WAIT_OBJECT_0;
        if (!cameUp) {
            // Hung (or still showing a box): ended, so that its files can go.
            ::TerminateProcess(process.Get(), 1);
            ::WaitForSingleObject(process.Get(), 10000);
        }
    }
    if (cameUp) {
        Commit(disk, installation.places, journal);
        return StartOutcome::HandedOver;
    }
    RollBack(disk, installation.places, journal);
    return StartOutcome::CarryOn;
}

StartOutcome Take(const StartHandover& handover) {
    const std::wstring folder = UpdateFolderPath();
    const DWORD attributes = folder.empty() ? INVALID_FILE_ATTRIBUTES : ::GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        return StartOutcome::CarryOn;
    }
    // Another client of this installation stages or swaps: this one carries
    // on with whatever is in place.
    FolderLock lock = FolderLock::Take(folder, false);
    if (!lock.Held()) return StartOutcome::CarryOn;
    const Installation installation = Locate(folder);
    WindowsDisk disk;
    const Recovery recovery = RecoverAtStart(disk, installation.places);
    if (recovery.programMoved) {
        // This process runs the program just put back out of the way: the
        // one in place now takes over.
        lock.Release();
        return game::StartProgram(StartLike(handover), nullptr) ? StartOutcome::HandedOver : StartOutcome::CarryOn;
    }
    if (!recovery.clean || !disk.Exists(installation.places.staged.front())) return StartOutcome::CarryOn;

    const std::optional<Release> release = VerifyStaged(installation);
    if (!release) {
        for (const std::string& staged : installation.places.staged) disk.Remove(staged);
        return StartOutcome::CarryOn;
    }
    SwapJournal journal;
    journal.version = release->version;
    journal.sequence = release->sequence;
    if (release->program) journal.files.push_back(installation.Program());
    if (release->package) {
        if (!installation.packageBesideProgram &&
            !CopyFlushed(installation.In(kPackageFile), WideOf(installation.Package().incoming))) {
            disk.Remove(installation.Package().incoming);
            return StartOutcome::CarryOn;
        }
        journal.files.push_back(installation.Package());
    }
    if (!SwapIn(disk, installation.places, journal) || !BeginTrial(disk, installation.places, journal)) {
        return StartOutcome::CarryOn;
    }
    return WatchFirstStart(disk, installation, journal, handover);
}

}  // namespace

StartOutcome TakeStagedRelease(const StartHandover& handover) noexcept {
    try {
        return Take(handover);
    } catch (...) {
        // Out of memory: whatever is in place runs; a journal left behind
        // is finished at the next start.
        return StartOutcome::CarryOn;
    }
}

bool TakeTrialHandover() noexcept {
    wchar_t value[96] = L"";
    const DWORD length = ::GetEnvironmentVariableW(kTrialVariable, value, 96);
    if (length == 0 && ::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return false;
    ::SetEnvironmentVariableW(kTrialVariable, nullptr);
    const std::wstring_view prefix(kTrialEventPrefix);
    if (length >= 96 || std::wstring_view(value, length).substr(0, prefix.size()) != prefix) return false;
    ::lstrcpynW(g_trialEvent, value, 96);
    return true;
}

void ReportHealthy() noexcept {
    if (g_trialEvent[0] == L'\0') return;
    if (HANDLE event = ::OpenEventW(EVENT_MODIFY_STATE, FALSE, g_trialEvent)) {
        ::SetEvent(event);
        ::CloseHandle(event);
    }
    g_trialEvent[0] = L'\0';
}

}  // namespace update
