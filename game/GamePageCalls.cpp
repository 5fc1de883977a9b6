#include "game/GamePageCalls.h"

#include "framework/Gdi.h"
#include "game/GameButtons.h"
#include "game/GameChat.h"
#include "game/GameFrame.h"
#include "game/GamePage.h"
#include "game/GamePlacement.h"
#include "game/GameRules.h"
#include "game/GameScreenshots.h"
#include "game/GameSound.h"

namespace game {

void GamePageCalls::Attach(HWND window, UINT endMessage) noexcept {
    m_window = window;
    m_endMessage = endMessage;
}

// The page is inside its own call into us: the browser must not be torn
// down before that call returns.
void GamePageCalls::EndGameFromPage(bool relaunch) { ::PostMessageW(m_window, m_endMessage, relaunch ? 1 : 0, 0); }

void GamePageCalls::SetPageLink(const std::u16string& link) {
    if (!IsWebAddress(link)) return;
    if (CxSkinButton* button = m_rooms.buttons.FindByType(kPageLinkType)) button->SetLinkTarget(link);
}

void GamePageCalls::SetPageTitle(const std::u16string& text) {
    m_rooms.frame.SetPageTitle(text);
    m_rooms.placement.Relayout(m_rooms.scale);
    framework::RepaintNow(m_rooms.page.BrowserHwnd());
}

void GamePageCalls::ShowChatButtonAgain() { m_rooms.buttons.ShowChatButtonAgain(); }

void GamePageCalls::ForwardChatCall(DISPID id, DISPPARAMS* params) { m_rooms.chat.OnPageCall(id, params); }

void GamePageCalls::RelayoutIfRestored() {
    if (m_rooms.placement.HasRestoreRect()) m_rooms.placement.Relayout(m_rooms.scale);
}

void GamePageCalls::SetSoundOffFromPage(bool off) {
    m_rooms.sound.SetOff(off, m_rooms.scale);
}

void GamePageCalls::TakeScreenshotFromPage() { m_rooms.screenshots.TakeFromPage(m_window); }

void GamePageCalls::OnDocumentComplete(DISPPARAMS* params) {
    if (m_rooms.page.Browser() == nullptr || params == nullptr || params->cArgs < 2) return;
    const std::u16string url = EventUrl(params->rgvarg[0]);
    m_rooms.frame.TakeServerIndex(url);
    const ScriptTarget target = m_rooms.page.OnDocumentComplete(*params, url, m_rooms.config.Global().maxheader);
    if (target != ScriptTarget::GameDocument) return;
    if (CxSkinButton* reload = m_rooms.buttons.FindByType(kReloadType)) ::EnableWindow(reload->Hwnd(), TRUE);
}

void GamePageCalls::SendMouse(int kind, POINT screen, bool shift) {
    const RECT normal = m_rooms.placement.NormalPosition();
    const EdgeSizes& edges = m_rooms.frame.Edges();
    const auto point = MapToPage(screen.x, screen.y, normal.left, normal.top, edges.h[1], edges.w[3],
                                 m_rooms.placement.IsMaximised(), m_rooms.placement.IsFullScreen());
    if (!point) return;
    // The page is zoomed to the window's scale and counts in its own pixels.
    m_rooms.page.SendMouse(kind, {m_rooms.scale.Units(point->x), m_rooms.scale.Units(point->y)}, shift);
}

}  // namespace game
