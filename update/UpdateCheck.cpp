#include "update/UpdateCheck.h"

#include <optional>
#include <utility>
#include <vector>

#include "framework/Crypto.h"
#include "framework/Handles.h"
#include "update/ReleaseDocument.h"
#include "update/UpdateFolder.h"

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

std::wstring Join(const std::wstring& folder, std::wstring_view name) {
    std::wstring path = folder;
    if (!path.empty() && path.back() != L'\\' && path.back() != L'/') path += L'\\';
    return path.append(name);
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

bool Rename(const std::wstring& from, const std::wstring& to) {
    return ::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
}

bool Missing(const std::wstring& path) {
    return ::GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES &&
           (::GetLastError() == ERROR_FILE_NOT_FOUND || ::GetLastError() == ERROR_PATH_NOT_FOUND);
}

bool DeleteIfThere(const std::wstring& path) { return ::DeleteFileW(path.c_str()) || Missing(path); }

// The staging area, made when missing; false when the player cannot write
// there (an installation under Program Files, or an update folder an
// administrator made). `created` says whether this check made it, and so
// must take it away again.
bool PrepareStagingFolder(const std::wstring& staging, bool& created) {
    created = ::CreateDirectoryW(staging.c_str(), nullptr) != FALSE;
    if (IsFolderWritable(staging)) return true;
    if (created) ::RemoveDirectoryW(staging.c_str());
    created = false;
    return false;
}

std::wstring PartialName(const wchar_t* name) { return kPartialPrefix + std::wstring(name); }

// The installer notice goes once per version: the last version told, kept
// in the player's own folder since the program's cannot be written.
bool TellOnce(const std::wstring& noticeFolder, const std::string& version) {
    if (noticeFolder.empty()) return true;
    const std::wstring path = Join(noticeFolder, kNoticeFile);
    const std::string told = ReadWholeFile(path, 64).value_or(std::string());
    if (!TellInstallerNeeded(version, told)) return false;
    ::CreateDirectoryW(noticeFolder.c_str(), nullptr);
    WriteFileWhole(path, version);
    return true;
}

// One file of the release on its way into the staging area.
struct Wanted {
    const ReleaseFile* file;
    std::string url;
    const wchar_t* name;  // its staged name
    std::wstring partial;  // its name while it comes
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
        if (ReadWholeFile(Join(m_staging, kReleaseFile), kMaxVersionDocumentBytes) == m_document) {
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
            const FolderLock lock = FolderLock::Take(m_staging, false);
            if (!lock.Held()) {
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
            wanted.push_back({&*m_release.program, ResolveReleaseUrl(m_setup.source.versionUrl, from), kProgramFile,
                              PartialName(kProgramFile)});
        }
        if (m_release.package) {
            wanted.push_back({&*m_release.package, ResolveReleaseUrl(m_setup.source.versionUrl, m_release.package->url),
                              kPackageFile, PartialName(kPackageFile)});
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
        if (!DeleteIfThere(Join(m_staging, kReleaseFile))) return false;
        for (const wchar_t* name : {kProgramFile, kPackageFile}) {
            if (!DeleteIfThere(Join(m_staging, name))) return false;
        }
        for (const Wanted& w : wanted) {
            if (!Rename(Join(m_staging, w.partial), Join(m_staging, w.name))) return false;
        }
        if (!WriteFileWhole(Join(m_staging, kReleaseFile), m_document)) return false;
        RecordStaged();
        return true;
    }

    // The staged release's sequence is accepted: an older document played
    // back later cannot take its place. Not fatal when it cannot be
    // written: the staged release is complete, and the swap records it too.
    void RecordStaged() const {
        UpdateState state = LoadUpdateState(m_staging);
        RecordAccepted(state, m_release.sequence);
        SaveUpdateState(m_staging, state);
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
    installed.state = LoadUpdateState(Join(setup.folder, kStagingFolder));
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
