#pragma once
// The game window's sound: the player's choice (the sound button, its key,
// the page, the system's mixer) over the process's audio sessions, silent
// while the window hides in the notification area, and heard again on a new
// default device. Each change that may show on the sound buttons answers
// whether the player's choice changed.
#include <windows.h>

#include <memory>

#include "game/AudioDeviceWatch.h"
#include "game/ProcessSound.h"
#include "game/SoundRules.h"

namespace game {

class GameSound {
public:
    // `sound` is the process's, which outlives the window; without it the
    // window keeps one of its own.
    explicit GameSound(ProcessSound* sound);

    // The player's choice from the start: a mute the system kept from an
    // earlier run, ended before it could give the sound back, is not it.
    // `deviceMessage` is posted to `window` at each new default device.
    void Start(HWND window, UINT deviceMessage);
    void Stop() noexcept { m_devices.Stop(); }

    // A new default device gives the process new sessions, heard until told otherwise.
    void Apply() noexcept;
    // The game is silent before it is out of sight.
    void Hide() noexcept;
    void Show() noexcept;
    // Back from the system's mixer: true when the player set another choice there.
    bool FollowSession() noexcept;
    // The button switches what the player hears, which the mixer may have changed.
    void Toggle() noexcept;
    void SetOff(bool off) noexcept;
    // The process may end with WM_ENDSESSION, without a word to the window:
    // the system keeps the session's mute for the next start.
    void OnEndSession(bool ending) noexcept;

    bool PlayerMuted() const noexcept { return m_state.PlayerMuted(); }
    const SoundState& State() const noexcept { return m_state; }
    ProcessSound& Process() noexcept { return *m_sound; }
    const AudioDeviceWatch& Devices() const noexcept { return m_devices; }

private:
    std::unique_ptr<ProcessSound> m_own;
    ProcessSound* m_sound;
    SoundState m_state;
    AudioDeviceWatch m_devices;
};

}  // namespace game
