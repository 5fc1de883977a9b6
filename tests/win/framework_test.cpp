// The window framework with real windows and messages: attachment, the
// modal loop, and the pre-translation chain across two top-level windows
// (as the game window and the GM chat window use it).
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/Dialog.h"
#include "framework/WinApp.h"

namespace {

using framework::Dialog;
using framework::Window;

constexpr UINT kVisibleDialog = 1001;
constexpr UINT kHiddenDialog = 1002;
constexpr int kButtonId = 1100;
constexpr UINT kThrow = WM_APP + 1;

std::vector<std::string>* g_log = nullptr;
void Log(const std::string& line) {
    if (g_log != nullptr) g_log->push_back(line);
}

class LoggingDialog : public Dialog {
public:
    LoggingDialog(const char* name, UINT templateId, Window* parent, bool takeKeys = false)
        : Dialog(templateId, parent), m_name(name), m_takeKeys(takeKeys) {}

    bool PreTranslateMessage(MSG* msg) override {
        if (msg->message == WM_KEYDOWN && msg->wParam == 'K') {
            Log(m_name + ".pre");
            return m_takeKeys;
        }
        return Dialog::PreTranslateMessage(msg);
    }

    std::function<void()> onInit;

protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        switch (message) {
            case WM_NCCREATE: Log(m_name + ".nccreate"); break;
            case WM_CREATE: Log(m_name + ".create"); break;
            case WM_INITDIALOG: Log(m_name + ".initdialog"); break;
            case kThrow: throw std::runtime_error("a fault in a handler");
            default: break;
        }
        return Dialog::HandleMessage(message, wParam, lParam);
    }
    BOOL OnInitDialog() override {
        if (onInit) onInit();
        return Dialog::OnInitDialog();
    }
    void OnCancel() override {
        Log(m_name + ".cancel");
        Dialog::OnCancel();
    }

private:
    std::string m_name;
    bool m_takeKeys;
};

// A control attached by subclassing, which sees what is dispatched to it.
class LoggingButton : public Window {
public:
    bool PreTranslateMessage(MSG* msg) override {
        if (msg->message == WM_KEYDOWN && msg->wParam == 'K') Log("button.pre");
        return false;
    }

protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_KEYDOWN && wParam == 'K') Log("button.dispatched");
        return Default();
    }
};

void Pump() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (!Window::PreTranslate(&msg)) Window::Dispatch(msg);
    }
}

class FrameworkTest : public ::testing::Test {
protected:
    void SetUp() override { g_log = &m_log; }
    void TearDown() override { g_log = nullptr; }

    framework::WinApp m_app;
    std::vector<std::string> m_log;
};

TEST_F(FrameworkTest, DialogObjectSeesItsWindowFromTheFirstMessage) {
    LoggingDialog dialog("d", kVisibleDialog, nullptr);
    ASSERT_TRUE(dialog.CreateModeless());
    EXPECT_EQ(Window::FromHandle(dialog.Hwnd()), &dialog);
    EXPECT_EQ(m_log, (std::vector<std::string>{"d.nccreate", "d.create", "d.initdialog"}));
    const HWND hwnd = dialog.Hwnd();
    dialog.EndDialog(IDOK);  // modeless: destroyed
    EXPECT_FALSE(::IsWindow(hwnd));
    EXPECT_EQ(dialog.Hwnd(), nullptr);
    EXPECT_EQ(Window::FromHandle(hwnd), nullptr);
}

TEST_F(FrameworkTest, DoModalDisablesTheOwnerAndAnswersEndDialog) {
    LoggingDialog owner("owner", kVisibleDialog, nullptr);
    ASSERT_TRUE(owner.CreateModeless());
    LoggingDialog modal("modal", kHiddenDialog, &owner);
    bool ownerEnabledInside = true;
    modal.onInit = [&] {
        ownerEnabledInside = ::IsWindowEnabled(owner.Hwnd()) != FALSE;
        // Ends from inside the loop, once the dialog has been shown.
        ::PostMessageW(modal.Hwnd(), WM_COMMAND, IDCANCEL, 0);
    };
    const INT_PTR result = modal.DoModal();
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_FALSE(ownerEnabledInside);
    EXPECT_NE(std::find(m_log.begin(), m_log.end(), "modal.cancel"), m_log.end());
    EXPECT_TRUE(::IsWindowEnabled(owner.Hwnd()));
    EXPECT_EQ(modal.Hwnd(), nullptr);
}

TEST_F(FrameworkTest, EscapeAndCloseEndAModalDialogThroughOnCancel) {
    for (UINT how : {0u, 1u}) {
        LoggingDialog modal("modal", kVisibleDialog, nullptr);
        modal.onInit = [&] {
            if (how == 0) {
                HWND button = ::GetDlgItem(modal.Hwnd(), kButtonId);
                ::PostMessageW(button, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
            } else {
                ::PostMessageW(modal.Hwnd(), WM_CLOSE, 0, 0);
            }
        };
        EXPECT_EQ(modal.DoModal(), IDCANCEL) << how;
    }
    EXPECT_EQ(std::count(m_log.begin(), m_log.end(), "modal.cancel"), 2);
}

TEST_F(FrameworkTest, KeysGoToTheirWindowThenParentsThenTheMainWindow) {
    LoggingDialog game("game", kVisibleDialog, nullptr);
    LoggingDialog chat("chat", kVisibleDialog, nullptr);
    ASSERT_TRUE(game.CreateModeless());
    ASSERT_TRUE(chat.CreateModeless());
    m_app.m_pMainWnd = &game;
    LoggingButton chatButton;
    ASSERT_TRUE(chatButton.SubclassWindow(::GetDlgItem(chat.Hwnd(), kButtonId)));
    LoggingButton gameButton;
    ASSERT_TRUE(gameButton.SubclassWindow(::GetDlgItem(game.Hwnd(), kButtonId)));
    m_log.clear();

    ::PostMessageW(chatButton.Hwnd(), WM_KEYDOWN, 'K', 0);
    Pump();
    EXPECT_EQ(m_log, (std::vector<std::string>{"button.pre", "chat.pre", "game.pre", "button.dispatched"}));

    // Within the main window's own tree it is asked once.
    m_log.clear();
    ::PostMessageW(gameButton.Hwnd(), WM_KEYDOWN, 'K', 0);
    Pump();
    EXPECT_EQ(m_log, (std::vector<std::string>{"button.pre", "game.pre", "button.dispatched"}));
    m_app.m_pMainWnd = nullptr;
}

TEST_F(FrameworkTest, AWindowThatTakesAMessageStopsTheChain) {
    LoggingDialog game("game", kVisibleDialog, nullptr);
    LoggingDialog chat("chat", kVisibleDialog, nullptr, /*takeKeys=*/true);
    ASSERT_TRUE(game.CreateModeless());
    ASSERT_TRUE(chat.CreateModeless());
    m_app.m_pMainWnd = &game;
    LoggingButton chatButton;
    ASSERT_TRUE(chatButton.SubclassWindow(::GetDlgItem(chat.Hwnd(), kButtonId)));
    m_log.clear();
    ::PostMessageW(chatButton.Hwnd(), WM_KEYDOWN, 'K', 0);
    Pump();
    EXPECT_EQ(m_log, (std::vector<std::string>{"button.pre", "chat.pre"}));
    m_app.m_pMainWnd = nullptr;
}

TEST_F(FrameworkTest, AnExceptionInAHandlerNeverLeavesTheWindowProcedure) {
    LoggingDialog dialog("d", kVisibleDialog, nullptr);
    ASSERT_TRUE(dialog.CreateModeless());
    EXPECT_EQ(::SendMessageW(dialog.Hwnd(), kThrow, 0, 0), 0);
    EXPECT_TRUE(::IsWindow(dialog.Hwnd()));
}

TEST_F(FrameworkTest, DestroyingTheObjectDestroysItsWindow) {
    HWND hwnd;
    {
        LoggingDialog dialog("d", kVisibleDialog, nullptr);
        ASSERT_TRUE(dialog.CreateModeless());
        hwnd = dialog.Hwnd();
    }
    EXPECT_FALSE(::IsWindow(hwnd));
}

}  // namespace
