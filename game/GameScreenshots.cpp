#include "game/GameScreenshots.h"

#include "framework/Text.h"
#include "framework/WinApp.h"
#include "game/GameFrame.h"
#include "game/GamePage.h"
#include "game/Screenshot.h"
#include "game/ScreenshotNaming.h"

namespace game {

void GameScreenshots::Take(HWND window) {
    const HWND page = m_page.BrowserHwnd();
    if (page == nullptr || !::IsWindowVisible(window) || ::IsIconic(window)) return;
    RECT area{};
    ::GetWindowRect(page, &area);
    const std::wstring name =
        SafeFileName(framework::Wide(m_config.Global().title), framework::WinApp::AppName());
    const ScreenshotResult result = SaveScreenshot(area, name);
    m_frame.ShowNotice(result.saved ? L"截图已保存：" + result.path : L"截图未能保存：" + DescribeFailure(result.error));
}

void GameScreenshots::TakeFromPage(HWND window) {
    const HWND page = m_page.BrowserHwnd();
    if (page == nullptr) return;
    RECT area{};
    ::GetWindowRect(page, &area);
    if (!AreaShowsWindow(window, area) || !m_pageLimit.Allow(::GetTickCount64())) return;
    Take(window);
}

}  // namespace game
