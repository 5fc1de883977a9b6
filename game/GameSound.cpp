#include "game/GameSound.h"

#include "game/GameButtons.h"

namespace game {

GameSound::GameSound(ProcessSound* sound, const GameButtons& buttons)
    : m_buttons(buttons),
      m_own(sound != nullptr ? nullptr : std::make_unique<ProcessSound>()),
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

void GameSound::Show(const skin::DisplayScale& scale) {
    m_state.Show();
    Apply();
    ShowOnButtons(scale);
}

void GameSound::FollowSession(const skin::DisplayScale& scale) {
    const bool before = m_state.PlayerMuted();
    m_state.FollowSession(m_sound->SessionMuted());
    if (m_state.PlayerMuted() != before) ShowOnButtons(scale);
}

void GameSound::Toggle(const skin::DisplayScale& scale) {
    m_state.FollowSession(m_sound->SessionMuted());
    m_state.TogglePlayerMuted();
    Apply();
    ShowOnButtons(scale);
}

void GameSound::SetOff(bool off, const skin::DisplayScale& scale) {
    m_state.SetPlayerMuted(off);
    Apply();
    ShowOnButtons(scale);
}

void GameSound::ShowOnButtons(const skin::DisplayScale& scale) const {
    m_buttons.ShowSoundPictures(scale, m_state.PlayerMuted());
}

void GameSound::OnEndSession(bool ending) noexcept {
    if (ending) m_sound->Restore();
}

}  // namespace game
