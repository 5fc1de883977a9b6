// Starts a program and waits until it shows its window; prints how long
// that took and the program's working set at that moment, then ends it.
//   bench_start CONTROL_ID TIMEOUT_MS PROGRAM
// The window waited for is a visible top-level window of the program that
// has no owner (a main window, not a companion or message box) and, unless
// CONTROL_ID is 0, holds a child window of that id.
// Prints "MILLISECONDS PEAK_WORKING_SET_KIB WORKING_SET_KIB"; exit status 1
// when the program ended or showed nothing in time.
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

struct Search {
    DWORD processId;
    int controlId;
    HWND found;
};

BOOL CALLBACK MatchWindow(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<Search*>(param);
    DWORD processId = 0;
    ::GetWindowThreadProcessId(window, &processId);
    if (processId != search->processId || !::IsWindowVisible(window)) return TRUE;
    if (::GetWindow(window, GW_OWNER) != nullptr) return TRUE;
    if (search->controlId != 0 && ::GetDlgItem(window, search->controlId) == nullptr) return TRUE;
    search->found = window;
    return FALSE;
}

double Milliseconds(LARGE_INTEGER from, LARGE_INTEGER to) {
    LARGE_INTEGER frequency;
    ::QueryPerformanceFrequency(&frequency);
    return 1000.0 * static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 4) {
        std::fwprintf(stderr, L"usage: bench_start CONTROL_ID TIMEOUT_MS PROGRAM\n");
        return 2;
    }
    Search search{0, static_cast<int>(std::wcstol(argv[1], nullptr, 10)), nullptr};
    const DWORD timeoutMs = static_cast<DWORD>(std::wcstoul(argv[2], nullptr, 10));
    std::wstring commandLine = L"\"" + std::wstring(argv[3]) + L"\"";

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    LARGE_INTEGER start;
    ::QueryPerformanceCounter(&start);
    if (!::CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &process)) {
        std::fwprintf(stderr, L"bench_start: cannot start %ls (error %lu)\n", argv[3], ::GetLastError());
        return 1;
    }
    search.processId = process.dwProcessId;

    int status = 1;
    const ULONGLONG deadline = ::GetTickCount64() + timeoutMs;
    while (::GetTickCount64() < deadline) {
        ::EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&search));
        if (search.found != nullptr) {
            LARGE_INTEGER shown;
            ::QueryPerformanceCounter(&shown);
            PROCESS_MEMORY_COUNTERS memory{};
            memory.cb = sizeof memory;
            if (!::GetProcessMemoryInfo(process.hProcess, &memory, sizeof memory)) memory = PROCESS_MEMORY_COUNTERS{};
            std::printf("%.1f %zu %zu\n", Milliseconds(start, shown), memory.PeakWorkingSetSize / 1024,
                        memory.WorkingSetSize / 1024);
            status = 0;
            break;
        }
        if (::WaitForSingleObject(process.hProcess, 1) == WAIT_OBJECT_0) {
            std::fwprintf(stderr, L"bench_start: %ls ended without showing its window\n", argv[3]);
            break;
        }
    }
    if (status != 0 && search.found == nullptr && ::GetTickCount64() >= deadline)
        std::fwprintf(stderr, L"bench_start: %ls showed no window within %lu ms\n", argv[3], timeoutMs);
    ::TerminateProcess(process.hProcess, 0);
    ::WaitForSingleObject(process.hProcess, 10000);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return status;
}
