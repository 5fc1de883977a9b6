#pragma once
// A zip archive read straight from bytes held in memory (the mapped package).
// The bytes must outlive the archive; nothing is copied or written.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace config {

enum class EntryStatus {
    Ok,
    Missing,      // no entry of exactly that name
    Encrypted,    // needs a password
    Unsupported,  // compressed with a method other than Store (0) and Deflate (8)
    TooLarge,     // declared size above kMaxEntrySize
    Broken,       // inflating failed or gave another size or CRC than declared
};

// What the central directory says about an entry.
struct EntryInfo {
    std::uint16_t method = 0;  // the zip format's number: 0 Store, 8 Deflate, ...
    std::uint16_t flags = 0;
    std::uint64_t size = 0;    // uncompressed, as declared
};

class PackageArchive {
public:
    // A package is a few megabytes; a larger declared size is a broken or hostile archive.
    static constexpr std::uint64_t kMaxEntrySize = 64u << 20;
    // Names of this many bytes or more are never found.
    static constexpr std::size_t kMaxNameLength = 256;

    PackageArchive() = default;
    ~PackageArchive();
    PackageArchive(const PackageArchive&) = delete;
    PackageArchive& operator=(const PackageArchive&) = delete;

    // False when the bytes are not a readable zip archive.
    bool Open(const void* data, std::size_t size);
    bool IsOpen() const noexcept { return m_zip != nullptr; }

    // Exact, case-sensitive lookup, then the whole entry inflated into `out`.
    EntryStatus ReadEntry(std::string_view name, std::vector<std::uint8_t>& out);
    // The same lookup; false when the entry is missing.
    bool Inspect(std::string_view name, EntryInfo& info);
    // Every name in the central directory, in its order, as the lookup reads them.
    std::vector<std::string> EntryNames();

private:
    struct DirectoryPosition {
        std::uint64_t offset = 0;  // of the entry's record in the central directory
        std::uint64_t number = 0;  // of the entry, counting from 0
    };

    // Makes `name` the current entry. The directory is read once, lazily:
    // each lookup goes on from where the last one stopped, remembering the
    // names it passes, so reading every entry costs one pass in all.
    bool Locate(std::string_view name);
    bool GoTo(const DirectoryPosition& position);

public:
    struct Bytes {
        const std::uint8_t* data = nullptr;
        std::uint64_t size = 0;
    };

private:
    Bytes m_bytes;
    void* m_zip = nullptr;  // unzFile
    // The first entry of each name seen so far; a later equal name is never found.
    std::unordered_map<std::string, DirectoryPosition> m_seen;
    DirectoryPosition m_lastScanned;
    bool m_scanStarted = false;
    bool m_scanEnded = false;
};

}  // namespace config
