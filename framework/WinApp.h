#pragma once
// The one application object. wWinMain runs InitInstance; when it returns
// false the process goes straight to ExitInstance and ends with its result,
// otherwise a message loop runs until WM_QUIT.
#include <windows.h>

#include <string>

namespace framework {

class Window;

class WinApp {
public:
    WinApp() noexcept;
    virtual ~WinApp();
    WinApp(const WinApp&) = delete;
    WinApp& operator=(const WinApp&) = delete;

    static WinApp* Current() noexcept { return s_current; }

    virtual bool InitInstance();
    virtual int ExitInstance();

    int Run(HINSTANCE instance) noexcept;
    HINSTANCE Instance() const noexcept { return m_instance; }

    // The program's name for message captions: the executable's file name
    // without its extension.
    static const wchar_t* AppName() noexcept;
    // The running program's file as it was started (a program renamed
    // while it runs still answers this name); empty when unknown.
    static std::wstring ProgramPath();

    // A message box with a string resource, the program's name as caption and
    // the exclamation icon.
    static int MessageBoxFromResource(UINT stringId, UINT type = MB_OK | MB_ICONEXCLAMATION) noexcept;

    // The window whose PreTranslateMessage also sees the messages of other
    // top-level windows (the game window, for the GM chat window's keys).
    Window* m_pMainWnd = nullptr;

private:
    static WinApp* s_current;
    HINSTANCE m_instance = nullptr;
    int m_exitCode = 0;
};

}  // namespace framework
