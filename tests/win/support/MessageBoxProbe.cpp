#include "tests/win/support/MessageBoxProbe.h"

#include <chrono>

namespace testing_support {
namespace {

// The text the system keeps for a window, read without sending it a message:
// the box may belong to a thread that is busy showing it.
std::wstring TextOf(HWND window) {
    wchar_t buffer[2048] = L"";
    ::InternalGetWindowText(window, buffer, 2048);
    return buffer;
}

std::wstring ClassOf(HWND window) {
    wchar_t name[64] = L"";
    ::GetClassNameW(window, name, 64);
    return name;
}

struct Search {
    DWORD pid;
    HWND found;
};

BOOL CALLBACK FindDialog(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<Search*>(param);
    DWORD pid = 0;
    ::GetWindowThreadProcessId(window, &pid);
    if (pid == search->pid && ::IsWindowVisible(window) && ClassOf(window) == L"#32770" &&
        (::GetDlgItem(window, IDOK) != nullptr || ::GetDlgItem(window, IDYES) != nullptr)) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK CollectStaticText(HWND child, LPARAM param) {
    auto* text = reinterpret_cast<std::wstring*>(param);
    if (ClassOf(child) == L"Static") {
        const std::wstring t = TextOf(child);
        if (!t.empty() && text->empty()) *text = t;
    }
    return TRUE;
}

HWND FindMessageBox(DWORD pid) {
    Search search{pid, nullptr};
    ::EnumWindows(FindDialog, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

SeenMessageBox Read(HWND box) {
    SeenMessageBox seen;
    seen.owner = ::GetWindow(box, GW_OWNER);
    seen.ownerVisible = seen.owner != nullptr && ::IsWindowVisible(seen.owner);
    // A box found while it is still being filled in is read again shortly after.
    for (int attempt = 0; attempt < 100; ++attempt) {
        seen.caption = TextOf(box);
        seen.text.clear();
        ::EnumChildWindows(box, CollectStaticText, reinterpret_cast<LPARAM>(&seen.text));
        if (!seen.caption.empty() && !seen.text.empty()) break;
        ::Sleep(20);
    }
    return seen;
}

void Press(HWND box, int button) {
    ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(box, button)));
    // Wait until it is gone so that the next search does not find it again.
    for (int i = 0; i < 200 && ::IsWindow(box) && ::IsWindowVisible(box); ++i) ::Sleep(10);
}

SeenMessageBox ReadAndClose(HWND box) {
    SeenMessageBox seen = Read(box);
    Press(box, IDOK);
    return seen;
}

struct GameWindowSearch {
    const std::function<bool(HWND, DWORD)>& accept;
    ClientWindow found;
};

BOOL CALLBACK TakeGameWindow(HWND hwnd, LPARAM param) {
    auto* search = reinterpret_cast<GameWindowSearch*>(param);
    DWORD pid = 0;
    ::GetWindowThreadProcessId(hwnd, &pid);
    if (!::IsWindowVisible(hwnd) || ::GetDlgItem(hwnd, 170) == nullptr || !search->accept(hwnd, pid)) return TRUE;
    search->found = ClientWindow{hwnd, pid};
    return FALSE;
}

}  // namespace

bool CloseNextMessageBox(DWORD pid, DWORD timeoutMs, SeenMessageBox& seen, int answer) {
    const DWORD start = ::GetTickCount();
    while (::GetTickCount() - start < timeoutMs) {
        if (HWND box = FindMessageBox(pid)) {
            seen = Read(box);
            Press(box, answer);
            return true;
        }
        ::Sleep(20);
    }
    return false;
}

MessageBoxWatcher::MessageBoxWatcher(int answer) : m_answer(answer) {
    m_thread = std::thread([this] {
        const DWORD pid = ::GetCurrentProcessId();
        while (!m_stop) {
            if (HWND box = FindMessageBox(pid)) {
                // Recorded before it is answered: the caller may look as soon as the box returns.
                SeenMessageBox seen = Read(box);
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_seen.push_back(std::move(seen));
                }
                Press(box, m_answer);
            }
            ::Sleep(20);
        }
    });
}

MessageBoxWatcher::~MessageBoxWatcher() {
    m_stop = true;
    m_thread.join();
}

std::vector<SeenMessageBox> MessageBoxWatcher::Seen() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_seen;
}

ClientWindow FindGameWindow(const std::function<bool(HWND window, DWORD pid)>& accept) {
    GameWindowSearch search{accept, {}};
    ::EnumWindows(TakeGameWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::wstring TestProgramFolder() {
    wchar_t path[MAX_PATH];
    const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    return folder.substr(0, folder.find_last_of(L"\\/"));
}

std::wstring ClientProgram() {
    const DWORD size = ::GetEnvironmentVariableW(L"GC_CLIENT_EXE", nullptr, 0);
    if (size > 1) {
        std::wstring path(size, L'\0');
        const DWORD length = ::GetEnvironmentVariableW(L"GC_CLIENT_EXE", path.data(), size);
        if (length > 0 && length < size) {
            path.resize(length);
            return path;
        }
    }
    return TestProgramFolder() + L"\\GameClient.exe";
}

bool StartClient(const std::wstring& workDir, PROCESS_INFORMATION& process, const std::wstring& arguments,
                 const std::wstring& exe) {
    const std::wstring program = exe.empty() ? ClientProgram() : exe;
    std::wstring commandLine = L"\"" + program + L"\"";
    if (!arguments.empty()) commandLine += L" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    process = PROCESS_INFORMATION{};
    return ::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                            workDir.c_str(), &startup, &process) != FALSE;
}

ClientRun RunClient(const std::wstring& workDir, const std::wstring& arguments, int maxBoxes,
                    const std::wstring& exe) {
    ClientRun run;
    PROCESS_INFORMATION process{};
    if (!StartClient(workDir, process, arguments, exe)) return run;
    run.started = true;
    const DWORD deadline = ::GetTickCount() + 30000;
    while (::GetTickCount() < deadline) {
        if (::WaitForSingleObject(process.hProcess, 50) == WAIT_OBJECT_0) break;
        if (static_cast<int>(run.boxes.size()) < maxBoxes) {
            if (HWND box = FindMessageBox(process.dwProcessId)) run.boxes.push_back(ReadAndClose(box));
        }
    }
    if (::WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0) {
        run.exited = true;
        ::GetExitCodeProcess(process.hProcess, &run.exitCode);
    } else {
        ::TerminateProcess(process.hProcess, 99);
        ::WaitForSingleObject(process.hProcess, 5000);
    }
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return run;
}

}  // namespace testing_support
