#pragma once
// Builds zip archives in memory for the tests, including broken ones: sizes
// and checksums in the directory can be made to lie.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

struct ZipEntry {
    std::string name;
    std::string data;
    bool deflated = true;
    std::optional<std::uint32_t> declaredSize;  // uncompressed size written instead of the real one
    bool wrongCrc = false;
    bool encrypted = false;  // only the flag: the data stays readable
    // Sizes and offset in zip64 extra fields, and zip64 end records, as
    // Info-ZIP's `zip -fz` and some libraries always write them.
    bool zip64 = false;
    std::optional<std::uint16_t> method;  // written instead of 8 or 0, whatever the data
};

std::vector<std::uint8_t> BuildZip(const std::vector<ZipEntry>& entries);
std::string BuildZipString(const std::vector<ZipEntry>& entries);

}  // namespace testing_support
