#include "framework/WinApp.h"

#include <string>

namespace framework {

WinApp* WinApp::s_current = nullptr;

WinApp::WinApp() noexcept { s_current = this; }

WinApp::~WinApp() {
    if (s_current == this) s_current = nullptr;
}

bool WinApp::InitInstance() { return true; }

int WinApp::ExitInstance() { return m_exitCode; }

int WinApp::Run(HINSTANCE instance) noexcept {
    m_instance = instance;
    try {
        if (InitInstance()) {
            MSG msg;
            BOOL got;
            while ((got = ::GetMessageW(&msg, nullptr, 0, 0)) != 0 && got != -1) {
                ::TranslateMessage(&msg);
                ::DispatchMessageW(&msg);
            }
            m_exitCode = got == 0 ? static_cast<int>(msg.wParam) : 1;
        }
        return ExitInstance();
    } catch (...) {
        // Nothing may escape to the C run time's unhandled-exception path,
        // which would leave the player with a crash dialog instead of an end.
        return 1;
    }
}

std::wstring WinApp::ProgramPath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return std::wstring();
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

const wchar_t* WinApp::AppName() noexcept {
    static wchar_t name[MAX_PATH] = L"";
    if (name[0] == L'\0') {
        wchar_t path[MAX_PATH];
        const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
        if (length == 0 || length >= MAX_PATH) return L"GameClient";
        const wchar_t* start = path;
        for (const wchar_t* p = path; *p != L'\0'; ++p) {
            if (*p == L'\\' || *p == L'/') start = p + 1;
        }
        std::wstring file(start);
        const std::wstring::size_type dot = file.rfind(L'.');
        if (dot != std::wstring::npos && dot != 0) file.resize(dot);
        lstrcpynW(name, file.c_str(), MAX_PATH);
    }
    return name;
}

int WinApp::MessageBoxFromResource(UINT stringId, UINT type) noexcept {
    const HINSTANCE instance = s_current != nullptr ? s_current->Instance() : ::GetModuleHandleW(nullptr);
    const wchar_t* text = nullptr;
    const int length = ::LoadStringW(instance, stringId, reinterpret_cast<wchar_t*>(&text), 0);
    const std::wstring message = length > 0 ? std::wstring(text, static_cast<std::size_t>(length)) : std::wstring();
    return ::MessageBoxW(::GetActiveWindow(), message.c_str(), AppName(), type);
}

}  // namespace framework
