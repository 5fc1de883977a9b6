#pragma once
// Shared text helpers of the windows: the signature digest and, on Windows,
// the conversions of page and reply text into the system's OEM code page.
#include <string>

class Ccommon {
public:
    // The lookups sign on threads of their own, at the same time: each
    // digest is its caller's own, never a buffer the next call overwrites.
    std::string Md5Hex(const char* text) const;
};

#ifdef _WIN32
#include <cstddef>

// UTF-16 to the OEM code page. False, buffer untouched, when the converted
// text and its terminator need more than `capacity` bytes.
bool WideToOem(const wchar_t* text, char* out, std::size_t capacity);

// UTF-8 to the OEM code page in a 255-byte buffer. A text that does not fit is
// cut after the last whole character that does.
void Utf8ToOem(const char* text, char out[255]);
#endif
