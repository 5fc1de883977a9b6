#pragma once
// Finds the message boxes a process shows, reads them and presses OK, as a
// player would. Works for this process (from a thread of its own) and for
// child processes.
#include <windows.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

struct SeenMessageBox {
    std::wstring caption;
    std::wstring text;
    HWND owner = nullptr;       // the window the box was shown over
    bool ownerVisible = false;  // ... and whether that window was on the screen then
};

// Reads the first message box of process `pid` that appears within
// `timeoutMs`, presses its OK button (or `answer`) and returns it; false on
// time-out.
bool CloseNextMessageBox(DWORD pid, DWORD timeoutMs, SeenMessageBox& seen, int answer = IDOK);

// Closes every message box of this process while it lives, keeping what they said.
class MessageBoxWatcher {
public:
    // `answer` is the button pressed: IDOK, or IDCANCEL where the box has one.
    explicit MessageBoxWatcher(int answer = IDOK);
    ~MessageBoxWatcher();
    MessageBoxWatcher(const MessageBoxWatcher&) = delete;
    MessageBoxWatcher& operator=(const MessageBoxWatcher&) = delete;

    std::vector<SeenMessageBox> Seen();

private:
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::vector<SeenMessageBox> m_seen;
    int m_answer;
    std::thread m_thread;
};

struct ClientRun {
    bool started = false;
    bool exited = false;
    DWORD exitCode = STILL_ACTIVE;
    std::vector<SeenMessageBox> boxes;
};

// Runs GameClient.exe (ClientProgram() unless `exe` is given) in
// `workDir`, answers up to `maxBoxes` message boxes with OK and waits for
// the process to end.
ClientRun RunClient(const std::wstring& workDir, const std::wstring& arguments = L"", int maxBoxes = 3,
                    const std::wstring& exe = L"");

// Starts GameClient.exe (ClientProgram() unless `exe` is given) in
// `workDir`, without arguments unless given; the caller closes the handles.
bool StartClient(const std::wstring& workDir, PROCESS_INFORMATION& process, const std::wstring& arguments = L"",
                 const std::wstring& exe = L"");

// The game window of a GameClient.exe the test started: visible, holding
// the page host (control 170), of a process `accept` takes. Null when no
// such window is up yet.
struct ClientWindow {
    HWND window = nullptr;
    DWORD pid = 0;
};
ClientWindow FindGameWindow(const std::function<bool(HWND window, DWORD pid)>& accept);

// The folder holding the test program.
std::wstring TestProgramFolder();

// The GameClient.exe the whole-program tests run: the one named by the
// environment variable GC_CLIENT_EXE (the shipped build, tested by a test
// program built apart from it), else the one beside the test program.
std::wstring ClientProgram();

}  // namespace testing_support
