#pragma once
// Runs the account lookups off the GUI thread, each on a thread of its own,
// so that no window waits for the platform service. A finished lookup
// leaves its answer in a mailbox shared with its window and rings the
// window with a posted message; the window takes the answers on its own
// thread. The lookup threads never touch a window: they post, and only
// while the mailbox is open. Abort closes it, drops what nobody took and
// ends the requests under way; Stop also waits for the threads, so that
// none outlives its runner by more than its own bound.
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "config/LauncherConfig.h"
#include "framework/Handles.h"
#include "framework/Http.h"
#include "game/Lookups.h"

namespace game {

enum class LookupKind { UserName, ServerName, ChatUrl };

// What one lookup gave back, ready to be stored by its window.
struct LookupAnswer {
    LookupKind kind = LookupKind::UserName;
    LookupOutcome outcome;
    // Set when the outcome is taken: the user name, the server name or the
    // chat page's address.
    std::u16string text;
    // Server name only: the configured title with the name appended, as the
    // title has always been extended.
    std::u16string titleWithServerName;
};

// A lookup as a thread runs it: from its own copy of what it needs, ended
// early through `abort`.
using LookupJob = std::function<LookupAnswer(framework::HttpAbort& abort)>;

LookupJob UserNameJob(const config::GlobalSettings& settings);
LookupJob ServerNameJob(const config::GlobalSettings& settings, const std::string& serverNumber);
LookupJob ChatUrlJob(const config::GlobalSettings& settings);

class LookupRunner {
public:
    LookupRunner();
    ~LookupRunner();
    LookupRunner(const LookupRunner&) = delete;
    LookupRunner& operator=(const LookupRunner&) = delete;

    // Where each answer is announced: `message` posted to `window`, without
    // parameters. Set before the first Start.
    void NotifyTo(HWND window, UINT message) noexcept;
    // Runs the job on a new thread; false when none could be started (the
    // lookup then does not happen, as after a quiet transport failure).
    bool Start(LookupJob job) noexcept;
    // The answers that arrived since the last call, in the order they came.
    std::vector<LookupAnswer> TakeAnswers();
    // Every started lookup has ended and its answer, if any, was taken.
    bool Idle() const noexcept;
    // Drops the answers not yet taken and every later one, and ends the
    // requests under way; their threads finish by themselves. Safe to call
    // more than once.
    void Abort() noexcept;
    // Abort, then wait for the threads, at most as long as a lookup may
    // take anyway. Safe to call more than once.
    void Stop() noexcept;
    // Abort, and wait for nothing: each thread ends by itself within its
    // lookup's own bound, holding its share of the mailbox. For a window that
    // goes while its owner lives on and must not stop answering the player.
    void Release() noexcept;

    struct Mailbox;

private:
    std::shared_ptr<Mailbox> m_mailbox;
    std::vector<framework::UniqueKernelHandle> m_threads;
};

}  // namespace game
