#pragma once
// Writes a zip archive in memory: deflated entries, names kept byte for byte,
// one fixed timestamp so that the same folder always gives the same package.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cgpack {

class ZipWriter {
public:
    // False (with `error` set) when the archive would outgrow the classic zip
    // format: 65535 entries, 4 GiB, names of 65535 bytes.
    bool Add(std::string_view name, std::string_view data, std::string& error);
    // The whole archive; the writer is empty afterwards.
    std::vector<std::uint8_t> Finish();

private:
    std::vector<std::uint8_t> m_out;
    std::vector<std::uint8_t> m_directory;
    std::uint32_t m_count = 0;
};

// Names of the entries in an archive's central directory, in order; empty
// when the bytes hold no readable directory.
std::vector<std::string> ListZipEntries(const std::uint8_t* data, std::size_t size);

}  // namespace cgpack
