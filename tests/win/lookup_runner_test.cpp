// The lookups' threads and their mailbox, with jobs of the test's own: the
// answers reach the window's thread only through its message queue, in the
// order they come, and nothing reaches it once the runner is stopped.
#include <gtest/gtest.h>
#include <windows.h>
#include <wininet.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "framework/Handles.h"
#include "framework/Http.h"
#include "game/LookupRunner.h"
#include "game/Lookups.h"
#include "tests/win/support/TestHttpServer.h"

namespace {

using game::LookupAnswer;
using game::LookupKind;
using game::LookupRunner;

constexpr UINT kAnswers = WM_APP + 7;

// A window of this thread that only has a queue, as the answers see it.
class LookupRunnerTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_window = ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        ASSERT_NE(m_window, nullptr);
        m_runner.NotifyTo(m_window, kAnswers);
    }
    void TearDown() override {
        m_runner.Stop();
        ::DestroyWindow(m_window);
    }

    // Waits (a hang guard only) for the next announcement of answers.
    bool Rung(DWORD boundMs = 10000) {
        const DWORD start = ::GetTickCount();
        MSG msg;
        while (::GetTickCount() - start < boundMs) {
            if (::PeekMessageW(&msg, m_window, kAnswers, kAnswers, PM_REMOVE)) return true;
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_POSTMESSAGE);
        }
        return false;
    }
    bool Quiet() {
        MSG msg;
        return !::PeekMessageW(&msg, m_window, kAnswers, kAnswers, PM_REMOVE);
    }

    static game::LookupJob Answering(LookupKind kind, std::u16string text, HANDLE waitFor = nullptr) {
        return [=](framework::HttpAbort&) {
            if (waitFor != nullptr) ::WaitForSingleObject(waitFor, 10000);
            LookupAnswer answer;
            answer.kind = kind;
            answer.outcome.taken = true;
            answer.text = text;
            return answer;
        };
    }

    HWND m_window = nullptr;
    LookupRunner m_runner;
};

framework::UniqueKernelHandle Event() {
    return framework::UniqueKernelHandle(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
}

TEST_F(LookupRunnerTest, AnswersArriveThroughTheQueueInTheOrderTheyCome) {
    const framework::UniqueKernelHandle later = Event();
    ASSERT_TRUE(m_runner.Start(Answering(LookupKind::UserName, u"slow", later.Get())));
    ASSERT_TRUE(m_runner.Start(Answering(LookupKind::ServerName, u"fast")));

    ASSERT_TRUE(Rung());
    std::vector<LookupAnswer> answers = m_runner.TakeAnswers();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].kind, LookupKind::ServerName);
    EXPECT_EQ(answers[0].text, u"fast");
    EXPECT_FALSE(m_runner.Idle());

    ::SetEvent(later.Get());
    ASSERT_TRUE(Rung());
    answers = m_runner.TakeAnswers();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].text, u"slow");
    while (!m_runner.Idle()) ::Sleep(5);
    EXPECT_TRUE(m_runner.TakeAnswers().empty());
}

TEST_F(LookupRunnerTest, NothingComesOnceAborted) {
    const framework::UniqueKernelHandle release = Event();
    ASSERT_TRUE(m_runner.Start(Answering(LookupKind::UserName, u"taken-never")));
    ASSERT_TRUE(Rung());  // answered, but not yet taken when the window goes
    ASSERT_TRUE(m_runner.Start(Answering(LookupKind::ServerName, u"too late", release.Get())));

    m_runner.Abort();
    EXPECT_TRUE(m_runner.TakeAnswers().empty()) << "what nobody took is dropped";
    EXPECT_FALSE(m_runner.Start(Answering(LookupKind::ChatUrl, u"after"))) << "no lookup starts after";
    ::SetEvent(release.Get());
    m_runner.Stop();  // waits for the thread that answered too late
    EXPECT_TRUE(Quiet()) << "nothing is posted after the abort";
    EXPECT_TRUE(m_runner.TakeAnswers().empty());
    EXPECT_TRUE(m_runner.Idle());
}

TEST_F(LookupRunnerTest, ALookupThatThrowsEndsWithoutAnAnswer) {
    ASSERT_TRUE(m_runner.Start([](framework::HttpAbort&) -> LookupAnswer { throw std::runtime_error("no"); }));
    while (!m_runner.Idle()) ::Sleep(5);
    EXPECT_TRUE(Quiet());
    EXPECT_TRUE(m_runner.TakeAnswers().empty());
}

TEST(HttpAbort, AnAbortedLookupIsNoRefusalWhateverComesBack) {
    testing_support::TestHttpServer server;
    // The service refuses, but only after the lookup was ended.
    server.Serve("/api", {testing_support::CannedReply::Kind::Normal, 500, "{}", "", 50, 1500});
    framework::HttpAbort abort;
    game::FetchResult result;
    result.ok = true;
    std::thread lookup(
        [&] { result = game::FetchText(server.Url("/api"), L"refused", framework::HttpLimits(), &abort); });
    for (int i = 0; i < 500 && server.Requests().empty(); ++i) ::Sleep(10);
    ASSERT_EQ(server.Requests().size(), 1u);
    abort.Abort();
    lookup.join();
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.failureText, nullptr);
}

TEST(HttpAbort, ARequestAfterTheAbortFailsAtOnceWithoutGoingOut) {
    testing_support::TestHttpServer server;
    server.Serve("/api", {testing_support::CannedReply::Kind::Normal, 200, "{}"});
    framework::HttpAbort abort;
    EXPECT_FALSE(abort.Aborted());
    {
        const framework::HttpResponse response =
            framework::HttpSession(framework::HttpLimits(), &abort).Get(server.Url("/api"));
        EXPECT_TRUE(response.Ok());
        EXPECT_EQ(response.body, "{}");
    }
    abort.Abort();
    EXPECT_TRUE(abort.Aborted());
    const framework::HttpResponse response =
        framework::HttpSession(framework::HttpLimits(), &abort).Get(server.Url("/api"));
    EXPECT_EQ(response.failure, framework::HttpFailure::Open);
    EXPECT_EQ(response.error, static_cast<DWORD>(ERROR_INTERNET_OPERATION_CANCELLED));
    EXPECT_EQ(server.Requests().size(), 1u);
}

}  // namespace
