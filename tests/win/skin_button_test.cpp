// The picture button with real windows and messages: its looks read back as
// pixels, its states under mouse and keyboard, its tip, and its clicks as its
// owner and the shell see them.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "framework/Gdi.h"
#include "framework/Shell.h"
#include "framework/WinApp.h"
#include "framework/Window.h"
#include "skin/SkinButton.h"
#include "tests/win/support/Bitmaps.h"

namespace {

using framework::UniqueBitmap;
using testing_support::Pixels;

constexpr UINT kButtonId = 201;
constexpr DWORD kPushStyle = WS_CHILD | WS_VISIBLE;
constexpr DWORD kToggleStyle = WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX;
constexpr POINT kOwnerOrigin{200, 200};
constexpr RECT kButtonRect{20, 20, 80, 60};  // 60 x 40 in the owner
constexpr COLORREF kRed = RGB(200, 0, 0);
constexpr COLORREF kGreen = RGB(0, 160, 0);
constexpr COLORREF kBlue = RGB(0, 0, 200);

struct ShellCall {
    HWND parent;
    std::wstring verb;
    std::wstring file;
    bool hasParameters;
    bool hasDirectory;
    int show;
};
std::vector<ShellCall> g_shellCalls;

HINSTANCE WINAPI FakeShellExecute(HWND parent, const wchar_t* verb, const wchar_t* file, const wchar_t* parameters,
                                  const wchar_t* directory, int show) {
    g_shellCalls.push_back(
        {parent, verb != nullptr ? verb : L"", file != nullptr ? file : L"", parameters != nullptr,
         directory != nullptr, show});
    return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(42));
}

struct Command {
    UINT id;
    UINT code;
    std::size_t shellCallsBefore;
};

// The button's owner: a window of ours, as every owner in the client is.
class Owner : public framework::Window {
public:
    std::vector<Command> commands;

protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_COMMAND && lParam != 0) {
            commands.push_back({LOWORD(wParam), HIWORD(wParam), g_shellCalls.size()});
            return 0;
        }
        return Default();
    }
};

LPARAM At(int x, int y) { return MAKELPARAM(static_cast<WORD>(static_cast<short>(x)), static_cast<WORD>(static_cast<short>(y))); }

void Pump() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (!framework::Window::PreTranslate(&msg)) framework::Window::Dispatch(msg);
    }
}

class SkinButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_shellCalls.clear();
        framework::SetShellOpenForTests(&FakeShellExecute);
        const RECT ownerRect{kOwnerOrigin.x, kOwnerOrigin.y, kOwnerOrigin.x + 300, kOwnerOrigin.y + 200};
        ASSERT_TRUE(m_owner.CreateEx(WS_EX_TOPMOST, framework::PlainWindowClass(), L"owner",
                                     WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, ownerRect, nullptr, 0));
        ::SetForegroundWindow(m_owner.Hwnd());
        Park();
    }
    void TearDown() override {
        framework::SetShellOpenForTests(nullptr);
        m_owner.DestroyWindow();
        Pump();
    }

    void Create(CxSkinButton& button, DWORD style, const wchar_t* caption = L"") {
        ASSERT_TRUE(button.Create(caption, style, kButtonRect, m_owner.Hwnd(), kButtonId));
        Pump();
    }
    static void GiveColours(CxSkinButton& button, bool withHover = true) {
        button.SetStateImages(testing_support::MakeSolidDib32(60, 40, kRed).Release(),
                              testing_support::MakeSolidDib32(60, 40, kGreen).Release(),
                              withHover ? testing_support::MakeSolidDib32(60, 40, kBlue).Release() : nullptr, 0);
    }

    // The real cursor, for WindowFromPoint and the leave tracking.
    static void CursorTo(const CxSkinButton& button, int x, int y) {
        POINT point{x, y};
        ::ClientToScreen(button.Hwnd(), &point);
        SetCursor(point);
    }
    // Out of every window of the test.
    static void Park() { SetCursor(POINT{900, 900}); }
    // The display reports the new position only after its own pointer
    // events, some of them older positions, have been taken in.
    static void SetCursor(POINT point) {
        ::SetCursorPos(point.x, point.y);
        const DWORD start = ::GetTickCount();
        int steady = 0;
        POINT now{};
        while (steady < 3 && ::GetTickCount() - start < 3000) {
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
            Pump();
            ::GetCursorPos(&now);
            steady = now.x == point.x && now.y == point.y ? steady + 1 : 0;
        }
        ASSERT_EQ(now.x, point.x);
        ASSERT_EQ(now.y, point.y);
    }

    // Moves the cursor and sends the move, as the mouse would.
    static void MoveTo(CxSkinButton& button, int x, int y) {
        CursorTo(button, x, y);
        button.SendMessage(WM_MOUSEMOVE, 0, At(x, y));
    }
    static void Press(CxSkinButton& button, int x, int y) {
        CursorTo(button, x, y);
        button.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(x, y));
    }
    static void Release(CxSkinButton& button, int x, int y) {
        CursorTo(button, x, y);
        button.SendMessage(WM_LBUTTONUP, 0, At(x, y));
    }

    // What the button draws, through its own WM_PRINTCLIENT.
    static Pixels Render(const CxSkinButton& button) {
        RECT client;
        ::GetClientRect(button.Hwnd(), &client);
        UniqueBitmap target = testing_support::MakeSolidDib32(client.right, client.bottom, RGB(1, 2, 3));
        {
            framework::UniqueMemoryDc dc(::CreateCompatibleDC(nullptr));
            framework::SelectScope select(dc.Get(), target.Get());
            button.SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc.Get()), PRF_CLIENT);
        }
        return testing_support::ReadBitmap(target.Get());
    }
    static COLORREF Centre(const CxSkinButton& button) { return Render(button).At(30, 20); }

    std::vector<UINT> ClickCodes() const {
        std::vector<UINT> codes;
        for (const Command& command : m_owner.commands) {
            EXPECT_EQ(command.id, kButtonId);
            codes.push_back(command.code);
        }
        return codes;
    }

    framework::WinApp m_app;
    Owner m_owner;
};

TEST_F(SkinButtonTest, StyleGivesTheKindAndTheWindowBecomesOwnerDrawn) {
    struct Case {
        DWORD style;
        CxSkinButton::Kind kind;
    };
    for (const Case& c : {Case{kPushStyle, CxSkinButton::Kind::Push}, Case{kToggleStyle, CxSkinButton::Kind::Toggle}}) {
        CxSkinButton button;
        Create(button, c.style);
        EXPECT_EQ(button.GetKind(), c.kind) << c.style;
        EXPECT_EQ(::GetWindowLongW(button.Hwnd(), GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW) << c.style;
    }
}

TEST_F(SkinButtonTest, EachStateShowsItsPicture) {
    const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
    struct Case {
        const char* name;
        DWORD style;
        int pictures;  // 0 none, 1 resting only, 3 all
        bool hover;
        bool pushed;
        bool check;
        COLORREF expected;
    };
    const Case cases[] = {
        {"resting", kPushStyle, 3, false, false, false, kRed},
        {"hover", kPushStyle, 3, true, false, false, kBlue},
        {"hover without hover picture", kPushStyle, 1, true, false, false, kRed},
        {"pushed", kPushStyle, 3, false, true, false, kGreen},
        {"pushed beats hover", kPushStyle, 3, true, true, false, kGreen},
        {"checked toggle", kToggleStyle, 3, false, false, true, kGreen},
        {"checked toggle under the mouse", kToggleStyle, 3, true, false, true, kGreen},
        {"checked push button stays unchecked", kPushStyle, 3, false, false, true, kRed},
        {"no pictures", kPushStyle, 0, false, false, false, face},
        {"no pictures, pushed", kPushStyle, 0, false, true, false, face},
    };
    for (const Case& c : cases) {
        CxSkinButton button;
        Create(button, c.style);
        if (c.pictures == 3) GiveColours(button);
        if (c.pictures == 1) button.SetStateImages(testing_support::MakeSolidDib32(60, 40, kRed).Release(), nullptr, nullptr, 0);
        if (c.hover) {
            MoveTo(button, 30, 20);
            ASSERT_TRUE(button.IsHovering()) << c.name;
        }
        if (c.pushed) button.SetPushed(true);
        if (c.check) button.SendMessage(BM_SETCHECK, BST_CHECKED);
        EXPECT_EQ(Centre(button), c.expected) << c.name;
        Park();
        Pump();
    }
}

TEST_F(SkinButtonTest, SetCheckHoldsOnlyOnAToggleButton) {
    struct Case {
        DWORD style;
        WPARAM state;
        LRESULT expected;
    };
    const Case cases[] = {{kPushStyle, 1, 0}, {kPushStyle, 0, 0}, {kToggleStyle, 1, 1},
                          {kToggleStyle, 7, 1}, {kToggleStyle, 0, 0}};
    for (const Case& c : cases) {
        CxSkinButton button;
        Create(button, c.style);
        EXPECT_EQ(button.SendMessage(BM_SETCHECK, c.state), 0);
        EXPECT_EQ(button.SendMessage(BM_GETCHECK), c.expected) << c.style << " " << c.state;
    }
}

TEST_F(SkinButtonTest, HoverStartsWithAMoveAndEndsWhenTheMouseLeaves) {
    CxSkinButton button;
    Create(button, kPushStyle);
    GiveColours(button);
    MoveTo(button, 10, 10);
    EXPECT_TRUE(button.IsHovering());
    Pump();
    EXPECT_TRUE(button.IsHovering()) << "the cursor is still over the button";

    // The leave notification that the first move asked for.
    Park();
    const DWORD start = ::GetTickCount();
    while (button.IsHovering() && ::GetTickCount() - start < 3000) {
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        Pump();
    }
    EXPECT_FALSE(button.IsHovering());
    EXPECT_EQ(Centre(button), kRed);
}

TEST_F(SkinButtonTest, PressMoveOutMoveInReleaseGivesOneClick) {
    CxSkinButton button;
    Create(button, kPushStyle);
    GiveColours(button);
    MoveTo(button, 30, 20);
    ASSERT_TRUE(button.IsHovering());

    Press(button, 30, 20);
    EXPECT_FALSE(button.IsHovering()) << "no hover look while held";
    EXPECT_TRUE(button.IsPressed());
    EXPECT_EQ(::GetCapture(), button.Hwnd());
    EXPECT_TRUE(button.IsPushed());

    MoveTo(button, 150, 20);  // over the owner, off the button
    EXPECT_FALSE(button.IsPushed());
    EXPECT_FALSE(button.IsHovering());
    EXPECT_EQ(Centre(button), kRed);

    MoveTo(button, 40, 25);
    EXPECT_TRUE(button.IsPushed());
    EXPECT_FALSE(button.IsHovering());
    EXPECT_EQ(Centre(button), kGreen);

    // No pumping from here on: the display's own pointer events would count
    // as the next move.
    Release(button, 40, 25);
    EXPECT_EQ(ClickCodes(), std::vector<UINT>{BN_CLICKED});
    EXPECT_FALSE(button.IsPressed());
    EXPECT_FALSE(button.IsPushed());
    EXPECT_EQ(::GetCapture(), nullptr);
    EXPECT_FALSE(button.IsHovering()) << "hover comes back only with the next move";
    EXPECT_EQ(Centre(button), kRed);

    MoveTo(button, 40, 25);
    EXPECT_TRUE(button.IsHovering());
    EXPECT_EQ(Centre(button), kBlue);
}

TEST_F(SkinButtonTest, AToggleFlipsOnReleaseOverItAndNotElsewhere) {
    CxSkinButton button;
    Create(button, kToggleStyle);
    GiveColours(button);

    Press(button, 30, 20);
    Release(button, 30, 20);
    EXPECT_EQ(button.SendMessage(BM_GETCHECK), BST_CHECKED);
    EXPECT_EQ(Centre(button), kGreen) << "checked shows the pressed picture";
    EXPECT_EQ(ClickCodes(), std::vector<UINT>{BN_CLICKED});

    // Released outside: keeps its state, no click.
    Press(button, 30, 20);
    MoveTo(button, 150, 20);
    Release(button, 150, 20);
    Pump();
    EXPECT_EQ(button.SendMessage(BM_GETCHECK), BST_CHECKED);
    EXPECT_FALSE(button.IsPressed());
    EXPECT_EQ(::GetCapture(), nullptr);
    EXPECT_EQ(ClickCodes(), std::vector<UINT>{BN_CLICKED});

    Press(button, 30, 20);
    Release(button, 30, 20);
    EXPECT_EQ(button.SendMessage(BM_GETCHECK), BST_UNCHECKED);
    EXPECT_EQ(ClickCodes(), (std::vector<UINT>{BN_CLICKED, BN_CLICKED}));
}

TEST_F(SkinButtonTest, ADoubleClickIsTwoPressesAndTwoClicks) {
    CxSkinButton button;
    Create(button, kPushStyle);
    button.SetLinkTarget(u"http://example.test/");
    CursorTo(button, 30, 20);
    button.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(30, 20));
    button.SendMessage(WM_LBUTTONUP, 0, At(30, 20));
    button.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, At(30, 20));
    EXPECT_TRUE(button.IsPressed());
    EXPECT_EQ(::GetCapture(), button.Hwnd());
    button.SendMessage(WM_LBUTTONUP, 0, At(30, 20));
    Pump();
    EXPECT_EQ(ClickCodes(), (std::vector<UINT>{BN_CLICKED, BN_CLICKED}));
    EXPECT_EQ(g_shellCalls.size(), 2u);
}

TEST_F(SkinButtonTest, SpaceFlipsAToggleOncePerPress) {
    CxSkinButton toggle;
    Create(toggle, kToggleStyle);
    ::SetFocus(toggle.Hwnd());
    toggle.SendMessage(WM_KEYDOWN, VK_SPACE, 0x00390001);
    EXPECT_EQ(toggle.SendMessage(BM_GETCHECK), BST_CHECKED);
    // Held down: the keyboard repeats the key down; the state stays.
    toggle.SendMessage(WM_KEYDOWN, VK_SPACE, 0x40390001);
    toggle.SendMessage(WM_KEYDOWN, VK_SPACE, 0x40390001);
    EXPECT_EQ(toggle.SendMessage(BM_GETCHECK), BST_CHECKED);
    toggle.SendMessage(WM_KEYUP, VK_SPACE, static_cast<LPARAM>(0xC0390001u));
    Pump();
    EXPECT_EQ(ClickCodes(), std::vector<UINT>{BN_CLICKED});
    EXPECT_EQ(toggle.SendMessage(BM_GETCHECK), BST_CHECKED);

    CxSkinButton push;
    Create(push, kPushStyle);
    ::SetFocus(push.Hwnd());
    push.SendMessage(WM_KEYDOWN, VK_SPACE, 0x00390001);
    EXPECT_EQ(push.SendMessage(BM_GETCHECK), BST_UNCHECKED);
}

TEST_F(SkinButtonTest, LosingTheFocusWhileHeldReleasesTheCapture) {
    CxSkinButton button;
    Create(button, kPushStyle);
    Press(button, 30, 20);
    ASSERT_EQ(::GetCapture(), button.Hwnd());
    button.SendMessage(WM_KILLFOCUS, reinterpret_cast<WPARAM>(m_owner.Hwnd()));
    EXPECT_EQ(::GetCapture(), nullptr);
    EXPECT_FALSE(button.IsPressed());
    Release(button, 30, 20);
    Pump();
    EXPECT_TRUE(m_owner.commands.empty());
}

TEST_F(SkinButtonTest, AClickOpensTheLinkBeforeTheOwnerHearsOfIt) {
    CxSkinButton button;
    Create(button, kPushStyle);
    button.SetLinkTarget(u"http://example.test/a?x=1;y=2;;z");
    EXPECT_EQ(button.GetLinkTarget(), u"http://example.test/a?x=1&y=2&&z");
    Press(button, 30, 20);
    Release(button, 30, 20);
    ASSERT_EQ(g_shellCalls.size(), 1u);
    const ShellCall& call = g_shellCalls[0];
    EXPECT_EQ(call.parent, nullptr);
    EXPECT_EQ(call.verb, L"open");
    EXPECT_EQ(call.file, L"http://example.test/a?x=1&y=2&&z");
    EXPECT_FALSE(call.hasParameters);
    EXPECT_FALSE(call.hasDirectory);
    EXPECT_EQ(call.show, SW_SHOWNORMAL);
    ASSERT_EQ(m_owner.commands.size(), 1u);
    EXPECT_EQ(m_owner.commands[0].code, static_cast<UINT>(BN_CLICKED));
    EXPECT_EQ(m_owner.commands[0].shellCallsBefore, 1u) << "the link opens first";

    // No link: nothing opened, the owner still hears of the click.
    button.SetLinkTarget(u"");
    button.SendMessage(BM_CLICK);
    Pump();
    EXPECT_EQ(g_shellCalls.size(), 1u);
    EXPECT_EQ(m_owner.commands.size(), 2u);
}

TEST_F(SkinButtonTest, DrawModeCopiesOrStretchesThePicture) {
    // A 30 x 20 picture on the 60 x 40 button.
    auto pattern = [](int x, int y) { return static_cast<std::uint32_t>((x * 8) << 16 | (y * 12) << 8 | 0x40); };
    auto colour = [](int x, int y) { return RGB(x * 8, y * 12, 0x40); };
    const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
    for (std::int16_t mode : {std::int16_t{0}, std::int16_t{1}}) {
        CxSkinButton button;
        Create(button, kPushStyle);
        button.SetStateImages(testing_support::MakeDib32(30, 20, pattern).Release(), nullptr, nullptr, mode);
        const Pixels pixels = Render(button);
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 60; ++x) {
                COLORREF expected;
                if (mode == 1) {
                    expected = colour(x / 2, y / 2);
                } else {
                    expected = x < 30 && y < 20 ? colour(x, y) : face;
                }
                ASSERT_EQ(pixels.At(x, y), expected) << "mode " << mode << " at " << x << "," << y;
            }
        }
    }
}

TEST_F(SkinButtonTest, CaptionIsDrawnInItsColourAndMovesWhenPressed) {
    CxSkinButton button;
    Create(button, kToggleStyle, L"Go");
    // Pressed and resting pictures alike, so that only the caption moves.
    button.SetStateImages(testing_support::MakeSolidDib32(60, 40, kRed).Release(),
                          testing_support::MakeSolidDib32(60, 40, kRed).Release(), nullptr, 0);
    EXPECT_EQ(button.SetCaptionColour(RGB(255, 0, 255)), ::GetSysColor(COLOR_BTNTEXT));
    EXPECT_EQ(button.SetCaptionColour(RGB(0, 255, 255)), RGB(255, 0, 255));

    RECT resting, checked;
    const int restingCount = Render(button).Count(RGB(0, 255, 255), &resting);
    ASSERT_GT(restingCount, 0);
    // Within the button less 2 pixels each side, centred vertically.
    EXPECT_GE(resting.left, 2);
    EXPECT_LE(resting.right, 58);
    EXPECT_NEAR((resting.top + resting.bottom) / 2.0, 20.0, 4.0);

    button.SendMessage(BM_SETCHECK, BST_CHECKED);
    EXPECT_EQ(Render(button).Count(RGB(0, 255, 255), &checked), restingCount);
    EXPECT_EQ(checked.left, resting.left + 1);
    EXPECT_EQ(checked.top, resting.top + 1);
}

TEST_F(SkinButtonTest, TheHoverTipIsMadeOnTheFirstHoverOnceAndGoesWithTheButton) {
    auto tipText = [](HWND tip, HWND tool) {
        wchar_t text[64] = {};
        TTTOOLINFOW info{};
        info.cbSize = TTTOOLINFOW_V2_SIZE;
        info.hwnd = ::GetParent(tool);
        info.uId = reinterpret_cast<UINT_PTR>(tool);
        info.lpszText = text;
        ::SendMessageW(tip, TTM_GETTEXTW, 64, reinterpret_cast<LPARAM>(&info));
        return std::wstring(text);
    };
    HWND tip;
    {
        CxSkinButton button;
        Create(button, kPushStyle);
        EXPECT_EQ(button.TipWindow(), nullptr);
        button.SetHoverTip(u"first");
        button.SetHoverTip(u"second");
        EXPECT_EQ(button.TipWindow(), nullptr) << "no window until the mouse comes";

        MoveTo(button, 30, 20);
        EXPECT_TRUE(button.IsHovering());
        tip = button.TipWindow();
        ASSERT_NE(tip, nullptr);
        EXPECT_EQ(::GetWindow(tip, GW_OWNER), m_owner.Hwnd()) << "a child cannot own it; its window can";
        EXPECT_EQ(::SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 1);
        EXPECT_EQ(tipText(tip, button.Hwnd()), L"second");

        button.SetHoverTip(u"third");
        MoveTo(button, 31, 21);
        EXPECT_EQ(button.TipWindow(), tip);
        EXPECT_EQ(::SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 1);
        EXPECT_EQ(tipText(tip, button.Hwnd()), L"third");
    }
    EXPECT_FALSE(::IsWindow(tip));

    // Also when only the button's window goes, while the owner stays.
    CxSkinButton button;
    Create(button, kPushStyle);
    button.SetHoverTip(u"tip");
    MoveTo(button, 30, 20);
    tip = button.TipWindow();
    ASSERT_TRUE(::IsWindow(tip));
    ::DestroyWindow(button.Hwnd());
    EXPECT_FALSE(::IsWindow(tip));

    // A button without a tip never makes one.
    Park();
    CxSkinButton plain;
    Create(plain, kPushStyle);
    MoveTo(plain, 30, 20);
    EXPECT_EQ(plain.TipWindow(), nullptr);
}

TEST_F(SkinButtonTest, PicturesBelongToTheButton) {
    UniqueBitmap first = testing_support::MakeSolidDib32(4, 4, kRed);
    UniqueBitmap second = testing_support::MakeSolidDib32(4, 4, kGreen);
    const HBITMAP firstHandle = first.Get();
    const HBITMAP secondHandle = second.Get();
    {
        CxSkinButton button;
        Create(button, kPushStyle);
        button.SetStateImages(first.Release(), nullptr, nullptr, 1);
        button.SetStateImages(second.Release(), nullptr, nullptr, 1);
        EXPECT_EQ(::GetObjectType(firstHandle), 0u) << "replaced pictures are deleted";
        EXPECT_EQ(::GetObjectType(secondHandle), static_cast<DWORD>(OBJ_BITMAP));
        EXPECT_EQ(Centre(button), kGreen);
    }
    EXPECT_EQ(::GetObjectType(secondHandle), 0u) << "deleted with the button";
}

}  // namespace
