#pragma once
// The client process's own sound on or off: the mute of its default audio
// session (the one every stream of the embedded browser and its plug-ins
// joins unless it names another) on the default playback devices. Other
// programs' sound is never touched. Without a playback device there is no
// session, and switching does nothing.
//
// The system keeps a session's mute for the program's next start, and the
// player may change it in the system's volume mixer at any moment: the
// client never trusts its own memory of the session, it reads the session.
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
    // Lets every session be heard again.
    ~ProcessSound() { Restore(); }
    ProcessSound(const ProcessSound&) = delete;
    ProcessSound& operator=(const ProcessSound&) = delete;

    // Silences the process or lets it be heard, on every session it has,
    // those of a default device that changed since included. Each session
    // whose own state differs is set, whatever the client asked before.
    void SetMuted(bool muted) noexcept;
    // What the client asked for last.
    bool IsMuted() const noexcept { return m_muted; }
    // The mute of the session on today's default device, which the system's
    // mixer may have changed meanwhile; none without a playback device.
    std::optional<bool> SessionMuted() noexcept;
    // The session on today's default device, for another view of it (the
    // tests stand for the system's mixer with it); null without a device.
    framework::ComPtr<ISimpleAudioVolume> CurrentSession() noexcept {
        return framework::ComPtr<ISimpleAudioVolume>::Copy(TakeDefaultSessions());
    }
    // Every session heard: the state the system keeps for the next start,
    // which begins with its sound on. Run at the end of the process and of
    // the player's session (log-off, shut-down); must run before COM ends.
    void Restore() noexcept;

private:
    struct Session {
        std::wstring device;
        framework::ComPtr<ISimpleAudioVolume> volume;
    };
    // Adds the sessions on the default playback devices not held yet and
    // answers the one on the default console device, or null.
    ISimpleAudioVolume* TakeDefaultSessions() noexcept;
    // Each session held whose own state is not `muted`.
    void SetEvery(bool muted) noexcept;

    std::vector<Session> m_sessions;
    bool m_muted = false;
};

}  // namespace game
