#pragma once
// Tells a window, by a posted message, that the default playback device
// changed (a headset plugged in, a device chosen in the system's settings):
// the process then has new audio sessions, which must take its mute.
// The system calls the watch on a thread of its own; the window acts on the
// message on its own thread, and nothing reaches it once Stop returns.
#include <windows.h>
#include <mmdeviceapi.h>

#include "framework/ComPtr.h"

namespace game {

class AudioDeviceWatch {
public:
    AudioDeviceWatch() noexcept = default;
    ~AudioDeviceWatch() { Stop(); }
    AudioDeviceWatch(const AudioDeviceWatch&) = delete;
    AudioDeviceWatch& operator=(const AudioDeviceWatch&) = delete;

    // Posts `message` to `window` at each change of a default playback
    // device. False where the system has no device enumerator.
    bool Start(HWND window, UINT message) noexcept;
    // No message is posted after this returns, even by a call in flight.
    void Stop() noexcept;

    // The object the system calls, while watching; no reference added.
    IMMNotificationClient* Client() const noexcept;

private:
    class Notifier;
    framework::ComPtr<IMMDeviceEnumerator> m_devices;
    framework::ComPtr<IMMNotificationClient> m_client;
};

}  // namespace game
