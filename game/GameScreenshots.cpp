#include "game/GameScreenshots.h"

#include "framework/Text.h"
#include "framework/WinApp.h"
#include "game/Screenshot.h"
#include "game/ScreenshotNaming.h"

namespace game {

std::optional<std::wstring> GameScreenshots::Take(HWND window, HWND page, const std::u16string& title) {
    if (page == nullptr || !::IsWindowVisible(window) || ::IsIconic(window)) return std::nullopt;
    RECT area{};
    ::GetWindowRect(page, &area);
    const std::wstring name = SafeFileName(framework::Wide(title), framework::WinApp::AppName());
    const ScreenshotResult result = SaveScreenshot(area, name);
    return result.saved ? L"截图已保存：" + result.path : L"截图未能保存：" + DescribeFailure(result.error);
}

bool GameScreenshots::AllowFromPage(HWND window, HWND page) noexcept {
    if (page == nullptr) return false;
    RECT area{};
    ::GetWindowRect(page, &area);
    return AreaShowsWindow(window, area) && m_pageLimit.Allow(::GetTickCount64());
}

}  // namespace game
