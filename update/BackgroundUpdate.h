#pragma once
// The update check of one client start, on a thread of its own, so that no
// window waits for the update server, and the download after it while the
// player plays. The thread never touches a window: it keeps what the title
// band should tell and rings the window that asked with a posted message;
// the window takes the text on its own thread. A closing client ends the
// requests under way and waits for the thread only briefly: what it leaves
// half-written is a partial download, which the next start deletes.
#include <windows.h>

#include <memory>
#include <optional>
#include <string>

#include "framework/Handles.h"
#include "update/UpdateCheck.h"

namespace update {

class BackgroundUpdate {
public:
    BackgroundUpdate();
    ~BackgroundUpdate();
    BackgroundUpdate(const BackgroundUpdate&) = delete;
    BackgroundUpdate& operator=(const BackgroundUpdate&) = delete;

    // Starts the check; at most once. False when no thread could start (the
    // client then simply does not update this time).
    bool Start(CheckSetup setup) noexcept;
    // Where news goes: `message` posted to `window`, without parameters;
    // a null window hears nothing more. May come before Start. A window that comes while there is
    // news hears of it at once.
    void NotifyTo(HWND window, UINT message) noexcept;
    // What the title band should show now, once; none when nothing new.
    std::optional<std::u16string> TakeNotice();
    // The check's result once it has ended.
    std::optional<CheckResult> Result() const;
    // Ends the requests under way and waits for the thread at most `waitMs`.
    void Stop(DWORD waitMs) noexcept;

    struct Shared;

private:
    std::shared_ptr<Shared> m_shared;
    framework::UniqueKernelHandle m_thread;
    bool m_started = false;
};

}  // namespace update
