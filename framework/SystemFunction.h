#pragma once
// Functions newer than the oldest Windows the client supports, and those of
// the C run time, are looked up by name when needed, never imported: the
// program must start where they are missing.
#include <windows.h>

namespace framework {

// `name` in `module`; null without the module or where that system lacks it.
template <typename F>
F ModuleFunction(HMODULE module, const char* name) noexcept {
    return module != nullptr ? reinterpret_cast<F>(reinterpret_cast<void*>(::GetProcAddress(module, name))) : nullptr;
}

// `name` in `dll`, which the process has loaded already.
template <typename F>
F LoadedFunction(const wchar_t* dll, const char* name) noexcept {
    return ModuleFunction<F>(::GetModuleHandleW(dll), name);
}

// `dll` from the system folder (never from the program's folder or the
// current directory), loaded for the rest of the process; null when it
// cannot be.
inline HMODULE LoadSystemLibrary(const wchar_t* dll) noexcept {
    wchar_t path[MAX_PATH];
    const UINT length = ::GetSystemDirectoryW(path, MAX_PATH);
    if (length == 0 || length + 1 + ::lstrlenW(dll) >= MAX_PATH) return nullptr;
    path[length] = L'\\';
    ::lstrcpynW(path + length + 1, dll, MAX_PATH - length - 1);
    return ::LoadLibraryW(path);
}

// True when ntdll exports wine_get_version; looked up once. Only the remedies
// for Wine's own ways ask (framework/WineInternet, skin/WineStacking).
inline bool RunningUnderWine() noexcept {
    static const bool wine = LoadedFunction<void (*)()>(L"ntdll.dll", "wine_get_version") != nullptr;
    return wine;
}

}  // namespace framework
