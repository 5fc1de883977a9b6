#include "update/UpdateCheck.h"

#include <optional>
#include <utility>
#include <vector>

#include "framework/Crypto.h"
#include "framework/Handles.h"
#include "update/ReleaseDocument.h"

namespace update {
namespace {

using framework::HttpLimits;
using framework::HttpSession;
using framework::UniqueKernelHandle;

constexpr wchar_t kNoticeFile[] = L"update-notice.txt";

// The document is small and the check is in no hurry, but a closing client
// does not wait for it: each step is bounded, and so is the whole.
HttpLimits DocumentLimits() {
    HttpLimits limits;
    limits.operationTimeoutMs = 10000;
    limits.totalTimeoutMs = 20000;
    limits.maxBodyBytes = kMaxVersionDocumentBytes;
    return limits;
}

// A release file may take long on a slow line; it never takes more than
// its signed size, and a stalled connection still ends at the step bound.
HttpLimits FileLimits(std::uint64_t size) {
    HttpLimits limits;
    limits.operationTimeoutMs = 15000;
    limits.totalTimeoutMs = 60 * 60 * 1000;
    limits.maxBodyBytes = static_cast<std::size_t>(size);
    return limits;
}

std::wstring Join(const std::wstring& folder, const wchar_t* name) {
    if (folder.empty() || folder.back() == L'\\' || folder.back() == L'/') return folder + name;
    return folder + L"\\" + name;
}

UniqueKernelHandle OpenForReading(const std::wstring& path) {
    return UniqueKernelHandle(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                            nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
}

// The size and SHA-256 of a file as it is now; none when it cannot be read.
std::optional<InstalledFile> Identify(const std::wstring& path) {
    const UniqueKernelHandle file = OpenForReading(path);
    if (!file) return std::nullopt;
    framework::Sha256Hasher hasher;
    std::vector<char> piece(64 * 1024);
    InstalledFile identity;
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(file.Get(), piece.data(), static_cast<DWORD>(piece.size()), &got, nullptr)) return std::nullopt;
        if (got == 0) break;
        hasher.Update(piece.data(), got);
        identity.size += got;
    }
    identity.sha256 = hasher.Finish();
    if (!hasher.Ok()) return std::nullopt;
    return identity;
}

// The whole of a small file; none when it cannot be read or is larger than `limit`.
std::optional<std::string> ReadSmallFile(const std::wstring& path, std::size_t limit) {
    const UniqueKernelHandle file = OpenForReading(path);
    LARGE_INTEGER size{};
    if (!file || !::GetFileSizeEx(file.Get(), &size) || size.QuadPart < 0 ||
        static_cast<unsigned long long>(size.QuadPart) > limit)
        return std::nullopt;
    std::string bytes(static_cast<std::size_t>(size.QuadPart), '\0');
    DWORD got = 0;
    if (!bytes.empty() && (!::ReadFile(file.Get(), &bytes[0], static_cast<DWORD>(bytes.size()), &got, nullptr) ||
                           got != bytes.size()))
        return std::nullopt;
    return bytes;
}

// Written through and flushed before it counts: the renames that follow
// must never expose a file whose bytes are not on the disk yet.
bool WriteWholeFile(const std::wstring& path, std::string_view bytes) {
    UniqueKernelHandle file(
        ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    DWORD written = 0;
    const bool ok = ::WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                    written == bytes.size() && ::FlushFileBuffers(file.Get());
    file.Reset();
    if (!ok) ::DeleteFileW(path.c_str());
    return ok;
}

bool Rename(const std::wstring& from, const std::wstring& to) {
    return ::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
}

bool Missing(const std::wstring& path) {
    return ::GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES &&
           (::GetLastError() == ERROR_FILE_NOT_FOUND || ::GetLastError() == ERROR_PATH_NOT_FOUND);
}

bool DeleteIfThere(const std::wstring& path) { return ::DeleteFileW(path.c_str()) || Missing(path); }

// The staging area, made when missing; false when the player cannot write
// the program's folder (an installation under Program Files). `created`
// says whether this check made it, and so must take it away again.
bool PrepareStagingFolder(const std::wstring& staging, bool& created) {
    created = false;
    if (::CreateDirectoryW(staging.c_str(), nullptr)) {
        created = true;
    } else {
        const DWORD attributes = ::GetFileAttributesW(staging.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
    }
    // A folder made by an administrator may still refuse the player's files.
    const std::wstring probe = Join(staging, L"~probe");
    UniqueKernelHandle file(::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                          FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    if (file) return true;
    if (created) ::RemoveDirectoryW(staging.c_str());
    created = false;
    return false;
}

// One update at a time per folder: held while the staging area is written.
UniqueKernelHandle LockFolder(const std::wstring& staging) {
    return UniqueKernelHandle(::CreateFileW(Join(staging, L"lock").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                            OPEN_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
}

// The installer notice goes once per version: the last version told, kept
// in the player's own folder since the program's cannot be written.
bool TellOnce(const std::wstring& noticeFolder, const std::string& version) {
    if (noticeFolder.empty()) return true;
    const std::wstring path = Join(noticeFolder, kNoticeFile);
    const std::string told = ReadSmallFile(path, 64).value_or(std::string());
    if (!TellInstallerNeeded(version, told)) return false;
    ::CreateDirectoryW(noticeFolder.c_str(), nullptr);
    WriteWholeFile(path, version);
    return true;
}

// One file of the release on its way into the staging area.
struct Wanted {
    const ReleaseFile* file;
    std::string url;
    const wchar_t* name;     // its staged name
    const wchar_t* partial;  // its name while it comes
};

class Download {
public:
    Download(const std::wstring& staging, const std::string& version, framework::HttpAbort& abort,
             const ProgressReport& progress, std::uint64_t total)
        : m_staging(staging), m_version(version), m_abort(abort), m_progress(progress), m_total(total) {}

    // Downloaded in full to its partial name and found as signed; the
    // partial file is deleted otherwise.
    bool Fetch(const Wanted& wanted) {
        const std::wstring path = Join(m_staging, wanted.partial);
        bool ok = FetchInto(path, wanted);
        if (!ok) ::DeleteFileW(path.c_str());
        return ok;
    }

private:
    bool FetchInto(const std::wstring& path, const Wanted& wanted) {
        UniqueKernelHandle file(
            ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) return false;
        framework::Sha256Hasher hasher;
        std::uint64_t received = 0;
        const framework::HttpBodySink sink = [&](const char* data, std::size_t size) {
            DWORD written = 0;
            if (!::WriteFile(file.Get(), data, static_cast<DWORD>(size), &written, nullptr) || written != size)
                return false;
            hasher.Update(data, size);
            received += size;
            m_done += size;
            if (m_progress) m_progress(m_version, m_done, m_total);
            return true;
        };
        const HttpSession session(FileLimits(wanted.file->size), &m_abort);
        const framework::HttpResponse response = session.GetInto(wanted.url, sink);
        if (!response.Ok() || response.status != 200 || received != wanted.file->size) return false;
        const Sha256 hash = hasher.Finish();
        return hasher.Ok() && hash == wanted.file->sha256 && ::FlushFileBuffers(file.Get());
    }

    const std::wstring& m_staging;
    const std::string& m_version;
    framework::HttpAbort& m_abort;
    const ProgressReport& m_progress;
    std::uint64_t m_total;
    std::uint64_t m_done = 0;
};

class Staging {
public:
    Staging(const CheckSetup& setup, const Release& release, std::string document)
        : m_setup(setup), m_release(release), m_document(std::move(document)),
          m_staging(Join(setup.folder, kStagingFolder)) {}

    CheckResult Run(framework::HttpAbort& abort, const ProgressReport& progress) {
        CheckResult result;
        result.version = m_release.version;
        if (ReadSmallFile(Join(m_staging, L"release.json"), kMaxVersionDocumentBytes) == m_document) {
            result.outcome = CheckOutcome::AlreadyStaged;
            return result;
        }
        bool created = false;
        if (!PrepareStagingFolder(m_staging, created)) {
            result.outcome = CheckOutcome::InstallerNeeded;
            result.tellInstaller = TellOnce(m_setup.noticeFolder, m_release.version);
            return result;
        }
        {
            const UniqueKernelHandle lock = LockFolder(m_staging);
            if (!lock) {
                result.outcome = CheckOutcome::Busy;
            } else {
                result.outcome = Stage(abort, progress) ? CheckOutcome::Staged : CheckOutcome::DownloadFailed;
            }
        }
        // Only a folder this check made goes again, and only when it is empty.
        if (created && result.outcome != CheckOutcome::Staged) ::RemoveDirectoryW(m_staging.c_str());
        return result;
    }

private:
    bool Stage(framework::HttpAbort& abort, const ProgressReport& progress) {
        std::vector<Wanted> wanted;
        std::uint64_t total = 0;
        if (m_release.program) {
            const std::string& from = m_setup.source.exeUrl.empty() ? m_release.program->url : m_setup.source.exeUrl;
            wanted.push_back({&*m_release.program, ResolveReleaseUrl(m_setup.source.versionUrl, from), L"program.exe",
                              L"~program.exe"});
        }
        if (m_release.package) {
            wanted.push_back({&*m_release.package, ResolveReleaseUrl(m_setup.source.versionUrl, m_release.package->url),
                              L"package.zip", L"~package.zip"});
        }
        for (const Wanted& w : wanted) {
            if (w.url.empty()) return false;
            total += w.file->size;
        }
        Download download(m_staging, m_release.version, abort, progress, total);
        for (std::size_t i = 0; i < wanted.size(); ++i) {
            if (!download.Fetch(wanted[i])) {
                for (std::size_t j = 0; j < i; ++j) ::DeleteFileW(Join(m_staging, wanted[j].partial).c_str());
                return false;
            }
        }
        if (Commit(wanted)) return true;
        for (const Wanted& w : wanted) {
            ::DeleteFileW(Join(m_staging, w.partial).c_str());
            ::DeleteFileW(Join(m_staging, w.name).c_str());
        }
        return false;
    }

    // Every file is in and checked: an older staged release gives way, the
    // files take their names, and release.json, written last, makes the
    // staging complete.
    bool Commit(const std::vector<Wanted>& wanted) {
        if (!DeleteIfThere(Join(m_staging, L"release.json"))) return false;
        for (const wchar_t* name : {L"program.exe", L"package.zip"}) {
            if (!DeleteIfThere(Join(m_staging, name))) return false;
        }
        for (const Wanted& w : wanted) {
            if (!Rename(Join(m_staging, w.partial), Join(m_staging, w.name))) return false;
        }
        if (!Replace(L"release.json", m_document)) return false;
        RecordStaged();
        return true;
    }

    // Written whole under a partial name first: a file either has its old
    // bytes or its new ones.
    bool Replace(const wchar_t* name, std::string_view bytes) const {
        const std::wstring partial = Join(m_staging, (std::wstring(L"~") + name).c_str());
        if (WriteWholeFile(partial, bytes) && Rename(partial, Join(m_staging, name))) return true;
        ::DeleteFileW(partial.c_str());
        return false;
    }

    // The staged release's sequence is accepted: an older document played
    // back later cannot take its place. Not fatal when it cannot be
    // written: the staged release is complete, and the swap records it too.
    void RecordStaged() const {
        const std::wstring path = Join(m_staging, L"state.json");
        UpdateState state = ReadUpdateState(ReadSmallFile(path, kMaxStateBytes).value_or(std::string()));
        RecordAccepted(state, m_release.sequence);
        Replace(L"state.json", WriteUpdateState(state));
    }

    const CheckSetup& m_setup;
    const Release& m_release;
    std::string m_document;
    std::wstring m_staging;
};

// What the installation remembers and the files a release would replace.
Installation Installed(const CheckSetup& setup) {
    Installation installed;
    installed.version = setup.version;
    const std::optional<std::string> state =
        ReadSmallFile(Join(Join(setup.folder, kStagingFolder), L"state.json"), kMaxStateBytes);
    if (state) installed.state = ReadUpdateState(*state);
    installed.program = Identify(setup.programPath);
    installed.package = Identify(setup.packagePath);
    return installed;
}

}  // namespace

CheckResult CheckForUpdate(const CheckSetup& setup, framework::HttpAbort& abort, const ProgressReport& progress) {
    CheckResult result;
    const framework::HttpResponse response = HttpSession(DocumentLimits(), &abort).Get(setup.source.versionUrl);
    if (!response.Ok() || response.status != 200) return result;

    const std::optional<SignedRelease> envelope = ReadVersionDocument(response.body);
    if (!envelope) {
        result.outcome = CheckOutcome::Unreadable;
        return result;
    }
    switch (framework::VerifyEcdsaP256(setup.source.key, envelope->releaseBytes, envelope->signature)) {
        case framework::Verdict::Valid: break;
        case framework::Verdict::Invalid: result.outcome = CheckOutcome::BadSignature; return result;
        case framework::Verdict::Unavailable: result.outcome = CheckOutcome::Unverifiable; return result;
    }
    const std::optional<Release> release = ReadRelease(envelope->releaseBytes);
    if (!release) {
        result.outcome = CheckOutcome::Unreadable;
        return result;
    }
    result.version = release->version;
    result.verdict = JudgeDownload(*release, Installed(setup));
    if (result.verdict != ReleaseVerdict::Take) {
        result.outcome = CheckOutcome::Refused;
        return result;
    }
    return Staging(setup, *release, response.body).Run(abort, progress);
}

}  // namespace update
