#include "app/PlayerFolder.h"

#include <windows.h>

#include "framework/Text.h"
#include "framework/WinApp.h"
#include "game/ScreenshotNaming.h"

namespace app {

std::wstring PlayerFolder(std::u16string_view title) {
    wchar_t value[MAX_PATH];
    const DWORD length = ::GetEnvironmentVariableW(L"LOCALAPPDATA", value, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return std::wstring();
    std::wstring base(value, length);
    while (!base.empty() && (base.back() == L'\\' || base.back() == L'/')) base.pop_back();
    if (base.empty()) return std::wstring();
    const std::wstring name = title.empty() ? std::wstring(framework::WinApp::AppName()) : framework::Wide(title);
    return base + L"\\" + game::SafeFileName(name, L"GameClient");
}

}  // namespace app
