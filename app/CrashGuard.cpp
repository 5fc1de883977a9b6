#include "app/CrashGuard.h"

#include <dbghelp.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "app/CrashReport.h"
#include "app/PlayerFolder.h"
#include "app/resource.h"
#include "framework/Http.h"
#include "framework/SystemFunction.h"
#include "framework/Text.h"
#include "framework/WinApp.h"
#include "game/GameServices.h"
#include "util/TextCodec.h"

namespace app {
namespace {

// Codes of our own for the crashes that are no system exception; the
// customer bit set, as the system asks of an application's own codes.
constexpr DWORD kInvalidParameter = 0xE0000001u;
constexpr DWORD kPureCall = 0xE0000002u;
constexpr DWORD kTerminate = 0xE0000003u;

// Room the faulting thread keeps for the filter after a stack overflow.
constexpr ULONG kStackGuarantee = 64 * 1024;
constexpr int kMaxFrames = 64;

// Everything the crashing thread touches: made at installation, never
// allocated after a crash.
struct Shared {
    HANDLE crashed = nullptr;  // set by the crashing thread
    HANDLE worker = nullptr;
    DWORD workerId = 0;
    volatile LONG claimed = 0;
    EXCEPTION_POINTERS* pointers = nullptr;
    DWORD threadId = 0;
    // For the crashes that bring no exception record of their own.
    EXCEPTION_RECORD record{};
    CONTEXT context{};
    EXCEPTION_POINTERS made{};
    ULONGLONG startTick = 0;
    bool startedAfterCrash = false;
    CrashHooks hooks;
    std::atomic<const CrashPackage*> package{nullptr};
};
Shared g_shared;

// Wakes the waiting thread and waits for it to end the process.
LONG Hand(EXCEPTION_POINTERS* pointers) noexcept {
    if (g_shared.crashed == nullptr) return EXCEPTION_CONTINUE_SEARCH;
    if (::GetCurrentThreadId() == g_shared.workerId) {
        // The report itself crashed: nothing more can be told.
        ::TerminateProcess(::GetCurrentProcess(), pointers->ExceptionRecord->ExceptionCode);
    }
    if (::InterlockedCompareExchange(&g_shared.claimed, 1, 0) != 0) {
        // Another thread's crash is being reported; the process ends with it.
        for (;;) ::Sleep(INFINITE);
    }
    g_shared.pointers = pointers;
    g_shared.threadId = ::GetCurrentThreadId();
    ::SetEvent(g_shared.crashed);
    ::WaitForSingleObject(g_shared.worker, INFINITE);
    ::TerminateProcess(::GetCurrentProcess(), pointers->ExceptionRecord->ExceptionCode);
    return EXCEPTION_EXECUTE_HANDLER;
}

LONG WINAPI Filter(EXCEPTION_POINTERS* pointers) noexcept { return Hand(pointers); }

// A crash without an exception: the caller's context stands for it.
[[noreturn]] void HandMade(DWORD code) noexcept {
    if (::InterlockedCompareExchange(&g_shared.claimed, 0, 0) == 0) {
        ::RtlCaptureContext(&g_shared.context);
        g_shared.record = EXCEPTION_RECORD{};
        g_shared.record.ExceptionCode = code;
        g_shared.record.ExceptionFlags = EXCEPTION_NONCONTINUABLE;
#if defined(_M_X64) || defined(__x86_64__)
        g_shared.record.ExceptionAddress = reinterpret_cast<void*>(g_shared.context.Rip);
#else
        g_shared.record.ExceptionAddress = reinterpret_cast<void*>(g_shared.context.Eip);
#endif
        g_shared.made.ExceptionRecord = &g_shared.record;
        g_shared.made.ContextRecord = &g_shared.context;
        Hand(&g_shared.made);
    }
    ::TerminateProcess(::GetCurrentProcess(), code);
    for (;;) ::Sleep(INFINITE);
}

void InvalidParameter(const wchar_t*, const wchar_t*, const wchar_t*, unsigned, uintptr_t) { HandMade(kInvalidParameter); }
void PureCall() { HandMade(kPureCall); }
void Terminate() { HandMade(kTerminate); }

// --- the waiting thread's work -------------------------------------------

std::wstring Caption(const CrashPackage& package) {
    return package.title.empty() ? std::wstring(framework::WinApp::AppName()) : framework::Wide(package.title);
}

// %LOCALAPPDATA%\<title>\Crashes, made as needed; empty when it cannot be.
std::wstring CrashFolder(const CrashPackage& package) {
    const std::wstring game = PlayerFolder(package.title);
    if (game.empty()) return std::wstring();
    const std::wstring folder = game + L"\\Crashes";
    ::CreateDirectoryW(game.c_str(), nullptr);
    ::CreateDirectoryW(folder.c_str(), nullptr);
    const DWORD attributes = ::GetFileAttributesW(folder.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) ? folder : std::wstring();
}

std::wstring Stem() {
    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    const std::string stem = CrashFileStem({now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond,
                                            now.wMilliseconds});
    return std::wstring(stem.begin(), stem.end());
}

void RemoveOldReports(const std::wstring& folder) {
    std::vector<std::string> stems;
    WIN32_FIND_DATAW found{};
    const HANDLE find = ::FindFirstFileW((folder + L"\\crash-*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        std::wstring name = found.cFileName;
        const std::size_t dot = name.rfind(L'.');
        if (dot == std::wstring::npos) continue;
        const std::wstring extension = name.substr(dot);
        if (extension != L".dmp" && extension != L".txt") continue;
        name.resize(dot);
        stems.emplace_back(name.begin(), name.end());
    } while (::FindNextFileW(find, &found));
    ::FindClose(find);
    for (const std::string& stem : CrashStemsToRemove(stems)) {
        const std::wstring path = folder + L"\\" + std::wstring(stem.begin(), stem.end());
        ::DeleteFileW((path + L".dmp").c_str());
        ::DeleteFileW((path + L".txt").c_str());
    }
}

CodeLocation Locate(DWORD64 address) {
    CodeLocation location;
    HMODULE module = nullptr;
    if (!::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                              reinterpret_cast<const wchar_t*>(static_cast<ULONG_PTR>(address)), &module)) {
        location.offset = address;
        return location;
    }
    wchar_t path[MAX_PATH];
    const DWORD length = ::GetModuleFileNameW(module, path, MAX_PATH);
    const wchar_t* name = path;
    for (DWORD i = 0; i < length; ++i) {
        if (path[i] == L'\\' || path[i] == L'/') name = path + i + 1;
    }
    location.module = util::Utf16ToUtf8(framework::FromWide(std::wstring_view(name, path + length - name)));
    location.offset = address - reinterpret_cast<ULONG_PTR>(module);
    return location;
}

// dbghelp's functions, from the system's own copy, loaded only after a crash.
struct DbgHelp {
    HMODULE module = nullptr;
    decltype(&::MiniDumpWriteDump) writeDump = nullptr;
    decltype(&::SymInitializeW) initialize = nullptr;
    decltype(&::SymCleanup) cleanup = nullptr;
    decltype(&::StackWalk64) walk = nullptr;

    template <typename F>
    void Find(F& f, const char* name) {
        f = framework::ModuleFunction<F>(module, name);
    }
    DbgHelp() {
        module = framework::LoadSystemLibrary(L"dbghelp.dll");
        if (module == nullptr) return;
        Find(writeDump, "MiniDumpWriteDump");
        Find(initialize, "SymInitializeW");
        Find(cleanup, "SymCleanup");
        Find(walk, "StackWalk64");
    }
};

// What the walk needs to know of the code, answered from the loaded
// modules themselves rather than from dbghelp's symbols: loading those
// for every module (SymInitialize's invasion) takes minutes under Wine.
DWORD64 CALLBACK ModuleBase(HANDLE, DWORD64 address) {
    HMODULE module = nullptr;
    return ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                reinterpret_cast<const wchar_t*>(static_cast<ULONG_PTR>(address)), &module)
               ? reinterpret_cast<ULONG_PTR>(module)
               : 0;
}

void* CALLBACK FunctionTable(HANDLE, DWORD64 address) {
#if defined(_M_X64) || defined(__x86_64__)
    // The unwind data of the function at `address`, from its module's exception directory.
    DWORD64 base = 0;
    return ::RtlLookupFunctionEntry(address, &base, nullptr);
#else
    // 32-bit code has no unwind data to give: the walk follows the frame pointers.
    (void)address;
    return nullptr;
#endif
}

// The faulting thread's frames, walked from the exception's context.
std::vector<CodeLocation> WalkStack(const DbgHelp& dbghelp, const EXCEPTION_POINTERS& pointers, DWORD threadId) {
    std::vector<CodeLocation> frames;
    CONTEXT context = *pointers.ContextRecord;
    STACKFRAME64 frame{};
#if defined(_M_X64) || defined(__x86_64__)
    const DWORD machine = IMAGE_FILE_MACHINE_AMD64;
    frame.AddrPC.Offset = context.Rip;
    frame.AddrFrame.Offset = context.Rbp;
    frame.AddrStack.Offset = context.Rsp;
#else
    const DWORD machine = IMAGE_FILE_MACHINE_I386;
    frame.AddrPC.Offset = context.Eip;
    frame.AddrFrame.Offset = context.Ebp;
    frame.AddrStack.Offset = context.Esp;
#endif
    frame.AddrPC.Mode = frame.AddrFrame.Mode = frame.AddrStack.Mode = AddrModeFlat;
    const HANDLE process = ::GetCurrentProcess();
    const HANDLE thread = ::OpenThread(THREAD_GET_CONTEXT | THREAD_QUERY_INFORMATION, FALSE, threadId);
    if (dbghelp.walk != nullptr) {
        DWORD64 last = 0;
        while (frames.size() < kMaxFrames &&
               dbghelp.walk(machine, process, thread != nullptr ? thread : ::GetCurrentThread(), &frame, &context,
                            nullptr, &FunctionTable, &ModuleBase, nullptr)) {
            if (frame.AddrPC.Offset == 0 || (frame.AddrPC.Offset == last && !frames.empty())) break;
            last = frame.AddrPC.Offset;
            frames.push_back(Locate(frame.AddrPC.Offset));
        }
    }
    if (frames.empty()) frames.push_back(Locate(reinterpret_cast<ULONG_PTR>(pointers.ExceptionRecord->ExceptionAddress)));
    if (thread != nullptr) ::CloseHandle(thread);
    return frames;
}

bool WriteDump(const DbgHelp& dbghelp, const std::wstring& path, EXCEPTION_POINTERS* pointers, DWORD threadId) {
    if (dbghelp.writeDump == nullptr) return false;
    const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    MINIDUMP_EXCEPTION_INFORMATION exception{};
    exception.ThreadId = threadId;
    exception.ExceptionPointers = pointers;
    exception.ClientPointers = FALSE;
    // Threads, their stacks and the module list; no whole memory.
    const auto type = static_cast<MINIDUMP_TYPE>(MiniDumpNormal | MiniDumpWithUnloadedModules);
    const bool written = dbghelp.writeDump(::GetCurrentProcess(), ::GetCurrentProcessId(), file, type, &exception,
                                           nullptr, nullptr) != FALSE;
    ::CloseHandle(file);
    if (!written) ::DeleteFileW(path.c_str());
    return written;
}

bool WriteText(const std::wstring& path, const std::string& text) {
    const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                      nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool ok = ::WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
                    written == text.size();
    ::CloseHandle(file);
    return ok;
}

bool ReadWhole(const std::wstring& path, std::string& bytes) {
    const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size{};
    bool ok = ::GetFileSizeEx(file, &size) && size.QuadPart < (256 << 20);
    if (ok) {
        bytes.resize(static_cast<std::size_t>(size.QuadPart));
        DWORD got = 0;
        ok = bytes.empty() || (::ReadFile(file, &bytes[0], static_cast<DWORD>(bytes.size()), &got, nullptr) &&
                               got == bytes.size());
    }
    ::CloseHandle(file);
    return ok;
}

std::wstring Loaded(UINT id) {
    const wchar_t* text = nullptr;
    const int length = ::LoadStringW(::GetModuleHandleW(nullptr), id, reinterpret_cast<wchar_t*>(&text), 0);
    return length > 0 ? std::wstring(text, static_cast<std::size_t>(length)) : std::wstring();
}

// The string resource `id` with its one "%s" replaced by `where`.
std::wstring Say(UINT id, const std::wstring& where) {
    std::wstring text = Loaded(id);
    const std::size_t at = text.find(L"%s");
    if (at != std::wstring::npos) text.replace(at, 2, where);
    return text;
}

int Ask(const std::wstring& caption, const std::wstring& text, UINT type) {
    return ::MessageBoxW(nullptr, text.c_str(), caption.c_str(), type | MB_TOPMOST | MB_SETFOREGROUND | MB_TASKMODAL);
}

enum class Upload { Sent, Failed, TooLarge };

Upload SendReport(const CrashPackage& package, const std::wstring& dumpPath) {
    std::string dump;
    if (!ReadWhole(dumpPath, dump)) return Upload::Failed;
    const std::string body = MinidumpUploadBody(dump, util::Utf16ToUtf8(package.title),
                                                util::Utf16ToUtf8(package.version),
                                                UploadBoundary(dump, ::GetTickCount64()));
    std::string zipped;
    if (!Gzip(body, zipped)) return Upload::Failed;
    if (zipped.size() > kMaxCrashUploadBytes) return Upload::TooLarge;
    const std::string boundary = body.substr(2, body.find("\r\n") - 2);
    const std::string headers = "Content-Type: multipart/form-data; boundary=" + boundary +
                                "\r\nContent-Encoding: gzip\r\n";
    framework::HttpLimits limits;
    limits.operationTimeoutMs = 15000;
    limits.totalTimeoutMs = 30000;
    limits.maxBodyBytes = 64 * 1024;
    const framework::HttpResponse response =
        framework::HttpSession(limits).Post(util::Utf16ToUtf8(package.crashUrl), headers, zipped);
    return response.Ok() && response.status >= 200 && response.status < 300 ? Upload::Sent : Upload::Failed;
}

// The report, then the player's box.
void Report() {
    static const CrashPackage none;
    const CrashPackage* given = g_shared.package.load();
    const CrashPackage& package = given != nullptr ? *given : none;
    EXCEPTION_POINTERS* pointers = g_shared.pointers;
    const DWORD code = pointers->ExceptionRecord->ExceptionCode;
    // How soon after the start: the moment of the crash, not of the box.
    const CrashReply reply = ChooseCrashReply(g_shared.startedAfterCrash, ::GetTickCount64() - g_shared.startTick);

    std::wstring dumpPath;
    const std::wstring folder = CrashFolder(package);
    if (!folder.empty()) {
        const std::wstring stem = folder + L"\\" + Stem();
        const DbgHelp dbghelp;
        // Known to dbghelp without loading every module's symbols, which
        // takes minutes under Wine, whose minidump writer does so for a
        // process it does not know yet.
        const HANDLE process = ::GetCurrentProcess();
        const bool known = dbghelp.initialize != nullptr && dbghelp.initialize(process, nullptr, FALSE);
        if (WriteDump(dbghelp, stem + L".dmp", pointers, g_shared.threadId)) dumpPath = stem + L".dmp";
        CrashFacts facts;
        facts.product = util::Utf16ToUtf8(package.title);
        facts.version = util::Utf16ToUtf8(package.version);
        facts.code = code;
        facts.where = Locate(reinterpret_cast<ULONG_PTR>(pointers->ExceptionRecord->ExceptionAddress));
        facts.threadId = g_shared.threadId;
        if (known) facts.stack = WalkStack(dbghelp, *pointers, g_shared.threadId);
        if (facts.stack.empty()) facts.stack.push_back(facts.where);
        if (known && dbghelp.cleanup != nullptr) dbghelp.cleanup(process);
        WriteText(stem + L".txt", CrashReportText(facts));
        RemoveOldReports(folder);
    }

    if (g_shared.hooks.removeTrayIcon != nullptr) g_shared.hooks.removeTrayIcon();
    const bool soundOff = g_shared.hooks.playerSoundOff != nullptr && g_shared.hooks.playerSoundOff();
    const std::wstring where = dumpPath.empty() ? Loaded(IDS_CRASH_NO_REPORT) : dumpPath;
    const bool canSend = !dumpPath.empty() && !package.crashUrl.empty();
    const std::wstring caption = Caption(package);

    bool send = false;
    bool restart = false;
    if (reply == CrashReply::OfferRestart) {
        const int answer = canSend ? Ask(caption, Say(IDS_CRASH_RESTART_SEND, where), MB_YESNOCANCEL | MB_ICONERROR)
                                   : Ask(caption, Say(IDS_CRASH_RESTART, where), MB_YESNO | MB_ICONERROR);
        send = canSend && answer == IDYES;
        restart = answer == IDYES || (canSend && answer == IDNO);
    } else if (canSend) {
        send = Ask(caption, Say(IDS_CRASH_CANNOT_START_SEND, where), MB_YESNO | MB_ICONERROR) == IDYES;
    } else {
        Ask(caption, Say(IDS_CRASH_CANNOT_START, where), MB_OK | MB_ICONERROR);
    }
    if (send) {
        switch (SendReport(package, dumpPath)) {
            case Upload::Sent: Ask(caption, Loaded(IDS_CRASH_SENT), MB_OK | MB_ICONINFORMATION); break;
            case Upload::Failed: Ask(caption, Say(IDS_CRASH_NOT_SENT, where), MB_OK | MB_ICONWARNING); break;
            case Upload::TooLarge: Ask(caption, Say(IDS_CRASH_TOO_LARGE, where), MB_OK | MB_ICONWARNING); break;
        }
    }
    if (restart) game::RelaunchSelf(soundOff, true);
}

DWORD WINAPI Wait(void*) noexcept {
    ::WaitForSingleObject(g_shared.crashed, INFINITE);
    try {
        Report();
    } catch (...) {
        // Out of memory while reporting: the process ends all the same.
    }
    ::TerminateProcess(::GetCurrentProcess(), g_shared.pointers->ExceptionRecord->ExceptionCode);
    return 0;
}

}  // namespace

bool InstallCrashGuard(const CrashHooks& hooks, bool startedAfterCrash) noexcept {
    if (g_shared.crashed != nullptr) return true;
    g_shared.startTick = ::GetTickCount64();
    g_shared.startedAfterCrash = startedAfterCrash;
    g_shared.hooks = hooks;
    g_shared.crashed = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (g_shared.crashed == nullptr) return false;
    g_shared.worker = ::CreateThread(nullptr, 0, &Wait, nullptr, 0, &g_shared.workerId);
    if (g_shared.worker == nullptr) {
        ::CloseHandle(g_shared.crashed);
        g_shared.crashed = nullptr;
        return false;
    }
    ::SetUnhandledExceptionFilter(&Filter);
    // Exceptions in window procedures called back from the kernel reach the
    // filter on 64-bit Windows too, instead of being swallowed there.
    using SetPolicy = BOOL(WINAPI*)(DWORD);
    using GetPolicy = BOOL(WINAPI*)(DWORD*);
    const auto getPolicy = framework::LoadedFunction<GetPolicy>(L"kernel32.dll", "GetProcessUserModeExceptionPolicy");
    const auto setPolicy = framework::LoadedFunction<SetPolicy>(L"kernel32.dll", "SetProcessUserModeExceptionPolicy");
    DWORD policy = 0;
    if (getPolicy != nullptr && setPolicy != nullptr && getPolicy(&policy)) setPolicy(policy & ~1u);
    // Room for the filter on this thread after its stack overflowed.
    using Guarantee = BOOL(WINAPI*)(ULONG*);
    if (const auto guarantee = framework::LoadedFunction<Guarantee>(L"kernel32.dll", "SetThreadStackGuarantee")) {
        ULONG size = kStackGuarantee;
        guarantee(&size);
    }
    using ParameterHandler = void (*)(const wchar_t*, const wchar_t*, const wchar_t*, unsigned, uintptr_t);
    using SetParameterHandler = ParameterHandler (*)(ParameterHandler);
    using PureCallHandler = void (*)();
    using SetPureCallHandler = PureCallHandler (*)(PureCallHandler);
    if (const auto set = framework::LoadedFunction<SetParameterHandler>(L"msvcrt.dll", "_set_invalid_parameter_handler")) {
        set(&InvalidParameter);
    }
    if (const auto set = framework::LoadedFunction<SetPureCallHandler>(L"msvcrt.dll", "_set_purecall_handler")) set(&PureCall);
    std::set_terminate(&Terminate);
    return true;
}

void SetCrashPackage(const CrashPackage& package) noexcept {
    try {
        // Kept for the rest of the process: the waiting thread may read it at any moment.
        g_shared.package.store(new CrashPackage(package));
    } catch (...) {
    }
}

}  // namespace app
