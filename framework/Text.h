#pragma once
// The client keeps its texts narrow, in the system's code page; the window
// system is spoken to in UTF-16.
#include <string>

namespace framework {

// Narrow text in the system's ANSI code page (CP_ACP) as UTF-16. Null or
// unconvertible text gives an empty string.
std::wstring AcpToWide(const char* text);

}  // namespace framework
