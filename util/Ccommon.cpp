#include "util/Ccommon.h"

#include <cstring>

#include "util/Md5.h"

namespace {
char g_md5Output[8192];
}

const char* Ccommon::Md5Hex(const char* text) {
    const std::string hex = util::Md5HexOf(text, std::strlen(text));
    std::memcpy(g_md5Output, hex.c_str(), hex.size() + 1);
    return g_md5Output;
}
