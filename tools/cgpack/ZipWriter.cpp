#include "tools/cgpack/ZipWriter.h"

#include <cstring>
#include <limits>

#include <zlib.h>

namespace cgpack {
namespace {

constexpr std::uint32_t kLocalHeader = 0x04034b50;
constexpr std::uint32_t kDirectoryHeader = 0x02014b50;
constexpr std::uint32_t kEndOfDirectory = 0x06054b50;
constexpr std::uint32_t kVersion = 20;
constexpr std::uint32_t kDeflated = 8;
constexpr std::uint32_t kDosTime = 0;        // 00:00:00
constexpr std::uint32_t kDosDate = 0x21;     // 1980-01-01
constexpr std::uint64_t kLimit32 = 0xffffffffu;

void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    Put16(out, v & 0xffff);
    Put16(out, v >> 16);
}
std::uint32_t Get16(const std::uint8_t* p) { return p[0] | (std::uint32_t{p[1]} << 8); }
std::uint32_t Get32(const std::uint8_t* p) { return Get16(p) | (Get16(p + 2) << 16); }

bool RawDeflate(std::string_view data, std::vector<std::uint8_t>& out) {
    z_stream z{};
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
    out.resize(deflateBound(&z, static_cast<uLong>(data.size())));
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return rc == Z_STREAM_END;
}

}  // namespace

bool ZipWriter::Add(std::string_view name, std::string_view data, std::string& error) {
    if (m_count == 0xffff) {
        error = "more than 65534 entries";
        return false;
    }
    if (name.empty() || name.size() > 0xffff) {
        error = "entry name of impossible length";
        return false;
    }
    if (data.size() >= kLimit32 || data.size() > std::numeric_limits<uInt>::max()) {
        error = "entry of 4 GiB or more";
        return false;
    }
    std::vector<std::uint8_t> packed;
    if (!RawDeflate(data, packed)) {
        error = "deflating failed";
        return false;
    }
    if (m_out.size() + packed.size() + name.size() + 30 + m_directory.size() + name.size() + 46 + 22 >= kLimit32) {
        error = "package of 4 GiB or more";
        return false;
    }
    const auto crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
    const auto offset = static_cast<std::uint32_t>(m_out.size());
    const auto packedSize = static_cast<std::uint32_t>(packed.size());
    const auto size = static_cast<std::uint32_t>(data.size());
    const auto nameLength = static_cast<std::uint32_t>(name.size());

    Put32(m_out, kLocalHeader);
    Put16(m_out, kVersion);
    Put16(m_out, 0);
    Put16(m_out, kDeflated);
    Put16(m_out, kDosTime);
    Put16(m_out, kDosDate);
    Put32(m_out, crc);
    Put32(m_out, packedSize);
    Put32(m_out, size);
    Put16(m_out, nameLength);
    Put16(m_out, 0);
    m_out.insert(m_out.end(), name.begin(), name.end());
    m_out.insert(m_out.end(), packed.begin(), packed.end());

    Put32(m_directory, kDirectoryHeader);
    Put16(m_directory, kVersion);
    Put16(m_directory, kVersion);
    Put16(m_directory, 0);
    Put16(m_directory, kDeflated);
    Put16(m_directory, kDosTime);
    Put16(m_directory, kDosDate);
    Put32(m_directory, crc);
    Put32(m_directory, packedSize);
    Put32(m_directory, size);
    Put16(m_directory, nameLength);
    Put16(m_directory, 0);  // extra field
    Put16(m_directory, 0);  // comment
    Put16(m_directory, 0);  // disk
    Put16(m_directory, 0);  // internal attributes
    Put32(m_directory, 0);  // external attributes
    Put32(m_directory, offset);
    m_directory.insert(m_directory.end(), name.begin(), name.end());
    ++m_count;
    return true;
}

std::vector<std::uint8_t> ZipWriter::Finish() {
    std::vector<std::uint8_t> out = std::move(m_out);
    const auto directoryOffset = static_cast<std::uint32_t>(out.size());
    out.insert(out.end(), m_directory.begin(), m_directory.end());
    Put32(out, kEndOfDirectory);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, m_count);
    Put16(out, m_count);
    Put32(out, static_cast<std::uint32_t>(m_directory.size()));
    Put32(out, directoryOffset);
    Put16(out, 0);
    m_out.clear();
    m_directory.clear();
    m_count = 0;
    return out;
}

std::vector<std::string> ListZipEntries(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> names;
    if (size < 22) return names;
    // The end record sits in the last 22 + 65535 bytes (its comment may follow it).
    std::size_t end = size - 22;
    const std::size_t lowest = size > 22 + 0xffff ? size - 22 - 0xffff : 0;
    while (Get32(data + end) != kEndOfDirectory) {
        if (end == lowest) return names;
        --end;
    }
    const std::uint32_t count = Get16(data + end + 10);
    std::size_t pos = Get32(data + end + 16);
    for (std::uint32_t i = 0; i < count; ++i) {
        if (pos > size || size - pos < 46 || Get32(data + pos) != kDirectoryHeader) break;
        const std::size_t nameLength = Get16(data + pos + 28);
        const std::size_t skip = nameLength + Get16(data + pos + 30) + Get16(data + pos + 32);
        if (size - pos - 46 < nameLength) break;
        names.emplace_back(reinterpret_cast<const char*>(data + pos + 46), nameLength);
        pos += 46 + skip;
    }
    return names;
}

}  // namespace cgpack
