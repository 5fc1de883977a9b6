#pragma once
// The names Windows keeps for its devices in every folder: nothing can be
// made under them, and a program that opens one gets the device. Plain text,
// no window: the client names its screenshots with it, cgpack checks the
// operators' names with it.
#include <string_view>

namespace framework {

// CON, PRN, AUX, NUL, COM1 to COM9 and LPT1 to LPT9, with the superscripts
// ¹ ² ³ taken for digits (COM¹, LPT³), in any case, and the same followed by
// an extension or by dots and blanks, which Windows drops before it looks
// ("nul.txt", "com1 .exe", "CON. "). COM0, COM10 and CONSOLE name files.
// The text is UTF-16 (UTF-32 where wchar_t is that wide; either will do).
bool IsDeviceName(std::wstring_view name) noexcept;

}  // namespace framework
