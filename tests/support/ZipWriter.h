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
    bool deflate = true;
    std::optional<std::uint32_t> declaredSize;  // uncompressed size written instead of the real one
    bool wrongCrc = false;
    bool encrypted = false;  // only the flag: the data stays readable
};

std::vector<std::uint8_t> BuildZip(const std::vector<ZipEntry>& entries);
std::string BuildZipString(const std::vector<ZipEntry>& entries);

}  // namespace testing_support
