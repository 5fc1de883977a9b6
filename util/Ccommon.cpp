#include "util/Ccommon.h"

#include <cstring>

#include "util/Md5.h"

std::string Ccommon::Md5Hex(const char* text) const { return util::Md5HexOf(text, std::strlen(text)); }
