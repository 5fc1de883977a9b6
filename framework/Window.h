#pragma once
// One C++ object per window. The object is attached while the window is
// being created (before WM_NCCREATE), or later by subclassing a control, and
// detached at WM_NCDESTROY. Each class answers messages in HandleMessage,
// with a short named member per message, and hands everything else to
// Default(): the window procedure that was there before ours.
#include <windows.h>
#include <ole2.h>

namespace framework {

class Window {
public:
    Window() noexcept = default;
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    HWND Hwnd() const noexcept { return m_hwnd; }
    // The object attached to a window, or null for windows that are not ours.
    static Window* FromHandle(HWND hwnd) noexcept;

    // Creates a window of any registered class (ours or the system's) with
    // this object attached from its first message on.
    bool CreateEx(DWORD exStyle, const wchar_t* className, const wchar_t* text, DWORD style, const RECT& rect,
                  HWND parent, UINT_PTR idOrMenu) noexcept;
    // Attaches this object to an existing window by replacing its procedure.
    bool SubclassWindow(HWND hwnd) noexcept;
    // Gives the window its old procedure back and detaches this object.
    HWND UnsubclassWindow() noexcept;
    bool DestroyWindow() noexcept;

    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const noexcept {
        return ::SendMessageW(m_hwnd, message, wParam, lParam);
    }
    // WM_SETREDRAW: with false the window stops repainting until switched back on.
    void SetRedraw(bool redraw) noexcept;

    // Offered every message of this window and of its child windows before
    // it is dispatched; true takes the message.
    virtual bool PreTranslateMessage(MSG* msg);

    // An event of an ActiveX control hosted in a child window of this one,
    // keyed by the child's control id. Answers the event's result.
    virtual HRESULT OnControlEvent(UINT controlId, DISPID dispid, DISPPARAMS* params);

    // The pre-translation chain of the message loops: the message's window
    // and its parents up to the top-level window, then the application's
    // main window when that top-level window is another one.
    static bool PreTranslate(MSG* msg) noexcept;
    // A message nobody took: translated and dispatched.
    static void Dispatch(const MSG& msg) noexcept;

protected:
    virtual LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // The previous procedure's answer to the message being handled.
    LRESULT Default() noexcept;
    // Called as the object is attached to a window (Hwnd() is set), before
    // its procedure is replaced.
    virtual void PreSubclassWindow() {}
    // Called after the last message (WM_NCDESTROY); the handle is gone.
    virtual void OnFinalMessage() {}

    // Reflection: WM_COMMAND and WM_DRAWITEM that a child control sends to
    // this window are first offered to the child's own object, so that a
    // control can act on its click and draw itself. True: the control has
    // answered for the parent with *result; false: the parent handles the
    // message as usual.
    virtual bool OnReflectedMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

private:
    friend class CreationScope;
    void Attach(HWND hwnd) noexcept;
    void Detach() noexcept;
    static LRESULT CALLBACK StaticWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept;
    static bool ReflectToControl(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) noexcept;

    struct CurrentMessage {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    HWND m_hwnd = nullptr;
    WNDPROC m_previousProc = nullptr;
    CurrentMessage m_current{};
};

// While it lives, the next window this thread creates is attached to the
// given object as soon as it exists (a CBT hook), so that the object sees
// WM_NCCREATE and WM_CREATE even for dialogs built from templates.
class CreationScope {
public:
    explicit CreationScope(Window* window) noexcept;
    ~CreationScope();
    CreationScope(const CreationScope&) = delete;
    CreationScope& operator=(const CreationScope&) = delete;

private:
    static LRESULT CALLBACK CbtProc(int code, WPARAM wParam, LPARAM lParam) noexcept;
    Window* m_previousPending;
    HHOOK m_hook;
};

// Registers (once) a plain window class of ours whose windows are attached
// through CreationScope; answers its name.
const wchar_t* PlainWindowClass() noexcept;

}  // namespace framework
