#include "tests/support/ZipWriter.h"

#include <zlib.h>

namespace testing_support {
namespace {

void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    Put16(out, v & 0xffff);
    Put16(out, v >> 16);
}
void Put64(std::vector<std::uint8_t>& out, std::uint64_t v) {
    Put32(out, static_cast<std::uint32_t>(v));
    Put32(out, static_cast<std::uint32_t>(v >> 32));
}

std::string RawDeflate(const std::string& data) {
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, data.size()) + 16, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

}  // namespace

std::vector<std::uint8_t> BuildZip(const std::vector<ZipEntry>& entries) {
    constexpr std::uint32_t kInZip64 = 0xFFFFFFFF;
    std::vector<std::uint8_t> out, directory;
    bool anyZip64 = false;
    for (const ZipEntry& e : entries) {
        const std::string stored = e.deflated ? RawDeflate(e.data) : e.data;
        std::uint32_t crc = crc32(0, reinterpret_cast<const Bytef*>(e.data.data()), static_cast<uInt>(e.data.size()));
        if (e.wrongCrc) crc ^= 0x5a5a5a5a;
        const std::uint32_t size = e.declaredSize.value_or(static_cast<std::uint32_t>(e.data.size()));
        const std::uint32_t flags = e.encrypted ? 1 : 0;
        const std::uint32_t method = e.method.value_or(e.deflated ? 8 : 0);
        const auto offset = static_cast<std::uint32_t>(out.size());
        const std::uint32_t version = e.zip64 ? 45 : 20;
        anyZip64 = anyZip64 || e.zip64;

        Put32(out, 0x04034b50);
        Put16(out, version);
        Put16(out, flags);
        Put16(out, method);
        Put16(out, 0);
        Put16(out, 0x21);
        Put32(out, crc);
        Put32(out, e.zip64 ? kInZip64 : static_cast<std::uint32_t>(stored.size()));
        Put32(out, e.zip64 ? kInZip64 : size);
        Put16(out, static_cast<std::uint32_t>(e.name.size()));
        Put16(out, e.zip64 ? 20 : 0);
        out.insert(out.end(), e.name.begin(), e.name.end());
        if (e.zip64) {
            Put16(out, 1);
            Put16(out, 16);
            Put64(out, size);
            Put64(out, stored.size());
        }
        out.insert(out.end(), stored.begin(), stored.end());

        Put32(directory, 0x02014b50);
        Put16(directory, version);
        Put16(directory, version);
        Put16(directory, flags);
        Put16(directory, method);
        Put16(directory, 0);
        Put16(directory, 0x21);
        Put32(directory, crc);
        Put32(directory, e.zip64 ? kInZip64 : static_cast<std::uint32_t>(stored.size()));
        Put32(directory, e.zip64 ? kInZip64 : size);
        Put16(directory, static_cast<std::uint32_t>(e.name.size()));
        Put16(directory, e.zip64 ? 28 : 0);
        Put16(directory, 0);
        Put16(directory, 0);
        Put16(directory, 0);
        Put32(directory, 0);
        Put32(directory, e.zip64 ? kInZip64 : offset);
        directory.insert(directory.end(), e.name.begin(), e.name.end());
        if (e.zip64) {
            Put16(directory, 1);
            Put16(directory, 24);
            Put64(directory, size);
            Put64(directory, stored.size());
            Put64(directory, offset);
        }
    }
    const auto directoryOffset = static_cast<std::uint32_t>(out.size());
    out.insert(out.end(), directory.begin(), directory.end());
    const auto count = static_cast<std::uint32_t>(entries.size());
    if (anyZip64) {
        const auto endRecord = static_cast<std::uint32_t>(out.size());
        Put32(out, 0x06064b50);
        Put64(out, 44);
        Put16(out, 45);
        Put16(out, 45);
        Put32(out, 0);
        Put32(out, 0);
        Put64(out, count);
        Put64(out, count);
        Put64(out, directory.size());
        Put64(out, directoryOffset);
        Put32(out, 0x07064b50);
        Put32(out, 0);
        Put64(out, endRecord);
        Put32(out, 1);
    }
    Put32(out, 0x06054b50);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, anyZip64 ? 0xFFFF : count);
    Put16(out, anyZip64 ? 0xFFFF : count);
    Put32(out, anyZip64 ? kInZip64 : static_cast<std::uint32_t>(directory.size()));
    Put32(out, anyZip64 ? kInZip64 : directoryOffset);
    Put16(out, 0);
    return out;
}

std::string BuildZipString(const std::vector<ZipEntry>& entries) {
    const std::vector<std::uint8_t> bytes = BuildZip(entries);
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace testing_support
