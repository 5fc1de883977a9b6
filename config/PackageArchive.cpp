#include "config/PackageArchive.h"

#include <cstring>
#include <new>
#include <utility>

#include <unzip.h>

namespace config {
namespace {

// minizip's I/O callbacks over a read-only block of memory: each open gives a
// cursor of its own, so the archive never touches a file.
struct Cursor {
    const std::uint8_t* data;
    std::uint64_t size;
    std::uint64_t pos;
};

voidpf ZCALLBACK OpenMemory(voidpf opaque, const void*, int mode) noexcept {
    if ((mode & ZLIB_FILEFUNC_MODE_WRITE) != 0) return nullptr;
    const auto* bytes = static_cast<const PackageArchive::Bytes*>(opaque);
    return new (std::nothrow) Cursor{bytes->data, bytes->size, 0};
}

uLong ZCALLBACK ReadMemory(voidpf, voidpf stream, void* buf, uLong size) noexcept {
    auto* cursor = static_cast<Cursor*>(stream);
    const std::uint64_t left = cursor->pos < cursor->size ? cursor->size - cursor->pos : 0;
    const uLong count = left < size ? static_cast<uLong>(left) : size;
    if (count != 0) std::memcpy(buf, cursor->data + cursor->pos, count);
    cursor->pos += count;
    return count;
}

uLong ZCALLBACK WriteMemory(voidpf, voidpf, const void*, uLong) noexcept { return 0; }

ZPOS64_T ZCALLBACK TellMemory(voidpf, voidpf stream) noexcept { return static_cast<Cursor*>(stream)->pos; }

long ZCALLBACK SeekMemory(voidpf, voidpf stream, ZPOS64_T offset, int origin) noexcept {
    auto* cursor = static_cast<Cursor*>(stream);
    std::uint64_t base;
    switch (origin) {
        case ZLIB_FILEFUNC_SEEK_SET: base = 0; break;
        case ZLIB_FILEFUNC_SEEK_CUR: base = cursor->pos; break;
        case ZLIB_FILEFUNC_SEEK_END: base = cursor->size; break;
        default: return -1;
    }
    if (offset > cursor->size || base > cursor->size - offset) return -1;
    cursor->pos = base + offset;
    return 0;
}

int ZCALLBACK CloseMemory(voidpf, voidpf stream) noexcept {
    delete static_cast<Cursor*>(stream);
    return 0;
}

int ZCALLBACK ErrorMemory(voidpf, voidpf) noexcept { return 0; }

}  // namespace

PackageArchive::~PackageArchive() {
    if (m_zip != nullptr) unzClose(static_cast<unzFile>(m_zip));
}

bool PackageArchive::Open(const void* data, std::size_t size) {
    if (m_zip != nullptr || data == nullptr || size == 0) return false;
    m_bytes = Bytes{static_cast<const std::uint8_t*>(data), size};
    zlib_filefunc64_def io{};
    io.zopen64_file = OpenMemory;
    io.zread_file = ReadMemory;
    io.zwrite_file = WriteMemory;
    io.ztell64_file = TellMemory;
    io.zseek64_file = SeekMemory;
    io.zclose_file = CloseMemory;
    io.zerror_file = ErrorMemory;
    io.opaque = &m_bytes;
    m_zip = unzOpen2_64("package", &io);
    return m_zip != nullptr;
}

bool PackageArchive::GoTo(const DirectoryPosition& position) {
    unz64_file_pos at{position.offset, position.number};
    return unzGoToFilePos64(static_cast<unzFile>(m_zip), &at) == UNZ_OK;
}

// minizip's own lookup reads at most 256 name bytes without terminating them;
// here the name length is checked first and the comparison is bounded.
bool PackageArchive::Locate(std::string_view name) {
    if (name.size() >= kMaxNameLength) return false;
    const auto seen = m_seen.find(std::string(name));
    if (seen != m_seen.end()) return GoTo(seen->second);
    if (m_scanEnded) return false;

    auto* zip = static_cast<unzFile>(m_zip);
    int err = UNZ_OK;
    if (!m_scanStarted) {
        err = unzGoToFirstFile(zip);
    } else {
        err = GoTo(m_lastScanned) ? unzGoToNextFile(zip) : UNZ_ERRNO;
    }
    m_scanStarted = true;
    for (; err == UNZ_OK; err = unzGoToNextFile(zip)) {
        unz_file_info64 info;
        char current[kMaxNameLength];
        unz64_file_pos at;
        if (unzGetCurrentFileInfo64(zip, &info, current, sizeof current, nullptr, 0, nullptr, 0) != UNZ_OK ||
            unzGetFilePos64(zip, &at) != UNZ_OK) {
            break;
        }
        m_lastScanned = DirectoryPosition{at.pos_in_zip_directory, at.num_of_file};
        if (info.size_filename >= kMaxNameLength) continue;
        const std::string_view currentName(current, info.size_filename);
        m_seen.try_emplace(std::string(currentName), m_lastScanned);
        if (currentName == name) return true;
    }
    m_scanEnded = true;
    return false;
}

bool PackageArchive::Inspect(std::string_view name, EntryInfo& info) {
    if (m_zip == nullptr || !Locate(name)) return false;
    unz_file_info64 raw;
    if (unzGetCurrentFileInfo64(static_cast<unzFile>(m_zip), &raw, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
        return false;
    }
    info = EntryInfo{static_cast<std::uint16_t>(raw.compression_method), static_cast<std::uint16_t>(raw.flag),
                     raw.uncompressed_size};
    return true;
}

std::vector<std::string> PackageArchive::EntryNames() {
    std::vector<std::string> names;
    if (m_zip == nullptr) return names;
    auto* zip = static_cast<unzFile>(m_zip);
    char current[kMaxNameLength];
    unz_file_info64 info;
    for (int err = unzGoToFirstFile(zip); err == UNZ_OK; err = unzGoToNextFile(zip)) {
        if (unzGetCurrentFileInfo64(zip, &info, current, sizeof current, nullptr, 0, nullptr, 0) != UNZ_OK) break;
        names.emplace_back(current, info.size_filename < sizeof current ? info.size_filename : sizeof current);
    }
    return names;
}

EntryStatus PackageArchive::ReadEntry(std::string_view name, std::vector<std::uint8_t>& out) {
    out.clear();
    if (m_zip == nullptr || !Locate(name)) return EntryStatus::Missing;
    auto* zip = static_cast<unzFile>(m_zip);
    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
        return EntryStatus::Broken;
    }
    if ((info.flag & 1u) != 0) return EntryStatus::Encrypted;
    // minizip opens a BZip2 entry it was built without and hands out its
    // compressed bytes as they are, unchecked: only these two are inflated.
    if (info.compression_method != 0 && info.compression_method != Z_DEFLATED) return EntryStatus::Unsupported;
    if (info.uncompressed_size > kMaxEntrySize) return EntryStatus::TooLarge;
    if (unzOpenCurrentFile(zip) != UNZ_OK) return EntryStatus::Broken;

    const auto declared = static_cast<std::size_t>(info.uncompressed_size);
    // Straight into `out`: a caller reading entry after entry reuses its storage.
    out.resize(declared);
    std::size_t got = 0;
    bool ok = true;
    while (got < declared) {
        const std::size_t want = declared - got < (1u << 20) ? declared - got : (1u << 20);
        const int n = unzReadCurrentFile(zip, out.data() + got, static_cast<unsigned>(want));
        if (n <= 0) {
            ok = false;
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    // One byte more than declared means the directory lied about the size.
    if (ok) {
        std::uint8_t extra;
        ok = unzReadCurrentFile(zip, &extra, 1) == 0;
    }
    // Closing checks the CRC once the whole entry has been read.
    const int closed = unzCloseCurrentFile(zip);
    if (!ok || closed != UNZ_OK) {
        out.clear();
        return EntryStatus::Broken;
    }
    return EntryStatus::Ok;
}

}  // namespace config
