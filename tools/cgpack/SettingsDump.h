#pragma once
// The settings as the client holds them after reading config/cg.txt
// (defaults filled in, texts cut to their fields), written as INI text.
#include <functional>
#include <string>

#include "config/LauncherConfig.h"

namespace cgpack {

// `text` turns a field's bytes (GBK) into what is printed.
std::string DumpSettings(const config::LauncherConfig& settings,
                         const std::function<std::string(const char*)>& text);

}  // namespace cgpack
