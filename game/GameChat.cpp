#include "game/GameChat.h"

#include "chat/GmChatWnd.h"
#include "game/GameButtons.h"
#include "game/GameDialogCallback.h"
#include "game/GamePage.h"
#include "game/GamePlacement.h"
#include "game/ScaledLayout.h"
#include "game/WindowRects.h"

namespace game {

GameChat::GameChat(config::ConfigStore& config, const skin::DisplayScale& scale, GameButtons& buttons,
                   GamePlacement& placement, GamePage& page) noexcept
    : m_config(config), m_scale(scale), m_buttons(buttons), m_placement(placement), m_page(page) {}

GameChat::~GameChat() = default;

// The chat window speaks to the game window only through what it is given here.
void GameChat::Create(HWND window, UINT blinkTick) {
    m_owner = window;
    m_blinkTick = blinkTick;
    GmChatOwner owner{m_config};
    owner.pageObject = m_page.ChatPageObject();
    owner.scale = &m_scale;
    owner.gmButton = m_buttons.FindByType(kGmButtonType);
    owner.relayout = [this] { m_placement.Relayout(m_scale); };
    const ChatGeometry chat = ScaledChatGeometry(m_scale, owner.pageWidth, owner.pageHeight, owner.border, 0, 0, 0, 0);
    m_window = std::make_unique<CGmChatWnd>(std::move(owner));
    if (!m_window->Create(RECT{0, 0, chat.width, chat.height})) {
        m_window.reset();
        return;
    }
    // Laid out at its own scale, which on another monitor may not be the game window's.
    const SIZE size = m_window->WindowSize();
    const Point at = ChatWindowPosition(ToBox(m_placement.WorkArea()), size.cx, size.cy);
    ::MoveWindow(m_window->Hwnd(), at.x, at.y, size.cx, size.cy, FALSE);
}

void GameChat::Show() {
    if (!m_window) return;
    ::ShowWindow(m_window->Hwnd(), SW_SHOWNORMAL);
    ::SetForegroundWindow(m_window->Hwnd());
    m_buttons.EndBlink(m_scale);
}

void GameChat::Hide() const noexcept {
    if (m_window) ::ShowWindow(m_window->Hwnd(), SW_HIDE);
}

void GameChat::OnPageCall(DISPID id, DISPPARAMS* params) {
    if (!m_window) return;
    if (id == GameDialogCallback::kGetGsName) {
        m_window->ShowGmName(params);
    } else if (id == GameDialogCallback::kGetNewMsg) {
        StartBlink();
    }
}

bool GameChat::TakeEnterPressed() noexcept { return m_window && m_window->TakeEnterPressed(); }

void GameChat::StartBlink() { m_buttons.StartBlink(m_owner, m_blinkTick); }

void GameChat::Close() noexcept { m_window.reset(); }

}  // namespace game
