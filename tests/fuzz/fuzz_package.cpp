// Any bytes as config.zip: the archive is opened, every entry the client
// reads is inflated, and the settings document goes through the parser.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "config/LauncherConfig.h"
#include "config/PackageArchive.h"
#include "config/SettingsDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    config::PackageArchive archive;
    if (!archive.Open(data, size)) return 0;
    static const char* const kEntries[] = {"config/cg.txt", "config/main1.png", "config/style.png",
                                           "config/logo.png", "config/1_n.png"};
    std::vector<std::uint8_t> bytes;
    for (const char* name : kEntries) archive.ReadEntry(name, bytes);
    if (archive.ReadEntry("config/cg.txt", bytes) == config::EntryStatus::Ok) {
        config::SettingsDocument document;
        if (document.Load(bytes.data(), bytes.size())) {
            static config::LauncherConfig settings{};
            config::ParseSettings(document, settings);
        }
    }
    return 0;
}
