#include "game/GameTray.h"

#include "game/GameSound.h"

namespace game {

namespace {

constexpr int kBossKeyId = 0;

}  // namespace

void GameTray::RegisterBossKey(HWND window) noexcept {
    m_window = window;
    m_registered = ::RegisterHotKey(window, kBossKeyId, MOD_ALT, 0x44) != FALSE;
}

void GameTray::Unregister() noexcept {
    m_icon.Remove();
    if (m_registered) ::UnregisterHotKey(m_window, kBossKeyId);
    m_registered = false;
}

void GameTray::Hide(HWND window, HICON icon, std::u16string_view tip) noexcept {
    m_sound.Hide();
    m_icon.Add(window, icon, tip);
    ::ShowWindow(window, SW_HIDE);
}

void GameTray::Show(HWND window, const skin::DisplayScale& scale) {
    ::ShowWindow(window, SW_SHOW);
    m_icon.Remove();
    m_sound.Show(scale);
}

bool GameTray::ShowsWindow(WPARAM id, LPARAM mouseMessage) noexcept {
    if (id != kTrayIconId) return false;
    return mouseMessage == WM_LBUTTONUP || mouseMessage == WM_LBUTTONDBLCLK || mouseMessage == WM_RBUTTONUP;
}

}  // namespace game
