#pragma once
// The one place where the lookups' requests are helped along when the
// program runs under Wine; on Windows the function here hands its address
// back unchanged.
//
// Windows' WinINet sends the bytes of an address given to its ANSI
// functions as they are: the platform service gets the package's keys byte
// for byte, GBK or UTF-8, on any system. Wine's WinINet reads such an
// address into UTF-16 in the system's ANSI code page (InternetCrackUrlA,
// HttpOpenRequestA) and writes the request line out again in that code page
// (build_ascii_request): bytes that are no text of the code page, a UTF-8
// key under code page 936 or a GBK key under 932 or 950, come out as "?" or
// are lost, and the signature no longer matches. Only there, and only when
// the address would not survive the round trip, its bytes above 0x7F go out
// percent-escaped: a service reading its query decodes them to the very
// bytes Windows sends.
#include <string>

namespace framework {

// The address as WinINet is to be given it on this system.
std::string AddressForWinInet(const std::string& address);

// `address` with every byte above 0x7F written as %XX (upper-case digits).
std::string EscapeBeyondAscii(const std::string& address);

}  // namespace framework
