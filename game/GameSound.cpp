#include "game/GameSound.h"

namespace game {

GameSound::GameSound(ProcessSound* sound)
    : m_own(sound != nullptr ? nullptr : std::make_unique<ProcessSound>()),
      m_sound(sound != nullptr ? sound : m_own.get()),
      m_state(m_sound->IsMuted()) {}

void GameSound::Start(HWND window, UINT deviceMessage) {
    Apply();
    m_devices.Start(window, deviceMessage);
}

void GameSound::Apply() noexcept { m_sound->SetMuted(m_state.Silenced()); }

void GameSound::Hide() noexcept {
    m_state.Hide(m_sound->SessionMuted());
    Apply();
}

void GameSound::Show() noexcept {
    m_state.Show();
    Apply();
}

bool GameSound::FollowSession() noexcept {
    const bool before = m_state.PlayerMuted();
    m_state.FollowSession(m_sound->SessionMuted());
    return m_state.PlayerMuted() != before;
}

void GameSound::Toggle() noexcept {
    m_state.FollowSession(m_sound->SessionMuted());
    m_state.TogglePlayerMuted();
    Apply();
}

void GameSound::SetOff(bool off) noexcept {
    m_state.SetPlayerMuted(off);
    Apply();
}

void GameSound::OnEndSession(bool ending) noexcept {
    if (ending) m_sound->Restore();
}

}  // namespace game
