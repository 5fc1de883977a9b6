#include "framework/Window.h"

#include <utility>

#include "framework/WinApp.h"

namespace framework {
namespace {

constexpr wchar_t kObjectProperty[] = L"GameClient.Window";

thread_local Window* t_pending = nullptr;

}  // namespace

Window::~Window() {
    if (m_hwnd != nullptr) {
        // A window must not outlive its object: its messages would reach freed memory.
        const HWND hwnd = m_hwnd;
        ::DestroyWindow(hwnd);
        if (m_hwnd != nullptr) Detach();
    }
}

Window* Window::FromHandle(HWND hwnd) noexcept {
    return hwnd == nullptr ? nullptr : static_cast<Window*>(::GetPropW(hwnd, kObjectProperty));
}

void Window::Attach(HWND hwnd) noexcept {
    // PreSubclassWindow may look at the window (its style, say).
    m_hwnd = hwnd;
    PreSubclassWindow();
    ::SetPropW(hwnd, kObjectProperty, this);
    m_previousProc = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Window::StaticWindowProc)));
}

void Window::Detach() noexcept {
    if (m_hwnd == nullptr) return;
    ::RemovePropW(m_hwnd, kObjectProperty);
    m_hwnd = nullptr;
    m_previousProc = nullptr;
}

bool Window::CreateEx(DWORD exStyle, const wchar_t* className, const wchar_t* text, DWORD style, const RECT& rect,
                      HWND parent, UINT_PTR idOrMenu) noexcept {
    if (m_hwnd != nullptr) return false;
    HWND hwnd;
    {
        CreationScope scope(this);
        hwnd = ::CreateWindowExW(exStyle, className, text, style, rect.left, rect.top, rect.right - rect.left,
                                 rect.bottom - rect.top, parent, reinterpret_cast<HMENU>(idOrMenu),
                                 ::GetModuleHandleW(nullptr), nullptr);
    }
    return hwnd != nullptr && m_hwnd == hwnd;
}

bool Window::SubclassWindow(HWND hwnd) noexcept {
    if (m_hwnd != nullptr || hwnd == nullptr || FromHandle(hwnd) != nullptr) return false;
    Attach(hwnd);
    return true;
}

HWND Window::UnsubclassWindow() noexcept {
    const HWND hwnd = m_hwnd;
    if (hwnd == nullptr) return nullptr;
    ::SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_previousProc));
    Detach();
    return hwnd;
}

bool Window::DestroyWindow() noexcept { return m_hwnd != nullptr && ::DestroyWindow(m_hwnd) != FALSE; }

void Window::SetRedraw(bool redraw) noexcept { SendMessage(WM_SETREDRAW, redraw ? TRUE : FALSE); }

bool Window::PreTranslateMessage(MSG*) { return false; }

HRESULT Window::OnControlEvent(UINT, DISPID, DISPPARAMS*) { return S_OK; }

LRESULT Window::HandleMessage(UINT, WPARAM, LPARAM) { return Default(); }

LRESULT Window::Default() noexcept {
    if (m_hwnd == nullptr) return 0;
    if (m_previousProc == nullptr) return ::DefWindowProcW(m_hwnd, m_current.message, m_current.wParam, m_current.lParam);
    return ::CallWindowProcW(m_previousProc, m_hwnd, m_current.message, m_current.wParam, m_current.lParam);
}

LRESULT CALLBACK Window::StaticWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    Window* self = FromHandle(hwnd);
    if (self == nullptr) return ::DefWindowProcW(hwnd, message, wParam, lParam);
    const CurrentMessage outer = std::exchange(self->m_current, CurrentMessage{message, wParam, lParam});
    LRESULT result;
    try {
        if (!ReflectToControl(message, wParam, lParam, &result)) result = self->HandleMessage(message, wParam, lParam);
    } catch (...) {
        // An exception must not unwind through the system's code; the
        // message gets the answer it would have had without us.
        result = self->Default();
    }
    self->m_current = outer;
    if (message == WM_NCDESTROY) {
        self->Detach();
        self->OnFinalMessage();
    }
    return result;
}

bool Window::OnReflectedMessage(UINT, WPARAM, LPARAM, LRESULT*) { return false; }

bool Window::ReflectToControl(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) noexcept {
    HWND control = nullptr;
    if (message == WM_COMMAND && lParam != 0) {
        control = reinterpret_cast<HWND>(lParam);
    } else if (message == WM_DRAWITEM && lParam != 0) {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (item->CtlType != ODT_MENU) control = item->hwndItem;
    }
    Window* window = FromHandle(control);
    if (window == nullptr) return false;
    try {
        return window->OnReflectedMessage(message, wParam, lParam, result);
    } catch (...) {
        // The control's fault must not cost the parent its message.
        return false;
    }
}

bool Window::PreTranslate(MSG* msg) noexcept {
    HWND topLevel = nullptr;
    try {
        for (HWND hwnd = msg->hwnd; hwnd != nullptr;) {
            if (Window* window = FromHandle(hwnd)) {
                if (window->PreTranslateMessage(msg)) return true;
            }
            if ((::GetWindowLongW(hwnd, GWL_STYLE) & WS_CHILD) == 0) {
                topLevel = hwnd;
                break;
            }
            hwnd = ::GetParent(hwnd);
        }
        WinApp* app = WinApp::Current();
        Window* main = app != nullptr ? app->m_pMainWnd : nullptr;
        if (main != nullptr && main->Hwnd() != nullptr && main->Hwnd() != topLevel) {
            return main->PreTranslateMessage(msg);
        }
    } catch (...) {
    }
    return false;
}

void Window::Dispatch(const MSG& msg) noexcept {
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
}

CreationScope::CreationScope(Window* window) noexcept
    : m_previousPending(std::exchange(t_pending, window)),
      m_hook(::SetWindowsHookExW(WH_CBT, &CreationScope::CbtProc, nullptr, ::GetCurrentThreadId())) {}

CreationScope::~CreationScope() {
    if (m_hook != nullptr) ::UnhookWindowsHookEx(m_hook);
    t_pending = m_previousPending;
}

LRESULT CALLBACK CreationScope::CbtProc(int code, WPARAM wParam, LPARAM lParam) noexcept {
    if (code == HCBT_CREATEWND && t_pending != nullptr) {
        Window* window = std::exchange(t_pending, nullptr);
        window->Attach(reinterpret_cast<HWND>(wParam));
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

const wchar_t* PlainWindowClass() noexcept {
    static const wchar_t kName[] = L"GameClient.Window";
    static const ATOM atom = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = ::DefWindowProcW;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = kName;
        return ::RegisterClassExW(&wc);
    }();
    return atom != 0 ? kName : nullptr;
}

}  // namespace framework
