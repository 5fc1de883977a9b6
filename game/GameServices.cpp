#include "game/GameServices.h"

#include <mmsystem.h>
#include <shellapi.h>
#include <wininet.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/Text.h"
#include "framework/WinApp.h"
#include "game/SoundRules.h"

namespace game {
namespace {

// The window of the icon shown now: all the shell needs to remove it.
std::atomic<HWND> g_shownTrayOwner{nullptr};

constexpr wchar_t kCrashRestartVariable[] = L"GAMECLIENT_CRASH_RESTART";

}  // namespace

TrayIcon::~TrayIcon() { Remove(); }

bool TrayIcon::Add(HWND owner, HICON icon, std::u16string_view tip) noexcept {
    Remove();
    m_data = NOTIFYICONDATAW{};
    m_data.cbSize = sizeof m_data;
    m_data.hWnd = owner;
    m_data.uID = kTrayIconId;
    m_data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    m_data.uCallbackMessage = kTrayMessage;
    m_data.hIcon = icon;
    // The setting's 63 characters; a pair of surrogates is never split.
    std::size_t units = tip.size() < 63 ? tip.size() : 63;
    if (units == 63 && tip[62] >= 0xD800 && tip[62] <= 0xDBFF) --units;
    for (std::size_t i = 0; i < units; ++i) m_data.szTip[i] = static_cast<wchar_t>(tip[i]);
    m_data.szTip[units] = L'\0';
    m_shown = ::Shell_NotifyIconW(NIM_ADD, &m_data) != FALSE;
    if (m_shown) g_shownTrayOwner.store(owner);
    return m_shown;
}

void TrayIcon::Remove() noexcept {
    if (!m_shown) return;
    HWND owner = m_data.hWnd;
    g_shownTrayOwner.compare_exchange_strong(owner, nullptr);
    ::Shell_NotifyIconW(NIM_DELETE, &m_data);
    m_shown = false;
}

void RemoveShownTrayIcon() noexcept {
    const HWND owner = g_shownTrayOwner.exchange(nullptr);
    if (owner == nullptr) return;
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = owner;
    data.uID = kTrayIconId;
    ::Shell_NotifyIconW(NIM_DELETE, &data);
}

bool BlinkTimer::Start(HWND target, UINT message, UINT periodMs) noexcept {
    Stop();
    m_target = Target{target, message};
    m_id = ::timeSetEvent(periodMs, 100, &BlinkTimer::Tick, reinterpret_cast<DWORD_PTR>(&m_target),
                          TIME_PERIODIC | TIME_CALLBACK_FUNCTION | TIME_KILL_SYNCHRONOUS);
    return m_id != 0;
}

void BlinkTimer::Stop() noexcept {
    if (m_id == 0) return;
    // Synchronous: no tick runs after this returns.
    ::timeKillEvent(m_id);
    m_id = 0;
}

void CALLBACK BlinkTimer::Tick(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) noexcept {
    const auto* target = reinterpret_cast<const Target*>(user);
    ::PostMessageW(target->window, target->message, 0, 0);
}

bool Confirm(HWND owner, std::u16string_view question, const std::wstring& caption) {
    constexpr UINT kConfirmStyle = 0x3101;  // OK and Cancel, Cancel the default, modal to everything
    return ::MessageBoxW(owner, framework::Wide(question).c_str(), caption.c_str(), kConfirmStyle) == IDOK;
}

int ClearUrlCache() noexcept {
    int deleted = 0;
    DWORD size = 0;
    HANDLE find = ::FindFirstUrlCacheEntryW(nullptr, nullptr, &size);
    if (find != nullptr) {  // an entry that fits no buffer at all cannot be
        ::FindCloseUrlCache(find);
        return 0;
    }
    if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return 0;
    std::vector<std::uint8_t> buffer(size);
    auto* entry = reinterpret_cast<INTERNET_CACHE_ENTRY_INFOW*>(buffer.data());
    find = ::FindFirstUrlCacheEntryW(nullptr, entry, &size);
    if (find == nullptr) return 0;
    if (::DeleteUrlCacheEntryW(entry->lpszSourceUrlName)) ++deleted;
    for (;;) {
        size = static_cast<DWORD>(buffer.size());
        if (::FindNextUrlCacheEntryW(find, entry, &size)) {
            if (::DeleteUrlCacheEntryW(entry->lpszSourceUrlName)) ++deleted;
            continue;
        }
        if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER) break;
        buffer.resize(size);
        entry = reinterpret_cast<INTERNET_CACHE_ENTRY_INFOW*>(buffer.data());
        size = static_cast<DWORD>(buffer.size());
        if (!::FindNextUrlCacheEntryW(find, entry, &size)) break;
        if (::DeleteUrlCacheEntryW(entry->lpszSourceUrlName)) ++deleted;
    }
    ::FindCloseUrlCache(find);
    return deleted;
}

bool StartProgram(const ProgramStart& how, PROCESS_INFORMATION* started) noexcept {
    try {
        const std::wstring path = how.program.empty() ? framework::WinApp::ProgramPath() : how.program;
        if (path.empty()) return false;
        std::wstring commandLine = L"\"" + path + L"\"";
        if (!how.arguments.empty()) commandLine += L" " + how.arguments;
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        // The new process inherits this one's environment: set for the
        // moment it is made, the variables go to it and to nothing else.
        if (how.soundOff) ::SetEnvironmentVariableW(kSoundOffVariable, kSoundOffValue);
        if (how.afterCrash) ::SetEnvironmentVariableW(kCrashRestartVariable, L"1");
        if (how.variable != nullptr) ::SetEnvironmentVariableW(how.variable, how.value.c_str());
        const BOOL made = ::CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                           nullptr, &startup, &process);
        if (how.soundOff) ::SetEnvironmentVariableW(kSoundOffVariable, nullptr);
        if (how.afterCrash) ::SetEnvironmentVariableW(kCrashRestartVariable, nullptr);
        if (how.variable != nullptr) ::SetEnvironmentVariableW(how.variable, nullptr);
        if (!made) return false;
        if (started != nullptr) {
            *started = process;
        } else {
            ::CloseHandle(process.hThread);
            ::CloseHandle(process.hProcess);
        }
        return true;
    } catch (...) {
        return false;
    }
}

bool RelaunchSelf(bool soundOff, bool afterCrash) noexcept {
    ProgramStart how;
    how.soundOff = soundOff;
    how.afterCrash = afterCrash;
    return StartProgram(how, nullptr);
}

bool TakeHandedOverCrashRestart() noexcept {
    wchar_t value[4] = L"";
    const DWORD length = ::GetEnvironmentVariableW(kCrashRestartVariable, value, 4);
    if (length == 0 && ::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return false;
    ::SetEnvironmentVariableW(kCrashRestartVariable, nullptr);
    return length == 1 && value[0] == L'1';
}

bool TakeHandedOverSoundOff() noexcept {
    wchar_t value[8] = L"";
    const DWORD length = ::GetEnvironmentVariableW(kSoundOffVariable, value, 8);
    if (length == 0 && ::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return false;
    ::SetEnvironmentVariableW(kSoundOffVariable, nullptr);
    return length > 0 && length < 8 && SoundOffHandedOver(value);
}

}  // namespace game
