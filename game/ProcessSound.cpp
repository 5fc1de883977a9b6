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

void ProcessSound::TakeDefaultSessions() noexcept {
    try {
        framework::ComPtr<IMMDeviceEnumerator> devices;
        if (FAILED(::CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_INPROC_SERVER,
                                      __uuidof(IMMDeviceEnumerator), reinterpret_cast<void**>(devices.Put())))) {
            return;
        }
        // Pages play on the default device of either role; they are one device on most machines.
        for (ERole role : {eConsole, eMultimedia}) {
            framework::ComPtr<IMMDevice> device;
            if (FAILED(devices->GetDefaultAudioEndpoint(eRender, role, device.Put()))) continue;
            const std::wstring id = DeviceId(device.Get());
            bool held = false;
            for (const Session& session : m_sessions) held = held || session.device == id;
            if (held) continue;
            Session session;
            session.device = id;
            session.volume = DefaultSessionOf(device.Get());
            if (!session.volume || FAILED(session.volume->GetMute(&session.original))) continue;
            m_sessions.push_back(std::move(session));
        }
    } catch (...) {
        // Out of memory: the sessions held so far are all there is.
    }
}

void ProcessSound::SetMuted(bool muted) noexcept {
    if (muted == m_muted) return;
    m_muted = muted;
    TakeDefaultSessions();
    for (const Session& session : m_sessions) session.volume->SetMute(muted ? TRUE : FALSE, nullptr);
}

void ProcessSound::TakeOverAfterCrash(bool muted) noexcept {
    m_muted = muted;
    TakeDefaultSessions();
    for (Session& session : m_sessions) {
        session.original = FALSE;
        session.volume->SetMute(muted ? TRUE : FALSE, nullptr);
    }
}

std::optional<bool> ProcessSound::SessionMuted() noexcept {
    TakeDefaultSessions();
    if (m_sessions.empty()) return std::nullopt;
    BOOL muted = FALSE;
    if (FAILED(m_sessions.front().volume->GetMute(&muted))) return std::nullopt;
    return muted != FALSE;
}

void ProcessSound::Restore() noexcept {
    for (const Session& session : m_sessions) session.volume->SetMute(session.original, nullptr);
    m_sessions.clear();
    m_muted = false;
}

}  // namespace game
