// Any bytes as config/cg.txt: loaded and parsed into the settings record.
#include <cstddef>
#include <cstdint>

#include "config/LauncherConfig.h"
#include "config/SettingsDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    config::SettingsDocument document;
    if (!document.Load(data, size)) return 0;
    static config::LauncherConfig settings{};
    config::ParseSettings(document, settings);
    document.GetInt("global", "titleColor", 16777215);
    return 0;
}
