#pragma once
// The staging area of updates: the folder `update` beside the running
// program, on its volume, so that taking a release into place ends in
// renames. A complete staged release is release.json (the signed version
// document as downloaded, written last through a temporary name: its
// presence means the staging finished), program.exe when the release has a
// program and package.zip when it has a package. A name beginning with `~`
// is a partial file that may be deleted. state.json is what the
// installation remembers (UpdateState); swap.json the journal of a swap
// under way; previous.exe and previous.zip the files a swap put aside.
//
// One process at a time stages or swaps: whoever does holds the folder's
// lock file, opened without sharing and deleted when closed (also when the
// process dies), so nothing is left behind to clear up.
#include <windows.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "framework/Handles.h"
#include "update/UpdateState.h"

namespace update {

inline constexpr wchar_t kReleaseFile[] = L"release.json";
inline constexpr wchar_t kProgramFile[] = L"program.exe";
inline constexpr wchar_t kPackageFile[] = L"package.zip";
inline constexpr wchar_t kStateFile[] = L"state.json";
inline constexpr wchar_t kJournalFile[] = L"swap.json";
inline constexpr wchar_t kOldProgramFile[] = L"previous.exe";
inline constexpr wchar_t kOldPackageFile[] = L"previous.zip";
inline constexpr wchar_t kLockFile[] = L"lock";
inline constexpr wchar_t kPartialPrefix = L'~';

// The folder of the running program (framework::WinApp::ProgramPath).
std::wstring ProgramFolder();
// ProgramFolder()\update; empty when the program's path is unknown.
std::wstring UpdateFolderPath();

// Whether this process can make files in `folder` (an installation under
// Program Files cannot, and nothing there is ever asked of UAC).
bool IsFolderWritable(const std::wstring& folder) noexcept;
bool IsProgramFolderWritable() noexcept;

// Damaged or missing: an installation that remembers nothing.
UpdateState LoadUpdateState(const std::wstring& updateFolder);
bool SaveUpdateState(const std::wstring& updateFolder, const UpdateState& state) noexcept;

// Replaces the whole file at once: written to `~name` beside it, flushed
// to the disk, then renamed over it. A reader sees the old file or the new
// one, never part of either.
bool WriteFileWhole(const std::wstring& path, std::string_view bytes) noexcept;
// The whole file; nothing when it is missing, unreadable or above `maxBytes`.
std::optional<std::string> ReadWholeFile(const std::wstring& path, std::size_t maxBytes);

class FolderLock {
public:
    FolderLock() noexcept = default;
    // The lock of the staging folder `updateFolder`, made first when missing
    // and `makeFolder`. Not held when another process holds it or the folder
    // cannot be written.
    static FolderLock Take(const std::wstring& updateFolder, bool makeFolder = true) noexcept;

    bool Held() const noexcept { return static_cast<bool>(m_file); }
    void Release() noexcept { m_file.Reset(); }

private:
    framework::UniqueKernelHandle m_file;
};

}  // namespace update
