// GameClient.exe crashing for real: faults injected into a running client
// from outside each leave one readable minidump with its text report, one
// box for the player, and (after yes) a fresh client; a crash right after
// such a restart says the game cannot start. With crashUrl, the report goes
// to the test's own server only after the player's yes.
//
// Two faults the client is built for cannot be made here: Wine's ntdll
// swallows an exception raised inside a callback from win32u ("ignoring
// exception" in KiUserCallbackDispatcher), which is where the game window's
// thread waits for messages, so a fault forced on it never reaches any
// handler; and a thread that runs out of stack is ended by Wine itself
// (virtual_setup_exception: "stack overflow") with too little stack left to
// raise the exception at all.
#include <gtest/gtest.h>
#include <windows.h>
#include <dbghelp.h>
#include <tlhelp32.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/PngWriter.h"
#include "tests/support/ZipWriter.h"
#include "tests/win/support/MessageBoxProbe.h"
#include "tests/win/support/TempDir.h"
#include "tests/win/support/TestHttpServer.h"

namespace {

using namespace testing_support;

constexpr DWORD kBoxWaitMs = 60000;

void WritePackage(const TempDir& dir, const std::string& crashUrl) {
    const std::string settings = "[global]\r\nlinkCount=1\r\ntitle=Crash:Game\r\nversion=2.5\r\n"
                                 "firstUrl=http://127.0.0.1:9/game.html\r\ncrashUrl=" + crashUrl +
                                 "\r\npicCount=1\r\n[gamePic1]\r\nwidth=4\r\nheight=4\r\n[link1]\r\ntype=4\r\n";
    dir.Write(L"config.zip", BuildZipString({{"config/cg.txt", settings},
                                             {"config/main1.png", SolidPng(20, 20, 0x000000ff)},
                                             {"config/style.png", SolidPng(16, 16, 0x804020ff)},
                                             {"config/logo.png", SolidPng(10, 8, 0x204080ff)}}));
}

// The environment variable for the clients this test starts, as it was before afterwards.
class EnvironmentScope {
public:
    EnvironmentScope(const wchar_t* name, const std::wstring& value) : m_name(name) {
        wchar_t old[MAX_PATH];
        const DWORD length = ::GetEnvironmentVariableW(name, old, MAX_PATH);
        m_had = length > 0 && length < MAX_PATH;
        if (m_had) m_old.assign(old, length);
        ::SetEnvironmentVariableW(name, value.c_str());
    }
    ~EnvironmentScope() { ::SetEnvironmentVariableW(m_name, m_had ? m_old.c_str() : nullptr); }

private:
    const wchar_t* m_name;
    bool m_had = false;
    std::wstring m_old;
};

struct Client {
    DWORD pid = 0;
    HWND window = nullptr;
    HANDLE process = nullptr;
};

// A game window of another process than `notPid`, within `ms`.
Client WaitForClient(DWORD notPid, DWORD ms) {
    const DWORD start = ::GetTickCount();
    for (;;) {
        const ClientWindow found = FindGameWindow([notPid](HWND hwnd, DWORD pid) {
            wchar_t title[64] = L"";
            ::InternalGetWindowText(hwnd, title, 64);
            return pid != notPid && std::wstring(title) == L"Crash:Game";
        });
        if (found.window != nullptr) {
            return Client{found.pid, found.window, ::OpenProcess(PROCESS_ALL_ACCESS, FALSE, found.pid)};
        }
        if (::GetTickCount() - start > ms) return Client{};
        ::Sleep(50);
    }
}

// Ends whatever client the test leaves running.
struct Ended {
    std::vector<HANDLE> processes;
    ~Ended() {
        for (HANDLE process : processes) {
            ::TerminateProcess(process, 1);
            ::WaitForSingleObject(process, 10000);
            ::CloseHandle(process);
        }
    }
};

// A thread of the client started at an address where nothing is mapped.
void StartThreadAtInvalidAddress(HANDLE process) {
    HANDLE thread = ::CreateRemoteThread(process, nullptr, 0, reinterpret_cast<LPTHREAD_START_ROUTINE>(0x10), nullptr,
                                         0, nullptr);
    ASSERT_NE(thread, nullptr) << ::GetLastError();
    ::CloseHandle(thread);
}

std::string ReadAll(const std::wstring& path) {
    std::string bytes;
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return bytes;
    char buffer[65536];
    DWORD got = 0;
    while (::ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
    ::CloseHandle(file);
    return bytes;
}

std::vector<std::wstring> FilesIn(const std::wstring& folder, const wchar_t* pattern) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found{};
    HANDLE find = ::FindFirstFileW((folder + L"\\" + pattern).c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return names;
    do names.push_back(found.cFileName);
    while (::FindNextFileW(find, &found));
    ::FindClose(find);
    std::sort(names.begin(), names.end());
    return names;
}

// The exception code a minidump's exception stream names, after checking
// its header and directory; 0 when it is not a readable minidump.
DWORD ExceptionCodeOf(const std::string& dump) {
    if (dump.size() < sizeof(MINIDUMP_HEADER)) return 0;
    MINIDUMP_HEADER header{};
    std::memcpy(&header, dump.data(), sizeof header);
    constexpr ULONG32 kSignature = 0x504D444D;  // "MDMP"
    EXPECT_EQ(header.Signature, kSignature);
    if (header.Signature != kSignature) return 0;
    if (header.StreamDirectoryRva + static_cast<std::size_t>(header.NumberOfStreams) * sizeof(MINIDUMP_DIRECTORY) >
        dump.size())
        return 0;
    DWORD code = 0;
    bool threads = false, modules = false;
    for (ULONG32 i = 0; i < header.NumberOfStreams; ++i) {
        MINIDUMP_DIRECTORY entry{};
        std::memcpy(&entry, dump.data() + header.StreamDirectoryRva + i * sizeof entry, sizeof entry);
        EXPECT_LE(entry.Location.Rva + static_cast<std::size_t>(entry.Location.DataSize), dump.size());
        if (entry.StreamType == ThreadListStream) threads = true;
        if (entry.StreamType == ModuleListStream) modules = true;
        if (entry.StreamType == ExceptionStream && entry.Location.DataSize >= sizeof(MINIDUMP_EXCEPTION_STREAM)) {
            MINIDUMP_EXCEPTION_STREAM exception{};
            std::memcpy(&exception, dump.data() + entry.Location.Rva, sizeof exception);
            code = exception.ExceptionRecord.ExceptionCode;
            EXPECT_NE(exception.ThreadId, 0u);
        }
    }
    EXPECT_TRUE(threads);
    EXPECT_TRUE(modules);
    return code;
}

struct CrashFolder {
    TempDir appData;
    EnvironmentScope scope{L"LOCALAPPDATA", appData.Path()};
    // The title's colon is no character of a folder name.
    std::wstring Path() const { return appData.Path() + L"\\Crash_Game\\Crashes"; }
};

// A jump to an address where nothing is mapped: an access violation, which
// qemu-i386 (the 32-bit lane's emulator) reports as an illegal instruction.
constexpr DWORD kJumpedNowhere = EXCEPTION_ACCESS_VIOLATION;

bool SameFault(DWORD expected, DWORD code) {
    return code == expected || (expected == kJumpedNowhere && code == EXCEPTION_ILLEGAL_INSTRUCTION);
}

// Checks the newest report: one readable dump with `code` and its text.
void ExpectReport(const CrashFolder& crashes, std::size_t reports, DWORD expected, std::string* dump = nullptr) {
    const std::vector<std::wstring> dumps = FilesIn(crashes.Path(), L"crash-*.dmp");
    const std::vector<std::wstring> texts = FilesIn(crashes.Path(), L"crash-*.txt");
    ASSERT_EQ(dumps.size(), reports);
    ASSERT_EQ(texts.size(), reports);
    const std::string bytes = ReadAll(crashes.Path() + L"\\" + dumps.back());
    const DWORD code = ExceptionCodeOf(bytes);
    EXPECT_TRUE(SameFault(expected, code)) << std::hex << code;
    const std::string text = ReadAll(crashes.Path() + L"\\" + texts.back());
    char named[32];
    std::snprintf(named, sizeof named, "exception: 0x%08lX", static_cast<unsigned long>(code));
    EXPECT_NE(text.find(named), std::string::npos) << text;
    EXPECT_NE(text.find("version: 2.5"), std::string::npos) << text;
    EXPECT_NE(text.find("  #0 "), std::string::npos) << text;
    if (dump != nullptr) *dump = bytes;
}

TEST(ClientCrash, AFaultLeavesADumpAndARestartAndACrashRightAfterTheRestartDoesNotLoop) {
    CrashFolder crashes;
    TempDir dir;
    WritePackage(dir, "");
    Ended ended;
    PROCESS_INFORMATION started{};
    ASSERT_TRUE(StartClient(dir.Path(), started));
    ::CloseHandle(started.hThread);
    ended.processes.push_back(started.hProcess);
    const Client first = WaitForClient(0, 30000);
    ASSERT_NE(first.window, nullptr);
    ended.processes.push_back(first.process);

    StartThreadAtInvalidAddress(first.process);
    SeenMessageBox box;
    ASSERT_TRUE(CloseNextMessageBox(first.pid, kBoxWaitMs, box, IDYES));
    EXPECT_EQ(box.caption, L"Crash:Game");
    EXPECT_NE(box.text.find(L"是否重新启动游戏"), std::wstring::npos);
    EXPECT_NE(box.text.find(crashes.Path()), std::wstring::npos);
    EXPECT_EQ(::WaitForSingleObject(first.process, 20000), WAIT_OBJECT_0);
    ExpectReport(crashes, 1, kJumpedNowhere);

    // The fresh client, crashing again within the minute.
    const Client second = WaitForClient(first.pid, 30000);
    ASSERT_NE(second.window, nullptr);
    ended.processes.push_back(second.process);
    StartThreadAtInvalidAddress(second.process);
    ASSERT_TRUE(CloseNextMessageBox(second.pid, kBoxWaitMs, box));
    EXPECT_NE(box.text.find(L"游戏无法启动"), std::wstring::npos);
    EXPECT_NE(box.text.find(crashes.Path()), std::wstring::npos);
    EXPECT_EQ(box.text.find(L"是否"), std::wstring::npos);
    EXPECT_EQ(::WaitForSingleObject(second.process, 20000), WAIT_OBJECT_0);
    ExpectReport(crashes, 2, kJumpedNowhere);
    ::Sleep(1000);
    EXPECT_EQ(WaitForClient(second.pid, 0).window, nullptr);
}

std::string Gunzip(const std::string& data) {
    z_stream stream{};
    if (inflateInit2(&stream, 16 + 15) != Z_OK) return std::string();
    std::string out;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    int result = Z_OK;
    while (result == Z_OK) {
        char buffer[65536];
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        result = inflate(&stream, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - stream.avail_out);
    }
    inflateEnd(&stream);
    return result == Z_STREAM_END ? out : std::string();
}

// The value of the form field `name` in a multipart body.
std::string FormField(const std::string& body, const std::string& boundary, const std::string& name) {
    const std::string dash = "--" + boundary;
    const std::size_t part = body.find("name=\"" + name + "\"");
    if (part == std::string::npos) return std::string();
    const std::size_t start = body.find("\r\n\r\n", part);
    const std::size_t end = body.find("\r\n" + dash, start);
    if (start == std::string::npos || end == std::string::npos) return std::string();
    return body.substr(start + 4, end - start - 4);
}

TEST(ClientCrash, TheReportIsSentOnlyAfterThePlayersYes) {
    TestHttpServer server;
    CannedReply accepted;
    accepted.body = "ok";
    server.Serve("/crash", accepted);
    CrashFolder crashes;
    TempDir dir;
    WritePackage(dir, server.Url("/crash"));
    Ended ended;
    PROCESS_INFORMATION started{};
    ASSERT_TRUE(StartClient(dir.Path(), started));
    ::CloseHandle(started.hThread);
    ended.processes.push_back(started.hProcess);
    const Client first = WaitForClient(0, 30000);
    ASSERT_NE(first.window, nullptr);
    ended.processes.push_back(first.process);

    // No: the game starts again, and nothing leaves the machine.
    StartThreadAtInvalidAddress(first.process);
    SeenMessageBox box;
    ASSERT_TRUE(CloseNextMessageBox(first.pid, kBoxWaitMs, box, IDNO));
    EXPECT_NE(box.text.find(L"发送"), std::wstring::npos);
    EXPECT_EQ(::WaitForSingleObject(first.process, 20000), WAIT_OBJECT_0);
    const Client second = WaitForClient(first.pid, 30000);
    ASSERT_NE(second.window, nullptr);
    ended.processes.push_back(second.process);
    EXPECT_TRUE(server.Requests().empty());

    // Yes, right after that restart: sent, and told so; no restart offered.
    StartThreadAtInvalidAddress(second.process);
    ASSERT_TRUE(CloseNextMessageBox(second.pid, kBoxWaitMs, box, IDYES));
    EXPECT_NE(box.text.find(L"游戏无法启动"), std::wstring::npos);
    ASSERT_TRUE(CloseNextMessageBox(second.pid, kBoxWaitMs, box));
    EXPECT_NE(box.text.find(L"已发送"), std::wstring::npos) << std::string(box.text.begin(), box.text.end());
    EXPECT_EQ(::WaitForSingleObject(second.process, 20000), WAIT_OBJECT_0);
    std::string dump;
    ExpectReport(crashes, 2, kJumpedNowhere, &dump);

    const std::vector<ReceivedRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const ReceivedRequest& request = requests[0];
    EXPECT_EQ(request.line, "POST /crash HTTP/1.1");
    EXPECT_EQ(request.Header("Content-Encoding"), "gzip");
    const std::string type = request.Header("Content-Type");
    const std::string marker = "multipart/form-data; boundary=";
    ASSERT_EQ(type.rfind(marker, 0), 0u) << type;
    const std::string boundary = type.substr(marker.size());
    const std::string body = Gunzip(request.body);
    ASSERT_FALSE(body.empty());
    EXPECT_EQ(FormField(body, boundary, "prod"), "Crash:Game");
    EXPECT_EQ(FormField(body, boundary, "ver"), "2.5");
    EXPECT_TRUE(FormField(body, boundary, "upload_file_minidump") == dump) << "the dump arrived otherwise than written";
}

// Where the program of process `pid` is loaded.
std::uintptr_t ProgramBase(DWORD pid) {
    HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, pid);
    if (snapshot == INVALID_HANDLE_VALUE) return 0;
    MODULEENTRY32W module{};
    module.dwSize = sizeof module;
    const bool found = ::Module32FirstW(snapshot, &module) != FALSE;
    ::CloseHandle(snapshot);
    return found ? reinterpret_cast<std::uintptr_t>(module.modBaseAddr) : 0;
}

// A fault inside a known function of the client: a thread started at the
// function's offset GC_CRASH_AT_RVA (taken from the unstripped program by
// tests/win/crash_symbolize.sh) with an argument that points nowhere. The
// report goes to GC_CRASH_REPORT_COPY for the script to symbolise.
TEST(ClientCrashSymbolize, AFaultInAKnownFunctionIsReported) {
    wchar_t rva[32] = L"";
    wchar_t copy[MAX_PATH] = L"";
    if (::GetEnvironmentVariableW(L"GC_CRASH_AT_RVA", rva, 32) == 0 ||
        ::GetEnvironmentVariableW(L"GC_CRASH_REPORT_COPY", copy, MAX_PATH) == 0) {
        GTEST_SKIP() << "run by tests/win/crash_symbolize.sh";
    }
    CrashFolder crashes;
    TempDir dir;
    WritePackage(dir, "");
    Ended ended;
    PROCESS_INFORMATION started{};
    ASSERT_TRUE(StartClient(dir.Path(), started));
    ::CloseHandle(started.hThread);
    ended.processes.push_back(started.hProcess);
    ASSERT_NE(WaitForClient(0, 30000).window, nullptr);
    const std::uintptr_t base = ProgramBase(started.dwProcessId);
    ASSERT_NE(base, 0u);
    const auto start = reinterpret_cast<LPTHREAD_START_ROUTINE>(base + std::wcstoull(rva, nullptr, 16));
    HANDLE thread = ::CreateRemoteThread(started.hProcess, nullptr, 0, start, reinterpret_cast<void*>(0x10), 0, nullptr);
    ASSERT_NE(thread, nullptr);
    ::CloseHandle(thread);
    SeenMessageBox box;
    ASSERT_TRUE(CloseNextMessageBox(started.dwProcessId, kBoxWaitMs, box, IDNO));
    EXPECT_EQ(::WaitForSingleObject(started.hProcess, 20000), WAIT_OBJECT_0);
    ExpectReport(crashes, 1, EXCEPTION_ACCESS_VIOLATION);
    const std::vector<std::wstring> texts = FilesIn(crashes.Path(), L"crash-*.txt");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_TRUE(::CopyFileW((crashes.Path() + L"\\" + texts[0]).c_str(), copy, FALSE));
}

}  // namespace
