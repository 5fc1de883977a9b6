#include "game/Screenshot.h"

#include <shlobj.h>
#include <knownfolders.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "framework/ComPtr.h"
#include "framework/Gdi.h"
#include "framework/GdiPlus.h"
#include "framework/Handles.h"
#include "framework/Image.h"
#include "framework/SystemFunction.h"
#include "game/PageScreenshotRules.h"
#include "game/ScreenshotNaming.h"

namespace game {
namespace {

// The screen's pixels in `area`, top row first, 32 bits each (blue, green,
// red, unused).
struct ScreenPixels {
    framework::UniqueBitmap bitmap;
    void* bits = nullptr;
    int width = 0;
    int height = 0;
};

HRESULT ReadScreen(const RECT& area, ScreenPixels& pixels) noexcept {
    pixels.width = area.right - area.left;
    pixels.height = area.bottom - area.top;
    if (pixels.width <= 0 || pixels.height <= 0) return E_INVALIDARG;
    const BITMAPINFO info = framework::TopDownBgra32(pixels.width, pixels.height);
    framework::WindowDc screen(nullptr);
    if (screen.Get() == nullptr) return E_FAIL;
    pixels.bitmap.Reset(::CreateDIBSection(screen.Get(), &info, DIB_RGB_COLORS, &pixels.bits, nullptr, 0));
    if (!pixels.bitmap) return E_OUTOFMEMORY;
    framework::UniqueMemoryDc memory(::CreateCompatibleDC(screen.Get()));
    if (!memory) return E_OUTOFMEMORY;
    framework::SelectScope select(memory.Get(), pixels.bitmap.Get());
    // Layered windows over the page are part of what the player sees.
    if (!::BitBlt(memory.Get(), 0, 0, pixels.width, pixels.height, screen.Get(), area.left, area.top,
                  SRCCOPY | CAPTUREBLT)) {
        return HRESULT_FROM_WIN32(::GetLastError());
    }
    ::GdiFlush();
    return S_OK;
}

HRESULT EncodePng(const ScreenPixels& pixels, std::vector<std::uint8_t>& png) {
    Gdiplus::Bitmap bitmap(pixels.width, pixels.height, pixels.width * 4, PixelFormat32bppRGB,
                           static_cast<BYTE*>(pixels.bits));
    if (bitmap.GetLastStatus() != Gdiplus::Ok) return E_FAIL;
    return framework::EncodePng(bitmap, png);
}

HRESULT PicturesFolder(std::wstring& folder) {
    PWSTR path = nullptr;
    // The folder as it is: one that does not exist is no place to write to.
    const HRESULT hr = ::SHGetKnownFolderPath(FOLDERID_Pictures, 0, nullptr, &path);
    if (SUCCEEDED(hr) && path != nullptr) folder = path;
    ::CoTaskMemFree(path);
    return FAILED(hr) ? hr : (folder.empty() ? E_FAIL : S_OK);
}

HRESULT MakeFolder(const std::wstring& folder) {
    if (::CreateDirectoryW(folder.c_str(), nullptr)) return S_OK;
    const DWORD error = ::GetLastError();
    if (error != ERROR_ALREADY_EXISTS) return HRESULT_FROM_WIN32(error);
    const DWORD attributes = ::GetFileAttributesW(folder.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return S_OK;
    return HRESULT_FROM_WIN32(ERROR_DIRECTORY);
}

// A new file with the bytes, or nothing at all: a file cut short by a full
// disk is removed again.
HRESULT WriteNewFile(const std::wstring& path, const std::vector<std::uint8_t>& bytes) {
    framework::UniqueKernelHandle file(
        ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return HRESULT_FROM_WIN32(::GetLastError());
    std::size_t done = 0;
    while (done < bytes.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 20));
        DWORD written = 0;
        if (!::WriteFile(file.Get(), bytes.data() + done, chunk, &written, nullptr) || written == 0) {
            const DWORD error = ::GetLastError();
            file.Reset();
            ::DeleteFileW(path.c_str());
            return HRESULT_FROM_WIN32(error != ERROR_SUCCESS ? error : ERROR_WRITE_FAULT);
        }
        done += written;
    }
    return S_OK;
}

CalendarTime Now() {
    SYSTEMTIME t{};
    ::GetLocalTime(&t);
    return CalendarTime{t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond};
}

}  // namespace

ScreenshotResult SaveScreenshot(const RECT& area, const std::wstring& name) noexcept {
    ScreenshotResult result;
    try {
        const CalendarTime time = Now();
        ScreenPixels pixels;
        std::vector<std::uint8_t> png;
        std::wstring pictures;
        if (FAILED(result.error = ReadScreen(area, pixels))) return result;
        if (FAILED(result.error = EncodePng(pixels, png))) return result;
        if (FAILED(result.error = PicturesFolder(pictures))) return result;
        for (int attempt = 1;; ++attempt) {
            const std::optional<ScreenshotPath> path = ScreenshotPathFor(pictures, name, time, attempt);
            if (!path) {
                result.error = HRESULT_FROM_WIN32(attempt == 1 ? ERROR_FILENAME_EXCED_RANGE : ERROR_FILE_EXISTS);
                return result;
            }
            if (attempt == 1 && FAILED(result.error = MakeFolder(path->folder))) return result;
            result.error = WriteNewFile(path->file, png);
            if (result.error == HRESULT_FROM_WIN32(ERROR_FILE_EXISTS)) continue;
            if (FAILED(result.error)) return result;
            result.saved = true;
            result.path = path->file;
            return result;
        }
    } catch (...) {
        result.saved = false;
        result.error = E_OUTOFMEMORY;
        return result;
    }
}

std::wstring DescribeFailure(HRESULT error) {
    wchar_t* text = nullptr;
    const DWORD length =
        ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                         nullptr, static_cast<DWORD>(error), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring description = length > 0 && text != nullptr ? std::wstring(text, length) : std::wstring();
    ::LocalFree(text);
    for (wchar_t& c : description) {
        if (c == L'\r' || c == L'\n') c = L' ';
    }
    while (!description.empty() && description.back() == L' ') description.pop_back();
    if (description.empty()) {
        wchar_t code[16];
        ::wsprintfW(code, L"0x%08X", static_cast<unsigned>(error));
        description = code;
    }
    return description;
}

namespace {

// Windows 8 and later keep windows they do not show (those of other virtual
// desktops, suspended apps, the text input host) visible but cloaked, some
// of them over the whole screen. Windows 7 cloaks nothing and refuses the
// attribute.
bool Cloaked(HWND hwnd) noexcept {
    using GetAttributeFn = HRESULT(WINAPI*)(HWND, DWORD, void*, DWORD);
    static const GetAttributeFn getAttribute =
        framework::ModuleFunction<GetAttributeFn>(::LoadLibraryW(L"dwmapi.dll"), "DwmGetWindowAttribute");
    constexpr DWORD kCloaked = 14;  // DWMWA_CLOAKED
    DWORD cloaked = 0;
    return getAttribute != nullptr && SUCCEEDED(getAttribute(hwnd, kCloaked, &cloaked, sizeof cloaked)) &&
           cloaked != 0;
}

}  // namespace

// Top-level windows above it in the z-order, topmost ones included; a
// window of ours (the GM chat) counts as much as another program's.
bool AreaShowsWindow(HWND window, const RECT& area) noexcept {
    if (window == nullptr || ::GetForegroundWindow() != window) return false;
    try {
        std::vector<Rect> above;
        for (HWND other = ::GetWindow(window, GW_HWNDPREV); other != nullptr; other = ::GetWindow(other, GW_HWNDPREV)) {
            RECT r{};
            if (!::IsWindowVisible(other) || ::IsIconic(other) || Cloaked(other) || !::GetWindowRect(other, &r)) {
                continue;
            }
            above.push_back(Rect{r.left, r.top, r.right, r.bottom});
        }
        return !AreaCovered(Rect{area.left, area.top, area.right, area.bottom}, above);
    } catch (...) {
        return false;
    }
}

}  // namespace game
