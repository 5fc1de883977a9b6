#pragma once
// The signature digest the windows share. Text conversions live in
// util/TextCodec.h.

class Ccommon {
public:
    // The digest lives in one buffer shared by all callers and is overwritten
    // by the next call: copy it at once.
    const char* Md5Hex(const char* text);
};
