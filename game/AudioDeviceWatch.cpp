#include "game/AudioDeviceWatch.h"

#include <new>

#include "framework/ComObject.h"
#include "framework/Lock.h"

namespace game {

// Free-threaded and counted for itself: the system may hold it, and call
// it, a moment after the watch has let it go.
class AudioDeviceWatch::Notifier final : public IMMNotificationClient {
public:
    Notifier(HWND window, UINT message) noexcept : m_window(window), m_message(message) {}

    // The window is never reached again.
    void Detach() noexcept {
        framework::ExclusiveLock hold(m_lock);
        m_window = nullptr;
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        return framework::QueryFromTable(iid, out, {{IID_IUnknown, this}, {__uuidof(IMMNotificationClient), this}});
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(::InterlockedIncrement(&m_refs)); }
    ULONG STDMETHODCALLTYPE Release() override {
        const LONG left = ::InterlockedDecrement(&m_refs);
        if (left == 0) delete this;
        return static_cast<ULONG>(left);
    }

    HRESULT STDMETHODCALLTYPE OnDefaultDeviceChanged(EDataFlow flow, ERole, LPCWSTR) override {
        if (flow != eRender && flow != eAll) return S_OK;
        framework::SharedLock hold(m_lock);
        if (m_window != nullptr) ::PostMessageW(m_window, m_message, 0, 0);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnDeviceStateChanged(LPCWSTR, DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnDeviceAdded(LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnDeviceRemoved(LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnPropertyValueChanged(LPCWSTR, const PROPERTYKEY) override { return S_OK; }

private:
    ~Notifier() = default;

    LONG m_refs = 1;
    SRWLOCK m_lock = SRWLOCK_INIT;
    HWND m_window;
    const UINT m_message;
};

bool AudioDeviceWatch::Start(HWND window, UINT message) noexcept {
    Stop();
    if (FAILED(::CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_INPROC_SERVER,
                                  __uuidof(IMMDeviceEnumerator), reinterpret_cast<void**>(m_devices.Put())))) {
        return false;
    }
    Notifier* client = new (std::nothrow) Notifier(window, message);
    if (client == nullptr) return false;
    m_client = framework::ComPtr<IMMNotificationClient>::Attach(client);
    if (FAILED(m_devices->RegisterEndpointNotificationCallback(client))) {
        Stop();
        return false;
    }
    return true;
}

void AudioDeviceWatch::Stop() noexcept {
    if (m_client) {
        if (m_devices) m_devices->UnregisterEndpointNotificationCallback(m_client.Get());
        // A call already running in the system's thread finds no window.
        static_cast<Notifier*>(m_client.Get())->Detach();
    }
    m_client.Reset();
    m_devices.Reset();
}

IMMNotificationClient* AudioDeviceWatch::Client() const noexcept { return m_client.Get(); }

}  // namespace game
