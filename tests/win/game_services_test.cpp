// The game window's system services against the real (Wine) services.
#include <gtest/gtest.h>
#include <windows.h>
#include <wininet.h>

#include <string>

#include "framework/Window.h"
#include "game/GameServices.h"

namespace {

constexpr UINT kTick = WM_APP + 3;

class TickCounter : public framework::Window {
public:
    int ticks = 0;

protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == kTick) {
            ++ticks;
            return 0;
        }
        return Default();
    }
};

void PumpFor(DWORD ms) {
    const DWORD start = ::GetTickCount();
    MSG msg;
    while (::GetTickCount() - start < ms) {
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
        ::Sleep(5);
    }
}

TEST(GameServices, BlinkTicksArriveAsMessagesAndStopWithTheTimer) {
    TickCounter window;
    ASSERT_TRUE(window.CreateEx(0, framework::PlainWindowClass(), L"", WS_POPUP, RECT{0, 0, 10, 10}, nullptr, 0));
    game::BlinkTimer timer;
    ASSERT_TRUE(timer.Start(window.Hwnd(), kTick, 40));
    ASSERT_TRUE(timer.Start(window.Hwnd(), kTick, 40));  // a restart leaves one timer
    for (int i = 0; i < 100 && window.ticks < 3; ++i) PumpFor(20);
    EXPECT_GE(window.ticks, 3);
    timer.Stop();
    EXPECT_FALSE(timer.IsRunning());
    PumpFor(60);  // ticks already posted
    const int stopped = window.ticks;
    PumpFor(200);
    EXPECT_EQ(window.ticks, stopped);
}

TEST(GameServices, ClearingTheUrlCacheDeletesEveryEntry) {
    wchar_t file[MAX_PATH];
    for (int i = 0; i < 3; ++i) {
        const std::wstring url = L"http://127.0.0.1/cached/" + std::to_wstring(i) + L".png";
        ASSERT_TRUE(::CreateUrlCacheEntryW(url.c_str(), 0, L"png", file, 0));
        HANDLE h = ::CreateFileW(file, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        ::WriteFile(h, "data", 4, &written, nullptr);
        ::CloseHandle(h);
        FILETIME never{};
        ASSERT_TRUE(::CommitUrlCacheEntryW(url.c_str(), file, never, never, NORMAL_CACHE_ENTRY, nullptr, 0,
                                           nullptr, nullptr));
    }
    EXPECT_GE(game::ClearUrlCache(), 3);
    DWORD size = 0;
    HANDLE find = ::FindFirstUrlCacheEntryW(nullptr, nullptr, &size);
    EXPECT_EQ(find, nullptr);
    EXPECT_NE(::GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(game::ClearUrlCache(), 0);  // an empty cache is no error
}

TEST(GameServices, TrayIconComesAndGoes) {
    framework::Window window;
    ASSERT_TRUE(window.CreateEx(0, framework::PlainWindowClass(), L"", WS_POPUP, RECT{0, 0, 10, 10}, nullptr, 0));
    game::TrayIcon icon;
    HICON hicon = ::LoadIconW(nullptr, IDI_APPLICATION);
    EXPECT_TRUE(icon.Add(window.Hwnd(), hicon, std::u16string(100, u't')));
    EXPECT_TRUE(icon.IsShown());
    EXPECT_EQ(std::wstring(icon.Tip()), std::wstring(63, L't'));
    // 63 characters of a Chinese tip, a pair of surrogates never split.
    EXPECT_TRUE(icon.Add(window.Hwnd(), hicon, std::u16string(62, u'\u670D') + u"\U0001F600"));
    EXPECT_EQ(std::wstring(icon.Tip()), std::wstring(62, L'\u670D'));
    icon.Remove();
    EXPECT_FALSE(icon.IsShown());
}

}  // namespace
