#include "update/UpdateFolder.h"

#include <algorithm>
#include <string>

#include "framework/WinApp.h"

namespace update {
namespace {

std::wstring FolderOf(const std::wstring& path) {
    const std::wstring::size_type slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

std::wstring PartialNameOf(const std::wstring& path) {
    const std::wstring::size_type slash = path.find_last_of(L"\\/");
    const std::wstring::size_type name = slash == std::wstring::npos ? 0 : slash + 1;
    return path.substr(0, name) + kPartialPrefix + path.substr(name);
}

}  // namespace

std::wstring ProgramFolder() { return FolderOf(framework::WinApp::ProgramPath()); }

std::wstring UpdateFolderPath() {
    const std::wstring folder = ProgramFolder();
    return folder.empty() ? std::wstring() : folder + L"\\update";
}

bool IsFolderWritable(const std::wstring& folder) noexcept {
    try {
        const std::wstring probe = folder + L"\\" + kPartialPrefix + L"write-" + std::to_wstring(::GetCurrentProcessId());
        framework::UniqueKernelHandle file(::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                                         FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE,
                                                         nullptr));
        return static_cast<bool>(file);
    } catch (...) {
        return false;
    }
}

bool IsProgramFolderWritable() noexcept {
    try {
        const std::wstring folder = ProgramFolder();
        return !folder.empty() && IsFolderWritable(folder);
    } catch (...) {
        return false;
    }
}

UpdateState LoadUpdateState(const std::wstring& updateFolder) {
    const std::optional<std::string> text = ReadWholeFile(updateFolder + L"\\" + kStateFile, kMaxStateBytes);
    return text ? ReadUpdateState(*text) : UpdateState{};
}

bool SaveUpdateState(const std::wstring& updateFolder, const UpdateState& state) noexcept {
    try {
        return WriteFileWhole(updateFolder + L"\\" + kStateFile, WriteUpdateState(state));
    } catch (...) {
        return false;
    }
}

bool WriteFileWhole(const std::wstring& path, std::string_view bytes) noexcept {
    try {
        const std::wstring partial = PartialNameOf(path);
        {
            framework::UniqueKernelHandle file(::CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                                             FILE_ATTRIBUTE_NORMAL, nullptr));
            if (!file) return false;
            DWORD written = 0;
            const bool whole = bytes.size() <= MAXDWORD &&
                               ::WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                                           nullptr) &&
                               written == bytes.size();
            // On the disk before the rename makes it count: a power cut
            // never leaves a renamed file that is empty.
            if (!whole || !::FlushFileBuffers(file.Get())) {
                file.Reset();
                ::DeleteFileW(partial.c_str());
                return false;
            }
        }
        if (::MoveFileExW(partial.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            return true;
        }
        ::DeleteFileW(partial.c_str());
        return false;
    } catch (...) {
        return false;
    }
}

std::optional<std::string> ReadWholeFile(const std::wstring& path, std::size_t maxBytes) {
    framework::UniqueKernelHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size{};
    if (!file || !::GetFileSizeEx(file.Get(), &size) || size.QuadPart < 0 ||
        static_cast<unsigned long long>(size.QuadPart) > maxBytes) {
        return std::nullopt;
    }
    std::string bytes(static_cast<std::size_t>(size.QuadPart), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        DWORD got = 0;
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 20));
        if (!::ReadFile(file.Get(), bytes.data() + done, want, &got, nullptr) || got == 0) return std::nullopt;
        done += got;
    }
    return bytes;
}

FolderLock FolderLock::Take(const std::wstring& updateFolder, bool makeFolder) noexcept {
    FolderLock lock;
    try {
        if (updateFolder.empty()) return lock;
        if (makeFolder && !::CreateDirectoryW(updateFolder.c_str(), nullptr) &&
            ::GetLastError() != ERROR_ALREADY_EXISTS) {
            return lock;
        }
        const std::wstring path = updateFolder + L"\\" + kLockFile;
        // No sharing: a second opener fails until this handle closes, and
        // closing (or the process ending) deletes the file.
        lock.m_file.Reset(::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                        FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    } catch (...) {
        lock.m_file.Reset();
    }
    return lock;
}

}  // namespace update
