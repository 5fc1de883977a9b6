// The game window's sound switch and screenshots, built from a package of
// the test's own with the stand-in web browser: the sound button and its
// picture, the function keys, the page's actions 7 and 8, the boss key, and
// the PNG files with what the screen shows.
//
// The process's audio session exists only where Wine has a playback device;
// ctest runs GameSound.* a second time with a PulseAudio server of its own
// (tests/win/with_pulse.py, which sets GC_TEST_AUDIO), where it must exist.
#include <gtest/gtest.h>
#include <windows.h>
#include <audiopolicy.h>
#include <mmdeviceapi.h>

#include <algorithm>
#include <cwchar>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "framework/ComPtr.h"
#include "framework/WinApp.h"
#include "game/GameDialog.h"
#include "tests/support/PngWriter.h"
#include "tests/support/ZipWriter.h"
#include "tests/win/support/FakeWebBrowser.h"
#include "tests/win/support/GameWindowHarness.h"
#include "tests/win/support/MessageBoxProbe.h"
#include "tests/win/support/Screenshots.h"
#include "tests/win/support/TempDir.h"

namespace {

using namespace testing_support;
using namespace fakeie;

// Resting colours of the three button strips, 0xRRGGBBAA.
constexpr std::uint32_t kSoundOn = 0x20a040ff, kSoundOff = 0xc02020ff, kCamera = 0x2040c0ff;

// style.png: a grey frame piece, and three button strips of 20 x 12 whose
// pressed and hover rows are darker.
std::string StylePng() {
    const int width = 64, height = 48;
    std::vector<std::uint8_t> pixels(width * height * 4, 0xff);
    auto fill = [&](int x0, int y0, int w, int h, std::uint32_t rgba) {
        for (int y = y0; y < y0 + h; ++y) {
            for (int x = x0; x < x0 + w; ++x) {
                for (int c = 0; c < 4; ++c) pixels[(y * width + x) * 4 + c] = std::uint8_t(rgba >> (24 - 8 * c));
            }
        }
    };
    fill(0, 0, 4, 24, 0x808080ff);
    int x = 4;
    for (std::uint32_t colour : {kSoundOn, kSoundOff, kCamera}) {
        for (int row = 0; row < 3; ++row) fill(x, row * 14, 20, 12, colour - 0x10101000u * std::uint32_t(row));
        x += 20;
    }
    return EncodePng(width, height, pixels);
}

// The title names the folder: 测试<游戏> in GBK, two characters Windows forbids.
std::string Settings() {
    std::string s =
        "[global]\r\nlinkCount=1\r\ntitle=\xb2\xe2\xca\xd4<\xd3\xce\xcf\xb7>\r\ntitlex=10\r\ntitley=2\r\n"
        "titleWidth=600\r\ntitleHeight=16\r\npicCount=4\r\ngameButtonCount=3\r\nmenuCount=2\r\n";
    for (int i = 1; i <= 8; ++i) s += "edgeImage" + std::to_string(i) + "=1\r\n";
    s += "[link1]\r\ntype=4\r\n[gamePic1]\r\nwidth=4\r\nheight=24\r\n";
    for (int i = 0; i < 3; ++i) {
        s += "[gamePic" + std::to_string(i + 2) + "]\r\nx=" + std::to_string(4 + 20 * i) +
             "\r\ny=0\r\nwidth=20\r\nheight=12\r\ninterval=2\r\n";
    }
    s += "[gamebutton1]\r\ntype=19\r\nimage=2\r\nmuteImage=3\r\nx=-40\r\ny=4\r\n"
         "[gamebutton2]\r\ntype=20\r\nimage=4\r\nx=-70\r\ny=4\r\n"
         "[gamebutton3]\r\ntype=8\r\nimage=4\r\nx=-100\r\ny=4\r\nshortCut=9\r\n"
         "[menu1]\r\ntype=4\r\nshortCut=2\r\n[menu2]\r\ntype=5\r\nshortCut=3\r\n";
    return s;
}

COLORREF ScreenPixelAt(HWND window) {
    RECT r{};
    ::GetWindowRect(window, &r);
    HDC dc = ::GetDC(nullptr);
    const COLORREF c = ::GetPixel(dc, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    ::ReleaseDC(nullptr, dc);
    return c;
}

// A page function call through the page's window.external, texts as given.
void CallPage(CGameDialog& w, std::vector<std::wstring> texts, std::optional<int> secondAsNumber = std::nullopt) {
    IDispatch* external = nullptr;
    ASSERT_TRUE(SUCCEEDED(w.Browser()->UIController().GetExternal(&external)));
    std::vector<VARIANT> args;  // last first
    for (auto it = texts.rbegin(); it != texts.rend(); ++it) {
        VARIANT v;
        ::VariantInit(&v);
        v.vt = VT_BSTR;
        v.bstrVal = ::SysAllocString(it->c_str());
        args.push_back(v);
    }
    if (secondAsNumber) {
        VARIANT v;
        ::VariantInit(&v);
        v.vt = VT_I4;
        v.lVal = *secondAsNumber;
        args.insert(args.begin(), v);
    }
    DISPPARAMS params{args.data(), nullptr, static_cast<UINT>(args.size()), 0};
    EXPECT_EQ(external->Invoke(100, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr), S_OK);
    for (VARIANT& v : args) ::VariantClear(&v);
    external->Release();
}

void PressKey(CGameDialog& w, UINT key) {
    FakeWebBrowser* page = FakeWebBrowser::ForHost(w.Browser()->Hwnd());
    MSG msg{page != nullptr ? page->Window() : w.Hwnd(), WM_KEYDOWN, key, 0, 0, {}};
    EXPECT_TRUE(framework::Window::PreTranslate(&msg));
}

class GameMediaTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_fake.Registered());
        m_dir.Write(L"config.zip", BuildZipString({{"config/cg.txt", Settings()},
                                                   {"config/style.png", StylePng()},
                                                   {"config/logo.png", SolidPng(8, 8, 0x102030ff)}}));
        ASSERT_TRUE(m_config.OpenPackage());
        ASSERT_TRUE(m_config.LoadDocument("config/cg.txt"));
        ASSERT_TRUE(m_config.ParseSettings());
    }

    void Run(const std::function<void(TestGameWindow&)>& check) {
        EXPECT_TRUE(RunGameWindow(m_app, m_config, u"http://127.0.0.1:1/game.html", check));
    }

    framework::WinApp m_app;
    FakeWebBrowserRegistration m_fake;
    TempDir m_dir;
    CurrentDirectoryScope m_cwd{m_dir.Path()};
    config::ConfigStore m_config;
};

using GameSound = GameMediaTest;

// Every way to switch the sound, with the button's picture read from the
// screen and the process's session read back where there is one.
TEST_F(GameSound, EveryControlSwitchesThePlayersChoiceAndTheBossKeySilencesWhileHidden) {
    const bool serverRuns = ::GetEnvironmentVariableW(L"GC_TEST_AUDIO", nullptr, 0) != 0;
    MessageBoxWatcher boxes;
    Run([&](TestGameWindow& w) {
        CxSkinButton* button = w.FindButtonByType(19);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(::GetDlgCtrlID(button->Hwnd()), 199);
        const bool device = w.Sound().Process().SessionMuted().has_value();
        if (serverRuns) {
            ASSERT_TRUE(device) << "no playback device although a sound server runs";
        }
        // Each step: what the player chose, whether the game is silent, the button's colour.
        auto expect = [&](const char* what, bool chosenOff, bool silent) {
            SCOPED_TRACE(what);
            EXPECT_EQ(w.Sound().PlayerMuted(), chosenOff);
            EXPECT_EQ(w.Sound().State().Silenced(), silent);
            EXPECT_EQ(w.Sound().Process().IsMuted(), silent);
            if (device) {
                EXPECT_EQ(w.Sound().Process().SessionMuted(), std::optional<bool>(silent));
            } else {
                EXPECT_EQ(w.Sound().Process().SessionMuted(), std::nullopt);
            }
            if (::IsWindowVisible(w.Hwnd()) && !::IsIconic(w.Hwnd())) {
                EXPECT_EQ(ScreenPixelAt(button->Hwnd()), Colour(chosenOff ? kSoundOff : kSoundOn));
            }
        };
        expect("at the start", false, false);
        ::SendMessageW(button->Hwnd(), BM_CLICK, 0, 0);
        expect("the button", true, true);
        ::SendMessageW(button->Hwnd(), BM_CLICK, 0, 0);
        expect("the button again", false, false);
        PressKey(w, VK_F2);
        expect("the key", true, true);
        PressKey(w, VK_F2);
        expect("the key again", false, false);
        CallPage(w, {L"7", L"1"});
        expect("the page's 7 with 1", true, true);
        CallPage(w, {L"7", L"1"});
        expect("and once more", true, true);
        CallPage(w, {L"7", L"yes"});
        expect("7 with another text", true, true);
        CallPage(w, {L"7"}, 0);
        expect("7 with a number", true, true);
        CallPage(w, {L"7"});
        expect("7 alone", true, true);
        CallPage(w, {L"7", L"0"});
        expect("the page's 7 with 0", false, false);

        ::SendMessageW(w.Hwnd(), WM_HOTKEY, 0, 0);
        ASSERT_FALSE(::IsWindowVisible(w.Hwnd()));
        expect("hidden by the boss key", false, true);
        ::SendMessageW(w.Hwnd(), WM_HOTKEY, 0, 0);
        ASSERT_TRUE(::IsWindowVisible(w.Hwnd()));
        expect("shown again", false, false);

        ::SendMessageW(button->Hwnd(), BM_CLICK, 0, 0);
        ::SendMessageW(w.Hwnd(), WM_COMMAND, 188, 0);  // the tray button
        expect("muted, then hidden to the tray", true, true);
        CallPage(w, {L"7", L"0"});
        expect("the page unmutes while hidden", false, true);
        CallPage(w, {L"7", L"1"});
        ::SendMessageW(w.Hwnd(), game::kTrayMessage, game::kTrayIconId, WM_LBUTTONUP);
        ASSERT_TRUE(::IsWindowVisible(w.Hwnd()));
        expect("shown from the tray: still the player's mute", true, true);

        ::SendMessageW(button->Hwnd(), BM_CLICK, 0, 0);
        ::SendMessageW(w.Hwnd(), WM_COMMAND, 187, 0);  // the minimise key's action
        EXPECT_TRUE(::IsIconic(w.Hwnd()));
        expect("minimised is not hidden", false, false);
        ::ShowWindow(w.Hwnd(), SW_RESTORE);
    });
    EXPECT_TRUE(boxes.Seen().empty());
}

std::optional<bool> MixerMuted(ISimpleAudioVolume* mixer) {
    BOOL muted = FALSE;
    if (FAILED(mixer->GetMute(&muted))) return std::nullopt;
    return muted != FALSE;
}

// The player changes the game's mute in the system's mixer while the window
// is up, before the boss key, and at the end of the player's session; and
// the default device changes. The mixer holds a view of its own on the
// session; under Wine, which gives every caller of a process's default
// session a new session and lists none, the test takes the client's own
// session object and changes it behind the client's back.
TEST_F(GameSound, TheSessionChangedFromOutsideIsFollowedAndGivenBackAtTheEnd) {
    framework::ComPtr<ISimpleAudioVolume> mixer;
    MessageBoxWatcher boxes;
    Run([&](TestGameWindow& w) {
        CxSkinButton* button = w.FindButtonByType(19);
        ASSERT_NE(button, nullptr);
        mixer = w.Sound().Process().CurrentSession();
        if (::GetEnvironmentVariableW(L"GC_TEST_AUDIO", nullptr, 0) != 0) {
            ASSERT_TRUE(mixer) << "no playback device although a sound server runs";
        }
        if (!mixer) GTEST_SKIP() << "no playback device (the game_sound_pulse test has one)";
        auto set = [&](bool muted) { ASSERT_EQ(mixer->SetMute(muted ? TRUE : FALSE, nullptr), S_OK); };
        auto expect = [&](const char* what, bool chosenOff, bool heard) {
            SCOPED_TRACE(what);
            EXPECT_EQ(w.Sound().PlayerMuted(), chosenOff);
            EXPECT_EQ(MixerMuted(mixer.Get()), std::optional<bool>(!heard));
            if (::IsWindowVisible(w.Hwnd())) {
                EXPECT_EQ(ScreenPixelAt(button->Hwnd()), Colour(chosenOff ? kSoundOff : kSoundOn));
            }
        };
        expect("at the start", false, true);

        set(true);
        ::SendMessageW(w.Hwnd(), WM_ACTIVATE, WA_ACTIVE, 0);
        expect("muted in the mixer: the button shows it once the window is back", true, false);
        ::SendMessageW(button->Hwnd(), BM_CLICK, 0, 0);
        expect("and the button gives the sound back", false, true);
        set(true);
        ::SendMessageW(button->Hwnd(), BM_CLICK, 0, 0);
        expect("muted in the mixer, the button pressed at once", false, true);

        ::SendMessageW(button->Hwnd(), BM_CLICK, 0, 0);
        set(false);
        ::SendMessageW(w.Hwnd(), WM_HOTKEY, 0, 0);
        ASSERT_FALSE(::IsWindowVisible(w.Hwnd()));
        expect("muted by the button, unmuted in the mixer, then the boss key", false, false);
        set(false);
        CallPage(w, {L"7", L"0"});
        expect("the page while hidden: still silent", false, false);
        ::SendMessageW(w.Hwnd(), WM_HOTKEY, 0, 0);
        expect("shown: the mixer's sound", false, true);

        // A new default device: its session starts heard, as the mixer's
        // unmute stands for here, and takes the player's mute.
        ::SendMessageW(button->Hwnd(), BM_CLICK, 0, 0);
        set(false);
        IMMNotificationClient* devices = w.Sound().Devices().Client();
        ASSERT_NE(devices, nullptr);
        std::thread system([devices] { devices->OnDefaultDeviceChanged(eRender, eConsole, L"{headset}"); });
        system.join();
        PumpUntil([&] { return MixerMuted(mixer.Get()) == std::optional<bool>(true); }, 5000);
        expect("a new default device", true, false);
        std::thread capture([devices] { devices->OnDefaultDeviceChanged(eCapture, eConsole, L"{microphone}"); });
        capture.join();

        // A log-off another program cancelled changes nothing.
        ::SendMessageW(w.Hwnd(), WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF);
        EXPECT_EQ(MixerMuted(mixer.Get()), std::optional<bool>(true)) << "a cancelled log-off";
    });
    // The window ends muted: the system would keep the mute for the next start.
    if (mixer) {
        EXPECT_EQ(MixerMuted(mixer.Get()), std::optional<bool>(false)) << "given back when the window ends";
    }

    // The player's session ends: the process may end with the message alone.
    Run([&](TestGameWindow& w) {
        mixer = w.Sound().Process().CurrentSession();
        if (!mixer) return;
        ::SendMessageW(w.FindButtonByType(19)->Hwnd(), BM_CLICK, 0, 0);
        EXPECT_EQ(MixerMuted(mixer.Get()), std::optional<bool>(true));
        ::SendMessageW(w.Hwnd(), WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
        EXPECT_EQ(MixerMuted(mixer.Get()), std::optional<bool>(false)) << "given back at log-off";
    });
    EXPECT_TRUE(boxes.Seen().empty());
}

using GameScreenshot = GameMediaTest;

// A page area with a picture in it: every pixel a colour of its own place.
void PaintPage(HWND page) {
    RECT r{};
    ::GetClientRect(page, &r);
    const int width = r.right, height = r.bottom;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) pixels[y * width + x] = ((x & 0xff) << 16) | ((y & 0xff) << 8) | ((x ^ y) & 0xff);
    }
    BITMAPINFO info{};
    info.bmiHeader = {sizeof info.bmiHeader, width, -height, 1, 32, BI_RGB};
    HDC dc = ::GetDC(page);
    ::SetDIBitsToDevice(dc, 0, 0, width, height, 0, 0, 0, height, pixels.data(), &info, DIB_RGB_COLORS);
    ::ReleaseDC(page, dc);
    ::GdiFlush();
}

// The pixels that differ between two pictures of one size.
int Differences(const Pixels& a, const Pixels& b) {
    int differ = 0;
    for (int y = 0; y < a.Height(); ++y) {
        for (int x = 0; x < a.Width(); ++x) differ += a.At(x, y) != b.At(x, y) ? 1 : 0;
    }
    return differ;
}

TEST_F(GameScreenshot, TheButtonTheKeyAndThePageEachSaveWhatThePageAreaShows) {
    TempDir pictures;
    PicturesFolderScope redirect(pictures.Path());
    const std::wstring folder = pictures.Path() + L"\\测试_游戏_";
    MessageBoxWatcher boxes;
    Run([&](TestGameWindow& w) {
        FakeWebBrowser* page = FakeWebBrowser::ForHost(w.Browser()->Hwnd());
        ASSERT_NE(page, nullptr);
        // The page is drawn once the game page has loaded.
        ASSERT_TRUE(page->Load(L"http://127.0.0.1:1/game.html"));
        PaintPage(page->Window());
        RECT area{};
        ::GetWindowRect(w.Browser()->Hwnd(), &area);
        // Wine hands a window's drawing to the X server a moment later: the
        // screen shows the picture before anything is taken of it.
        const COLORREF painted = RGB(300 & 0xff, 200, (300 ^ 200) & 0xff);
        for (int i = 0; i < 100 && ReadScreen(area).At(300, 200) != painted; ++i) {
            MSG msg;
            while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
            ::Sleep(50);
        }
        ASSERT_EQ(ReadScreen(area).At(300, 200), painted) << "the page's picture never reached the screen";
        const std::wregex name(L"测试_游戏_ \\d{4}-\\d\\d-\\d\\d \\d\\d-\\d\\d-\\d\\d( \\(\\d+\\))?\\.png");

        const struct {
            const char* how;
            std::function<void()> take;
        } ways[] = {
            {"the button", [&] { ::SendMessageW(w.FindButtonByType(20)->Hwnd(), BM_CLICK, 0, 0); }},
            {"the key", [&] { PressKey(w, VK_F3); }},
            {"the page's 8", [&] { CallPage(w, {L"8"}); }},
        };
        // What is there already is never written over: a screenshot in a
        // second that has one gets " (2)".
        ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
        SYSTEMTIME now{};
        ::GetLocalTime(&now);
        FILETIME stamp{};
        ::SystemTimeToFileTime(&now, &stamp);
        std::vector<std::wstring> kept;
        for (int ahead = 0; ahead < 3; ++ahead) {
            ULARGE_INTEGER t{{stamp.dwLowDateTime, stamp.dwHighDateTime}};
            t.QuadPart += 10000000ull * static_cast<unsigned>(ahead);
            const FILETIME later{t.LowPart, t.HighPart};
            SYSTEMTIME s{};
            ::FileTimeToSystemTime(&later, &s);
            wchar_t file[64];
            std::swprintf(file, 64, L"测试_游戏_ %04d-%02d-%02d %02d-%02d-%02d.png", s.wYear, s.wMonth, s.wDay, s.wHour,
                       s.wMinute, s.wSecond);
            kept.push_back(file);
            WriteFileBytes(folder + L"\\" + file, "kept");
        }
        std::vector<std::wstring> before = FilesIn(folder);
        bool first = true;
        for (const auto& way : ways) {
            SCOPED_TRACE(way.how);
            way.take();
            const Pixels screen = ReadScreen(area);
            const std::vector<std::wstring> files = FilesIn(folder);
            ASSERT_EQ(files.size(), before.size() + 1) << "one new file each time";
            std::wstring added;
            for (const std::wstring& file : files) {
                if (std::find(before.begin(), before.end(), file) == before.end()) added = file;
            }
            before = files;
            EXPECT_TRUE(std::regex_match(added, name));
            if (first) {
                EXPECT_NE(added.find(L" (2).png"), std::wstring::npos) << "taken in a second that has one";
            }
            first = false;
            const Pixels saved = ReadPicture(folder + L"\\" + added);
            ASSERT_EQ(saved.Width(), area.right - area.left);
            ASSERT_EQ(saved.Height(), area.bottom - area.top);
            EXPECT_EQ(Differences(saved, screen), 0);
            EXPECT_EQ(saved.At(300, 200), RGB(300 & 0xff, 200, (300 ^ 200) & 0xff)) << "the page's own picture";
            EXPECT_EQ(w.Frame().Notice(), L"截图已保存：" + folder + L"\\" + added);
        }
        for (const std::wstring& file : kept) EXPECT_EQ(ReadFileBytes(folder + L"\\" + file), "kept");

        // The title comes back after a few seconds.
        ::SendMessageW(w.Hwnd(), WM_TIMER, 1, 0);
        EXPECT_TRUE(w.Frame().Notice().empty());

        // Nothing is taken of a window the player cannot see.
        ::SendMessageW(w.Hwnd(), WM_HOTKEY, 0, 0);
        CallPage(w, {L"8"});
        EXPECT_EQ(FilesIn(folder).size(), before.size());
        ::SendMessageW(w.Hwnd(), WM_HOTKEY, 0, 0);
    });
    EXPECT_TRUE(boxes.Seen().empty()) << "no box takes the game's focus";
}

// A page (or an advertisement in one of its frames) asking for screenshots
// from a timer: never a picture of another window lying over the game, and
// not more than one a second; the player's button is not limited.
TEST_F(GameScreenshot, ThePageGetsAtMostOneASecondAndNeverAnotherWindowOverTheGame) {
    TempDir pictures;
    PicturesFolderScope redirect(pictures.Path());
    const std::wstring folder = pictures.Path() + L"\\测试_游戏_";
    auto count = [&] { return FilesIn(folder).size(); };
    MessageBoxWatcher boxes;
    Run([&](TestGameWindow& w) {
        ::SetForegroundWindow(w.Hwnd());
        ASSERT_EQ(::GetForegroundWindow(), w.Hwnd());
        RECT page{};
        ::GetWindowRect(w.Browser()->Hwnd(), &page);

        // Another program's window over a corner of the page, the game still in front.
        struct Window {
            HWND hwnd;
            ~Window() {
                if (hwnd != nullptr) ::DestroyWindow(hwnd);
            }
            HWND Get() const { return hwnd; }
        } over{::CreateWindowExW(WS_EX_TOOLWINDOW, L"STATIC", L"another program", WS_POPUP, page.right - 50,
                                 page.bottom - 50, 200, 200, nullptr, nullptr, nullptr, nullptr)};
        ASSERT_NE(over.Get(), nullptr);
        ::SetWindowPos(over.Get(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        ASSERT_EQ(::GetForegroundWindow(), w.Hwnd());
        CallPage(w, {L"8"});
        EXPECT_EQ(count(), 0u) << "a window over the page";
        // The same window in front, away from the page: the game is not the foreground window.
        ::MoveWindow(over.Get(), page.left, 0, 100, 10, FALSE);
        ::SetForegroundWindow(over.Get());
        if (::GetForegroundWindow() == over.Get()) {
            CallPage(w, {L"8"});
            EXPECT_EQ(count(), 0u) << "another window in front";
        }
        ::DestroyWindow(over.hwnd);
        over.hwnd = nullptr;
        ::SetForegroundWindow(w.Hwnd());
        EXPECT_TRUE(w.Frame().Notice().empty()) << "a refusal tells the player nothing";

        // Refusals did not count: the first burst call takes its picture, the rest of the burst none.
        const ULONGLONG start = ::GetTickCount64();
        for (int i = 0; i < 30; ++i) CallPage(w, {L"8"});
        const ULONGLONG seconds = (::GetTickCount64() - start) / 1000;
        EXPECT_GE(count(), 1u);
        EXPECT_LE(count(), 1u + seconds) << "at most one a second";
        // The window goes on at once: the player's button takes its picture now.
        const std::size_t before = count();
        ::SendMessageW(w.FindButtonByType(20)->Hwnd(), BM_CLICK, 0, 0);
        EXPECT_EQ(count(), before + 1) << "the button is not limited";
        PressKey(w, VK_F3);
        EXPECT_EQ(count(), before + 2) << "nor the key";
    });
    EXPECT_TRUE(boxes.Seen().empty());
}

TEST_F(GameScreenshot, APicturesFolderThatIsMissingOrReadOnlyIsToldInTheTitleBand) {
    TempDir parent;
    const struct {
        const char* what;
        std::wstring folder;
    } cases[] = {
        {"missing", parent.Path() + L"\\gone"},
        {"read-only", kReadOnlyFolder},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PicturesFolderScope redirect(c.folder);
        MessageBoxWatcher boxes;
        Run([&](TestGameWindow& w) {
            ::SendMessageW(w.FindButtonByType(20)->Hwnd(), BM_CLICK, 0, 0);
            EXPECT_EQ(w.Frame().Notice().rfind(L"截图未能保存：", 0), 0u) << std::string(w.Frame().Notice().begin(), w.Frame().Notice().end());
            EXPECT_GT(w.Frame().Notice().size(), std::wstring(L"截图未能保存：").size()) << "with the system's reason";
            // The window goes on as before.
            ::SendMessageW(w.FindButtonByType(19)->Hwnd(), BM_CLICK, 0, 0);
            EXPECT_TRUE(w.Sound().PlayerMuted());
        });
        EXPECT_TRUE(boxes.Seen().empty());
        EXPECT_TRUE(FilesIn(parent.Path()).empty());
        EXPECT_EQ(::GetFileAttributesW(c.folder.c_str()) == INVALID_FILE_ATTRIBUTES, std::string(c.what) == "missing");
    }
}

}  // namespace
