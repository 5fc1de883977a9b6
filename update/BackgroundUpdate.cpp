#include "update/BackgroundUpdate.h"

#include <process.h>

#include <cstdint>
#include <utility>

#include "framework/Lock.h"

namespace update {

using framework::ExclusiveLock;

// Shared by the client and the thread: whichever lets go last frees it, so
// a thread that outlives its wait still has somewhere to put its news.
struct BackgroundUpdate::Shared {
    SRWLOCK lock = SRWLOCK_INIT;
    HWND window = nullptr;
    UINT message = 0;
    std::optional<std::u16string> notice;
    std::optional<CheckResult> result;
    unsigned shownPercent = 101;
    framework::HttpAbort abort;
    CheckSetup setup;

    // Posted under the lock, as the lookups do: NotifyTo cannot take the
    // window away between the test and the post.
    void Tell(std::u16string text) {
        ExclusiveLock hold(lock);
        notice = std::move(text);
        if (window != nullptr) ::PostMessageW(window, message, 0, 0);
    }

    // Told once per whole percent: the band is not redrawn for every piece.
    void Progress(const std::string& version, std::uint64_t received, std::uint64_t total) {
        const unsigned percent = Percent(received, total);
        {
            ExclusiveLock hold(lock);
            if (percent == shownPercent) return;
            shownPercent = percent;
        }
        Tell(DownloadProgressText(version, received, total));
    }

    void Finish(const CheckResult& ended) {
        {
            ExclusiveLock hold(lock);
            result = ended;
        }
        if (ended.outcome == CheckOutcome::Staged) Tell(DownloadedText(ended.version));
        if (ended.outcome == CheckOutcome::InstallerNeeded && ended.tellInstaller)
            Tell(InstallerNeededText(ended.version));
    }
};

namespace {

unsigned __stdcall RunCheck(void* param) noexcept {
    const std::unique_ptr<std::shared_ptr<BackgroundUpdate::Shared>> owned(
        static_cast<std::shared_ptr<BackgroundUpdate::Shared>*>(param));
    BackgroundUpdate::Shared& shared = **owned;
    try {
        shared.Finish(CheckForUpdate(shared.setup, shared.abort,
                                     [&shared](const std::string& version, std::uint64_t received,
                                               std::uint64_t total) { shared.Progress(version, received, total); }));
    } catch (...) {
        // A check that cannot even make its result (out of memory) ends as
        // quietly as one whose connection broke.
    }
    return 0;
}

}  // namespace

BackgroundUpdate::BackgroundUpdate() : m_shared(std::make_shared<Shared>()) {}

BackgroundUpdate::~BackgroundUpdate() { Stop(0); }

bool BackgroundUpdate::Start(CheckSetup setup) noexcept {
    if (m_started) return false;
    m_started = true;
    try {
        m_shared->setup = std::move(setup);
        auto param = std::make_unique<std::shared_ptr<Shared>>(m_shared);
        // _beginthreadex rather than CreateThread: the check uses the C run time.
        const std::uintptr_t thread = ::_beginthreadex(nullptr, 0, &RunCheck, param.get(), 0, nullptr);
        if (thread == 0) return false;
        param.release();
        m_thread.Reset(reinterpret_cast<HANDLE>(thread));
        return true;
    } catch (...) {
        return false;
    }
}

void BackgroundUpdate::NotifyTo(HWND window, UINT message) noexcept {
    ExclusiveLock hold(m_shared->lock);
    m_shared->window = window;
    m_shared->message = message;
    if (window != nullptr && m_shared->notice) ::PostMessageW(window, message, 0, 0);
}

std::optional<std::u16string> BackgroundUpdate::TakeNotice() {
    ExclusiveLock hold(m_shared->lock);
    return std::exchange(m_shared->notice, std::nullopt);
}

std::optional<CheckResult> BackgroundUpdate::Result() const {
    ExclusiveLock hold(m_shared->lock);
    return m_shared->result;
}

void BackgroundUpdate::Stop(DWORD waitMs) noexcept {
    {
        ExclusiveLock hold(m_shared->lock);
        m_shared->window = nullptr;
    }
    m_shared->abort.Abort();
    if (m_thread) ::WaitForSingleObject(m_thread.Get(), waitMs);
    m_thread.Reset();
}

}  // namespace update
