#pragma once
// Whether the game may be heard: the player's own choice (the sound button,
// its key, the page) and the boss key or the tray, which silence the game
// while its window is hidden whatever the player chose.
#include <optional>
#include <string>

namespace game {

class SoundState {
public:
    explicit SoundState(bool playerMuted = false) noexcept : m_playerMuted(playerMuted) {}

    bool PlayerMuted() const noexcept { return m_playerMuted; }
    bool Hidden() const noexcept { return m_hidden; }
    // What the process's audio must be: silent while hidden, else as the player chose.
    bool Silenced() const noexcept { return m_playerMuted || m_hidden; }

    void SetPlayerMuted(bool muted) noexcept { m_playerMuted = muted; }
    void TogglePlayerMuted() noexcept { m_playerMuted = !m_playerMuted; }

    // The window hides. `sessionMuted` is the audio's own state just before,
    // when it could be read: the player may have silenced the game from the
    // system's mixer, and showing the window again must give that back too.
    // Hiding a hidden window changes nothing: the state read then is our own.
    void Hide(std::optional<bool> sessionMuted) noexcept {
        if (m_hidden) return;
        if (sessionMuted) m_playerMuted = *sessionMuted;
        m_hidden = true;
    }
    void Show() noexcept { m_hidden = false; }
    // The audio's own state read while the window is in sight (it comes back
    // to the front, the player presses the sound button): a change the player
    // made in the system's mixer is the player's choice. While hidden the
    // state read is the client's own silence and tells nothing.
    void FollowSession(std::optional<bool> sessionMuted) noexcept {
        if (!m_hidden && sessionMuted) m_playerMuted = *sessionMuted;
    }

private:
    bool m_playerMuted;
    bool m_hidden = false;
};

// The second argument of the page's action 7: "1" silences, "0" lets the
// sound through, anything else means nothing.
std::optional<bool> SoundOffFromPage(const std::wstring& argument);

// The instance started on a confirmed close learns the player's choice from
// this variable of its environment. Not an argument: the first argument is
// the launcher's start address, and an address may be anything.
constexpr wchar_t kSoundOffVariable[] = L"GAMECLIENT_SOUND_OFF";
constexpr wchar_t kSoundOffValue[] = L"1";
bool SoundOffHandedOver(const std::wstring& value);

}  // namespace game
