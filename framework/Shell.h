#pragma once
// Handing an address or a file to the handler the user registered for it.
#include <windows.h>

#include <string_view>

namespace framework {

// ShellExecuteW's shape, so that tests can stand in for the shell.
using ShellExecuteFunction = HINSTANCE(WINAPI*)(HWND parent, const wchar_t* verb, const wchar_t* file,
                                                const wchar_t* parameters, const wchar_t* directory, int show);

// Opens `target` with the verb "open", shown normally, with no parent
// window, parameters or directory. True when the shell accepted it.
bool ShellOpen(std::u16string_view target) noexcept;

// Routes ShellOpen to `replacement` instead of the shell; null restores the shell.
void SetShellOpenForTests(ShellExecuteFunction replacement) noexcept;

}  // namespace framework
