#include "config/ConfigStore.h"

#include "framework/GdiPlus.h"

#include <cstring>
#include <string>

#include "framework/ComPtr.h"

namespace config {
namespace {

constexpr wchar_t kCaption[] = L"启动失败";
constexpr wchar_t kCreateMapFileFail[] = L"CreateMapFile fail";
constexpr wchar_t kNoPackage[] = L"没有附加配置文件,请打包配置文件";
constexpr wchar_t kOpenZipFail[] = L"OpenZip失败";
constexpr wchar_t kReadDocumentFail[] = L"读取ini文件失败";
constexpr wchar_t kLoadDocumentFail[] = L"装载ini文件失败";
constexpr wchar_t kReadPictureFail[] = L"读取图片失败";

// A stream over its own copy of the bytes; the copy is freed with the last reference.
framework::ComPtr<IStream> StreamOver(const std::vector<std::uint8_t>& bytes) {
    HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, bytes.empty() ? 1 : bytes.size());
    if (memory == nullptr) return nullptr;
    if (void* target = ::GlobalLock(memory)) {
        if (!bytes.empty()) std::memcpy(target, bytes.data(), bytes.size());
        ::GlobalUnlock(memory);
    }
    framework::ComPtr<IStream> stream;
    if (FAILED(::CreateStreamOnHGlobal(memory, TRUE, stream.Put()))) {
        ::GlobalFree(memory);
        return nullptr;
    }
    // The HGLOBAL may be larger than asked for; the stream must end with the bytes.
    ULARGE_INTEGER size;
    size.QuadPart = bytes.size();
    stream->SetSize(size);
    return stream;
}

}  // namespace

std::wstring PackagePath() {
    const DWORD needed = ::GetCurrentDirectoryW(0, nullptr);
    std::wstring path(needed, L'\0');
    const DWORD length = needed == 0 ? 0 : ::GetCurrentDirectoryW(needed, path.data());
    path.resize(length < needed ? length : 0);
    if (!path.empty() && path.back() != L'\\') path += L'\\';
    return path + L"config.zip";
}

void ShowStartupError(const wchar_t* text) noexcept { ::MessageBoxW(nullptr, text, kCaption, MB_OK); }

bool ConfigStore::OpenPackage() {
    // Shared for deleting too: an update started by another client of this
    // installation renames the package aside while this one reads it
    // (the mapping keeps the bytes it was made on).
    framework::UniqueKernelHandle file(::CreateFileW(PackagePath().c_str(), GENERIC_READ,
                                                     FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                                     FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;

    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file.Get(), &size)) size.QuadPart = 0;

    framework::UniqueKernelHandle mapping(::CreateFileMappingW(file.Get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
    if (!mapping) {
        ShowStartupError(kCreateMapFileFail);
        return false;
    }
    framework::UniqueMappedView view(::MapViewOfFile(mapping.Get(), FILE_MAP_READ, 0, 0, 0));
    if (!view) return false;
    if (size.QuadPart <= 0) {
        ShowStartupError(kNoPackage);
        return false;
    }
    if (static_cast<unsigned long long>(size.QuadPart) > SIZE_MAX ||
        !m_archive.Open(view.Get(), static_cast<std::size_t>(size.QuadPart))) {
        ShowStartupError(kOpenZipFail);
        return false;
    }
    m_file = std::move(file);
    m_mapping = std::move(mapping);
    m_view = std::move(view);
    return true;
}

bool ConfigStore::ReadEntry(const char* entryName, const wchar_t* failureText, std::vector<std::uint8_t>& bytes) {
    // A broken or oversized entry is as unusable as a missing one; the
    // player is told the same thing.
    if (m_archive.ReadEntry(entryName, bytes) != EntryStatus::Ok) {
        ShowStartupError(failureText);
        return false;
    }
    return true;
}

bool ConfigStore::LoadDocument(const char* entryName) {
    std::vector<std::uint8_t> bytes;
    if (!ReadEntry(entryName, kReadDocumentFail, bytes)) return false;
    if (!m_document.Load(bytes.data(), bytes.size())) {
        ShowStartupError(kLoadDocumentFail);
        return false;
    }
    return true;
}

bool ConfigStore::ParseSettings() { return config::ParseSettings(m_document, m_settings); }

bool ConfigStore::LoadPackageImage(const char* entryName, framework::CImage& image) {
    std::vector<std::uint8_t> bytes;
    if (!ReadEntry(entryName, kReadPictureFail, bytes)) return false;
    const framework::ComPtr<IStream> stream = StreamOver(bytes);
    return stream && SUCCEEDED(image.Load(stream.Get()));
}

bool ConfigStore::LoadOptionalPackageImage(const char* entryName, framework::CImage& image) {
    std::vector<std::uint8_t> bytes;
    if (m_archive.ReadEntry(entryName, bytes) != EntryStatus::Ok) return false;
    const framework::ComPtr<IStream> stream = StreamOver(bytes);
    return stream && SUCCEEDED(image.Load(stream.Get()));
}

bool ConfigStore::LoadPackageBitmap(const char* entryName, Gdiplus::Bitmap** bitmap) {
    *bitmap = nullptr;
    std::vector<std::uint8_t> bytes;
    if (!ReadEntry(entryName, kReadPictureFail, bytes)) return false;
    const framework::ComPtr<IStream> stream = StreamOver(bytes);
    if (!stream) return false;
    // The bitmap keeps its own reference on the stream, and so its bytes.
    Gdiplus::Bitmap* decoded = Gdiplus::Bitmap::FromStream(stream.Get(), FALSE);
    if (decoded == nullptr || decoded->GetLastStatus() != Gdiplus::Ok || decoded->GetWidth() == 0) {
        // Handing on a picture that is not one would leave the launcher an
        // invisible window that nobody can close.
        delete decoded;
        ShowStartupError(kReadPictureFail);
        return false;
    }
    *bitmap = decoded;
    return true;
}

}  // namespace config
