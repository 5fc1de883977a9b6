#include "game/ProcessSound.h"

#include <mmdeviceapi.h>

namespace game {
namespace {

// The device's identifier, which stays the same while the default changes.
std::wstring DeviceId(IMMDevice* device) {
    LPWSTR id = nullptr;
    if (FAILED(device->GetId(&id)) || id == nullptr) return std::wstring();
    std::wstring result(id);
    ::CoTaskMemFree(id);
    return result;
}

framework::ComPtr<ISimpleAudioVolume> DefaultSessionOf(IMMDevice* device) {
    framework::ComPtr<IAudioSessionManager> manager;
    if (FAILED(device->Activate(__uuidof(IAudioSessionManager), CLSCTX_INPROC_SERVER, nullptr,
                                reinterpret_cast<void**>(manager.Put())))) {
        return nullptr;
    }
    // No session identifier: the process's default session, not shared with other processes.
    framework::ComPtr<ISimpleAudioVolume> volume;
    if (FAILED(manager->GetSimpleAudioVolume(nullptr, FALSE, volume.Put()))) return nullptr;
    return volume;
}

}  // namespace

ISimpleAudioVolume* ProcessSound::TakeDefaultSessions() noexcept {
    ISimpleAudioVolume* current = nullptr;
    try {
        framework::ComPtr<IMMDeviceEnumerator> devices;
        if (FAILED(::CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_INPROC_SERVER,
                                      __uuidof(IMMDeviceEnumerator), reinterpret_cast<void**>(devices.Put())))) {
            return nullptr;
        }
        // Pages play on the default device of either role; they are one device on most machines.
        for (ERole role : {eConsole, eMultimedia}) {
            framework::ComPtr<IMMDevice> device;
            if (FAILED(devices->GetDefaultAudioEndpoint(eRender, role, device.Put()))) continue;
            const std::wstring id = DeviceId(device.Get());
            ISimpleAudioVolume* held = nullptr;
            for (const Session& session : m_sessions) {
                if (session.device == id) held = session.volume.Get();
            }
            if (held == nullptr) {
                Session session;
                session.device = id;
                session.volume = DefaultSessionOf(device.Get());
                if (!session.volume) continue;
                held = session.volume.Get();
                m_sessions.push_back(std::move(session));
            }
            if (current == nullptr) current = held;
        }
    } catch (...) {
        // Out of memory: the sessions held so far are all there is.
    }
    return current;
}

void ProcessSound::SetEvery(bool muted) noexcept {
    const BOOL wanted = muted ? TRUE : FALSE;
    for (const Session& session : m_sessions) {
        BOOL now = !wanted;
        if (FAILED(session.volume->GetMute(&now)) || now != wanted) session.volume->SetMute(wanted, nullptr);
    }
}

void ProcessSound::SetMuted(bool muted) noexcept {
    m_muted = muted;
    TakeDefaultSessions();
    SetEvery(muted);
}

std::optional<bool> ProcessSound::SessionMuted() noexcept {
    ISimpleAudioVolume* current = TakeDefaultSessions();
    BOOL muted = FALSE;
    if (current == nullptr || FAILED(current->GetMute(&muted))) return std::nullopt;
    return muted != FALSE;
}

void ProcessSound::Restore() noexcept {
    SetEvery(false);
    m_sessions.clear();
    m_muted = false;
}

}  // namespace game
