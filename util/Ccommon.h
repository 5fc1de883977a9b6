#pragma once
// The signature digest the windows share. Text conversions live in
// util/TextCodec.h.
#include <string>

class Ccommon {
public:
    // The lookups sign on threads of their own, at the same time: each
    // digest is its caller's own, never a buffer the next call overwrites.
    std::string Md5Hex(const char* text) const;
};
