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

}  // namespace framework
