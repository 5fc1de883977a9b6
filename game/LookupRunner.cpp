#include "game/LookupRunner.h"

#include <process.h>

#include <cstdint>
#include <utility>

#include "framework/Lock.h"

namespace game {

using framework::ExclusiveLock;

// Shared by the runner and its threads: whichever lets go last frees it, so
// a thread that outlives its window still has somewhere to put its answer.
struct LookupRunner::Mailbox {
    SRWLOCK lock = SRWLOCK_INIT;
    bool open = true;
    HWND window = nullptr;
    UINT message = 0;
    std::vector<LookupAnswer> answers;
    std::vector<std::shared_ptr<framework::HttpAbort>> aborts;

    void Deliver(LookupAnswer answer) {
        ExclusiveLock hold(lock);
        if (!open) return;
        answers.push_back(std::move(answer));
        // Posted under the lock: Stop cannot close the mailbox, and the
        // window cannot go, between the test and the post. A post that
        // fails (a full queue) leaves the answer for the next one.
        if (window != nullptr) ::PostMessageW(window, message, 0, 0);
    }
};

namespace {

struct Work {
    std::shared_ptr<LookupRunner::Mailbox> mailbox;
    std::shared_ptr<framework::HttpAbort> abort;
    LookupJob job;
};

unsigned __stdcall RunLookup(void* param) noexcept {
    const std::unique_ptr<Work> work(static_cast<Work*>(param));
    try {
        work->mailbox->Deliver(work->job(*work->abort));
    } catch (...) {
        // A lookup that cannot even make its answer (out of memory) ends as
        // quietly as one whose connection broke.
    }
    return 0;
}

}  // namespace

LookupJob UserNameJob(const config::GlobalSettings& settings) {
    return [settings](framework::HttpAbort& abort) {
        LookupAnswer answer;
        answer.kind = LookupKind::UserName;
        answer.outcome = LookupUserName(settings, answer.text, framework::HttpLimits(), &abort);
        return answer;
    };
}

LookupJob ServerNameJob(const config::GlobalSettings& settings, const std::string& serverNumber) {
    return [settings, serverNumber](framework::HttpAbort& abort) {
        LookupAnswer answer;
        answer.kind = LookupKind::ServerName;
        std::u16string name;
        std::u16string title = settings.title;
        answer.outcome = LookupServerName(settings, serverNumber, name, title, framework::HttpLimits(), &abort);
        if (answer.outcome.taken) {
            answer.text = std::move(name);
            answer.titleWithServerName = std::move(title);
        }
        return answer;
    };
}

LookupJob ChatUrlJob(const config::GlobalSettings& settings) {
    return [settings](framework::HttpAbort& abort) {
        LookupAnswer answer;
        answer.kind = LookupKind::ChatUrl;
        answer.outcome = LookupChatUrl(settings, answer.text, framework::HttpLimits(), &abort);
        return answer;
    };
}

LookupRunner::LookupRunner() : m_mailbox(std::make_shared<Mailbox>()) {}

LookupRunner::~LookupRunner() { Stop(); }

void LookupRunner::NotifyTo(HWND window, UINT message) noexcept {
    ExclusiveLock hold(m_mailbox->lock);
    if (!m_mailbox->open) return;
    m_mailbox->window = window;
    m_mailbox->message = message;
}

bool LookupRunner::Start(LookupJob job) noexcept {
    try {
        auto abort = std::make_shared<framework::HttpAbort>();
        {
            ExclusiveLock hold(m_mailbox->lock);
            if (!m_mailbox->open) return false;
            m_mailbox->aborts.push_back(abort);
        }
        auto work = std::make_unique<Work>(Work{m_mailbox, std::move(abort), std::move(job)});
        m_threads.reserve(m_threads.size() + 1);
        // _beginthreadex rather than CreateThread: the lookup uses the C run time.
        const std::uintptr_t thread = ::_beginthreadex(nullptr, 0, &RunLookup, work.get(), 0, nullptr);
        if (thread == 0) return false;
        work.release();
        m_threads.emplace_back(reinterpret_cast<HANDLE>(thread));
        return true;
    } catch (...) {
        return false;
    }
}

std::vector<LookupAnswer> LookupRunner::TakeAnswers() {
    std::vector<LookupAnswer> taken;
    ExclusiveLock hold(m_mailbox->lock);
    taken.swap(m_mailbox->answers);
    return taken;
}

bool LookupRunner::Idle() const noexcept {
    for (const auto& thread : m_threads) {
        if (::WaitForSingleObject(thread.Get(), 0) != WAIT_OBJECT_0) return false;
    }
    ExclusiveLock hold(m_mailbox->lock);
    return m_mailbox->answers.empty();
}

void LookupRunner::Abort() noexcept {
    std::vector<std::shared_ptr<framework::HttpAbort>> aborts;
    std::vector<LookupAnswer> dropped;
    {
        ExclusiveLock hold(m_mailbox->lock);
        m_mailbox->open = false;
        m_mailbox->window = nullptr;
        aborts.swap(m_mailbox->aborts);
        dropped.swap(m_mailbox->answers);
    }
    for (const auto& abort : aborts) abort->Abort();
}

void LookupRunner::Stop() noexcept {
    Abort();
    // An ended request returns at once. The wait is bounded all the same, by
    // what a lookup may take in all: a WinINet may finish a blocked call
    // before it lets go of the handle closed under it (Wine's does: the call
    // holds a reference to the request, and the socket closes with the last
    // one), and the call then ends only at its own time-out. A thread still
    // running after the bound is left to end by itself, with its own share
    // of the mailbox.
    const ULONGLONG deadline = ::GetTickCount64() + framework::HttpLimits().totalTimeoutMs;
    for (const auto& thread : m_threads) {
        const ULONGLONG now = ::GetTickCount64();
        ::WaitForSingleObject(thread.Get(), now < deadline ? static_cast<DWORD>(deadline - now) : 0);
    }
    m_threads.clear();
}

void LookupRunner::Release() noexcept {
    Abort();
    m_threads.clear();
}

}  // namespace game
