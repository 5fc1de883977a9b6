#pragma once
// The settings as the client holds them after reading config/cg.txt
// (defaults filled in, texts cut to their fields), written as INI text in
// UTF-8, with how the client reads the document's texts.
#include <string>

#include "config/LauncherConfig.h"
#include "config/SettingsDocument.h"

namespace cgpack {

std::string DumpSettings(const config::LauncherConfig& settings, const config::DocumentReading& reading);

// "UTF-8" or "code page N (its name)": how the client reads the texts.
std::string DescribeReading(const config::DocumentReading& reading);

}  // namespace cgpack
