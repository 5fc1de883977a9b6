#pragma once
// The game window's sound: the player's choice (the sound button, its key,
// the page, the system's mixer) over the process's audio sessions, silent
// while the window hides in the notification area, and heard again on a new
// default device; the sound buttons show the player's choice.
#include <windows.h>

#include <memory>

#include "game/AudioDeviceWatch.h"
#include "game/ProcessSound.h"
#include "game/SoundRules.h"
#include "skin/DisplayScale.h"

namespace game {

class GameButtons;

class GameSound {
public:
    // `sound` is the process's, which outlives the window; without it the
    // window keeps one of its own.
    GameSound(ProcessSound* sound, const GameButtons& buttons);

    // The player's choice from the start: a mute the system kept from an
    // earlier run, ended before it could give the sound back, is not it.
    // `deviceMessage` is posted to `window` at each new default device.
    void Start(HWND window, UINT deviceMessage);
    void Stop() noexcept { m_devices.Stop(); }

    // A new default device gives the process new sessions, heard until told otherwise.
    void Apply() noexcept;
    // The game is silent before it is out of sight; back in sight, the
    // choice may have come from the system's mixer at hiding.
    void Hide() noexcept;
    void Show(const skin::DisplayScale& scale);
    // Back from the system's mixer, the sound button shows what the player set there.
    void FollowSession(const skin::DisplayScale& scale);
    // The button switches what the player hears, which the mixer may have changed.
    void Toggle(const skin::DisplayScale& scale);
    void SetOff(bool off, const skin::DisplayScale& scale);
    // The sound buttons show the choice again.
    void ShowOnButtons(const skin::DisplayScale& scale) const;
    // The process may end with WM_ENDSESSION, without a word to the window:
    // the system keeps the session's mute for the next start.
    void OnEndSession(bool ending) noexcept;

    bool PlayerMuted() const noexcept { return m_state.PlayerMuted(); }
    const SoundState& State() const noexcept { return m_state; }
    ProcessSound& Process() noexcept { return *m_sound; }
    const AudioDeviceWatch& Devices() const noexcept { return m_devices; }

private:
    const GameButtons& m_buttons;
    std::unique_ptr<ProcessSound> m_own;
    ProcessSound* m_sound;
    SoundState m_state;
    AudioDeviceWatch m_devices;
};

}  // namespace game
