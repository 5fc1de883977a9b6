#include "game/GamePlacement.h"

#include "framework/Monitors.h"
#include "game/GameButtons.h"
#include "game/GameFrame.h"
#include "game/GameLogo.h"
#include "game/GamePage.h"
#include "game/GameRules.h"
#include "game/WindowRects.h"

namespace game {

RECT GamePlacement::WorkArea() const noexcept { return framework::WorkAreaOf(m_window); }

Rect GamePlacement::WindowBox() const noexcept {
    RECT r{};
    ::GetWindowRect(m_window, &r);
    return ToBox(r);
}

WindowState GamePlacement::State() const noexcept {
    if (m_fullScreen) return WindowState::FullScreen;
    return m_maximised ? WindowState::Maximised : WindowState::Normal;
}

RECT GamePlacement::NormalPosition() const noexcept {
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    ::GetWindowPlacement(m_window, &placement);
    return placement.rcNormalPosition;
}

void GamePlacement::CoverWorkArea() const noexcept {
    const RECT wa = WorkArea();
    ::MoveWindow(m_window, wa.left, wa.top, wa.right - wa.left, wa.bottom - wa.top, TRUE);
}

void GamePlacement::UpdateMinimumSize(const skin::DisplayScale& scale) noexcept {
    const auto& g = m_config.Global();
    const Point minimum = MinimumSize(scale.Px(g.minGameWidth), scale.Px(g.minGameHeight), ToBox(WorkArea()));
    m_minWidth = minimum.x;
    m_minHeight = minimum.y;
}

void GamePlacement::CorrectSizing(RECT* proposed) const noexcept {
    if (proposed != nullptr) *proposed = ToRect(game::CorrectSizing(ToBox(*proposed), m_minWidth, m_minHeight));
}

void GamePlacement::Maximise() noexcept {
    m_buttons.ShowForState(true);
    m_maximised = true;
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    ::GetWindowPlacement(m_window, &placement);
    placement.showCmd = SW_SHOWNORMAL;
    placement.rcNormalPosition = framework::ScreenToWorkspace(WorkArea());
    ::SetWindowPlacement(m_window, &placement);
}

void GamePlacement::Restore(const skin::DisplayScale& scale) noexcept {
    m_maximised = false;
    if (!m_restoreRectValid) {
        const auto& g = m_config.Global();
        m_restoreRect = ToRect(game::RestoreRect(ToBox(WorkArea()), scale.Px(g.minGameWidth), scale.Px(g.minGameHeight)));
        m_restoreRectValid = true;
    }
    m_buttons.ShowForState(false);
    ::MoveWindow(m_window, m_restoreRect.left, m_restoreRect.top, m_restoreRect.right - m_restoreRect.left,
                 m_restoreRect.bottom - m_restoreRect.top, TRUE);
}

void GamePlacement::ToggleFullScreen(const skin::DisplayScale& scale) {
    if (m_fullScreen) {
        LeaveFullScreen(scale);
    } else {
        EnterFullScreen();
    }
}

void GamePlacement::EnterFullScreen() {
    m_placement.length = sizeof m_placement;
    ::GetWindowPlacement(m_window, &m_placement);
    RECT window{}, client{};
    ::GetWindowRect(m_window, &window);
    ::GetClientRect(m_window, &client);
    ::ClientToScreen(m_window, reinterpret_cast<POINT*>(&client.left));
    ::ClientToScreen(m_window, reinterpret_cast<POINT*>(&client.right));
    const Rect monitor = ToBox(framework::MonitorRectOf(m_window));
    m_fullScreenRect = ToRect(FullScreenRect(ToBox(window), ToBox(client), monitor));
    m_buttons.HideAll();
    m_logo.Show(false);
    if (const HWND browser = m_page.BrowserHwnd()) {
        ::MoveWindow(browser, 0, 0, m_fullScreenRect.right - m_fullScreenRect.left,
                     m_fullScreenRect.bottom - m_fullScreenRect.top, TRUE);
    }
    ::ShowWindow(m_window, SW_HIDE);
    m_fullScreen = true;
    m_frame.HideBand(true);
    WINDOWPLACEMENT placement = m_placement;
    placement.showCmd = SW_SHOWNORMAL;
    placement.rcNormalPosition = framework::ScreenToWorkspace(m_fullScreenRect);
    ::SetWindowPlacement(m_window, &placement);
}

void GamePlacement::LeaveFullScreen(const skin::DisplayScale& scale) {
    m_buttons.ShowAfterFullScreen();
    m_logo.Show(true);
    m_fullScreen = false;
    m_frame.HideBand(false);
    const RECT& normal = m_placement.rcNormalPosition;
    ::MoveWindow(m_window, normal.left, normal.top, normal.right - normal.left, normal.bottom - normal.top, TRUE);
    ::ShowWindow(m_window, SW_HIDE);
    ::SetWindowPlacement(m_window, &m_placement);
    if (m_maximised) {
        Maximise();
    } else {
        Restore(scale);
    }
    Relayout(scale);
}

void GamePlacement::Relayout(const skin::DisplayScale& scale) const {
    const Rect window = WindowBox();
    m_buttons.Relayout(scale, window.Width(), m_maximised, m_frame.Edges());
    if (const HWND browser = m_page.BrowserHwnd()) {
        const RECT b = ToRect(BrowserRect(window.Width(), window.Height(), m_maximised, m_frame.Edges()));
        ::MoveWindow(browser, b.left, b.top, b.right - b.left, b.bottom - b.top, TRUE);
    }
    ::InvalidateRect(m_window, nullptr, TRUE);
    ::UpdateWindow(m_window);
}

void GamePlacement::FollowScale(const skin::DisplayScale& scale, const RECT* suggested) {
    if (m_fullScreen) return;
    if (m_maximised) {
        Maximise();
    } else if (suggested != nullptr) {
        ::SetWindowPos(m_window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                       suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    Relayout(scale);
}

void GamePlacement::ToggleMaximised(const skin::DisplayScale& scale) {
    if (m_maximised) {
        Restore(scale);
    } else {
        Maximise();
    }
    Relayout(scale);
}

bool GamePlacement::OnTopBandDoubleClick(POINT screen, const skin::DisplayScale& scale) {
    if (m_fullScreen || m_buttons.AnyContains(screen)) return false;
    if (!InTopBand(screen.y, NormalPosition().top, m_frame.Edges().h[1])) return false;
    ToggleMaximised(scale);
    return true;
}

}  // namespace game
