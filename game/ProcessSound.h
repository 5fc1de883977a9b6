#pragma once
// The client process's own sound on or off: the mute of its default audio
// session (the one every stream of the embedded browser and its plug-ins
// joins unless it names another) on the default playback devices. Other
// programs' sound is never touched. Without a playback device there is no
// session, and switching does nothing.
#include <windows.h>
#include <audiopolicy.h>

#include <optional>
#include <string>
#include <vector>

#include "framework/ComPtr.h"

namespace game {

class ProcessSound {
public:
    ProcessSound() noexcept = default;
    // Gives every session back its state from before the first switch.
    ~ProcessSound() { Restore(); }
    ProcessSound(const ProcessSound&) = delete;
    ProcessSound& operator=(const ProcessSound&) = delete;

    // Silences the process or lets it be heard. The system is asked only
    // when that changes, so that a process which never switches leaves its
    // session alone (a mute the player set in the system's mixer included).
    void SetMuted(bool muted) noexcept;
    // For an instance that restarts a crashed one: the session still holds
    // whatever that one set (the hot key's mute, say), for it could not give
    // it back. Sets the player's choice and leaves the session heard at the end.
    void TakeOverAfterCrash(bool muted) noexcept;
    // What the client asked for last.
    bool IsMuted() const noexcept { return m_muted; }
    // The session's own mute now, which the system's mixer may have changed
    // meanwhile; none without a playback device.
    std::optional<bool> SessionMuted() noexcept;
    // Each session as it was before the client switched it: the system keeps
    // a session's mute for the program's next start, and the client's choice
    // lasts for its process only. Must run before COM ends.
    void Restore() noexcept;

private:
    struct Session {
        std::wstring device;
        framework::ComPtr<ISimpleAudioVolume> volume;
        BOOL original = FALSE;
    };
    // Adds the sessions on the default playback devices not held yet.
    void TakeDefaultSessions() noexcept;

    std::vector<Session> m_sessions;
    bool m_muted = false;
};

}  // namespace game
