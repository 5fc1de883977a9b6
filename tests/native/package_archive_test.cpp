#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/PackageArchive.h"
#include "tests/support/ZipWriter.h"

namespace {

using config::EntryStatus;
using config::PackageArchive;
using testing_support::BuildZip;
using testing_support::ZipEntry;

std::string Read(PackageArchive& archive, const std::string& name, EntryStatus expected) {
    std::vector<std::uint8_t> out;
    EXPECT_EQ(archive.ReadEntry(name, out), expected) << name;
    return std::string(out.begin(), out.end());
}

TEST(PackageArchive, ReadsStoredAndDeflatedEntriesByExactName) {
    const std::string big(300000, 'z');
    const auto zip = BuildZip({
        {"config/cg.txt", "[global]\nlinkCount=1\n", false},
        {"config/style.png", big, true},
        {"config/empty.txt", "", true},
    });
    PackageArchive archive;
    ASSERT_TRUE(archive.Open(zip.data(), zip.size()));
    EXPECT_EQ(Read(archive, "config/cg.txt", EntryStatus::Ok), "[global]\nlinkCount=1\n");
    EXPECT_EQ(Read(archive, "config/style.png", EntryStatus::Ok), big);
    EXPECT_EQ(Read(archive, "config/empty.txt", EntryStatus::Ok), "");
    for (const char* other : {"Config/cg.txt", "config\\cg.txt", "config/CG.TXT", "cg.txt", "config/cg.txt ",
                              "config/cg.tx", ""}) {
        Read(archive, other, EntryStatus::Missing);
    }
}

TEST(PackageArchive, FindsEveryEntryInAnyOrderAndTheFirstOfEqualNames) {
    std::vector<ZipEntry> entries;
    for (int i = 0; i < 40; ++i) entries.push_back({"e" + std::to_string(i), "v" + std::to_string(i), i % 2 == 0});
    entries.push_back({"e7", "second e7", true});
    const auto zip = BuildZip(entries);
    PackageArchive archive;
    ASSERT_TRUE(archive.Open(zip.data(), zip.size()));
    // Middle, missing (the whole directory read), back to the start, then
    // the rest from the end down, each twice; the buffer is reused throughout.
    std::vector<int> order = {20, -1, 0, 7};
    for (int i = 39; i >= 0; --i) order.push_back(i);
    std::vector<std::uint8_t> out;
    for (int round = 0; round < 2; ++round) {
        for (int i : order) {
            const std::string name = i < 0 ? "absent" : "e" + std::to_string(i);
            SCOPED_TRACE(name);
            ASSERT_EQ(archive.ReadEntry(name, out), i < 0 ? EntryStatus::Missing : EntryStatus::Ok);
            EXPECT_EQ(std::string(out.begin(), out.end()), i < 0 ? "" : "v" + std::to_string(i));
        }
    }
}

TEST(PackageArchive, RefusesBytesThatAreNoArchive) {
    const std::string text = "[global]\nlinkCount=1\n";
    auto zip = BuildZip({{"a", "b"}});
    zip.resize(zip.size() - 22);  // no end record
    PackageArchive a, b, c;
    EXPECT_FALSE(a.Open(text.data(), text.size()));
    EXPECT_FALSE(b.Open(zip.data(), zip.size()));
    EXPECT_FALSE(c.Open(text.data(), 0));
}

TEST(PackageArchive, RefusesEntriesThatLie) {
    const std::string data(5000, 'd');
    const auto zip = BuildZip({
        {"huge", data, true, PackageArchive::kMaxEntrySize + 1},
        {"shorter", data, true, 4000},
        {"longer", data, true, 6000},
        {"stored-longer", data, false, 6000},
        {"zero-declared", data, true, 0},
        {"bad-crc", data, true, std::nullopt, true},
        {"fine", data, true},
    });
    PackageArchive archive;
    ASSERT_TRUE(archive.Open(zip.data(), zip.size()));
    Read(archive, "huge", EntryStatus::TooLarge);
    for (const char* name : {"shorter", "longer", "stored-longer", "zero-declared", "bad-crc"}) {
        Read(archive, name, EntryStatus::Broken);
    }
    EXPECT_EQ(Read(archive, "fine", EntryStatus::Ok), data);
}

// Info-ZIP's `zip -fz` and some libraries write every size and offset in
// zip64 fields: the same package, read the same.
TEST(PackageArchive, ReadsZip64Records) {
    const std::string text = "[global]\nlinkCount=1\n", big(300000, 'z');
    std::vector<ZipEntry> entries = {
        {"config/cg.txt", text, false},
        {"config/style.png", big, true},
        {"huge", "x", true, PackageArchive::kMaxEntrySize + 1},
    };
    for (ZipEntry& e : entries) e.zip64 = true;
    const auto zip = BuildZip(entries);
    PackageArchive archive;
    ASSERT_TRUE(archive.Open(zip.data(), zip.size()));
    EXPECT_TRUE(Read(archive, "config/style.png", EntryStatus::Ok) == big);
    EXPECT_EQ(Read(archive, "config/cg.txt", EntryStatus::Ok), text);
    Read(archive, "huge", EntryStatus::TooLarge);
    EXPECT_EQ(archive.EntryNames(), (std::vector<std::string>{"config/cg.txt", "config/style.png", "huge"}));
}

// Entries the client cannot read whatever their bytes, told apart from damage.
TEST(PackageArchive, NamesPasswordsAndMethodsItDoesNotRead) {
    const std::string data(5000, 'd');
    auto in = [&](const char* name, std::uint16_t method) {
        ZipEntry e{name, data, false};
        e.method = method;
        return e;
    };
    ZipEntry locked{"locked", data, true, std::nullopt, false, true};
    ZipEntry aes = in("aes", 99);
    aes.encrypted = true;
    // A BZip2 entry exactly as long as its text: minizip, built without
    // BZip2, would hand out the compressed bytes as the entry.
    const auto zip = BuildZip({in("bzip2", 12), in("deflate64", 9), in("lzma", 14), in("ppmd", 98),
                               in("unknown", 77), locked, aes, {"fine", data, true}});
    PackageArchive archive;
    ASSERT_TRUE(archive.Open(zip.data(), zip.size()));
    for (const char* name : {"bzip2", "deflate64", "lzma", "ppmd", "unknown"}) {
        Read(archive, name, EntryStatus::Unsupported);
    }
    Read(archive, "locked", EntryStatus::Encrypted);
    Read(archive, "aes", EntryStatus::Encrypted);
    EXPECT_EQ(Read(archive, "fine", EntryStatus::Ok), data);

    config::EntryInfo info;
    ASSERT_TRUE(archive.Inspect("lzma", info));
    EXPECT_EQ(info.method, 14);
    EXPECT_EQ(info.size, data.size());
    ASSERT_TRUE(archive.Inspect("aes", info));
    EXPECT_EQ(info.method, 99);
    EXPECT_EQ(info.flags & 1, 1);
    EXPECT_FALSE(archive.Inspect("absent", info));
}

TEST(PackageArchive, HostilePackages) {
    const std::string zeros(20u << 20, '\0');  // a high-ratio entry within the bound
    const auto zip = BuildZip({
        {"bomb", zeros, true},
        {"four-gigabytes", "x", true, 0xFFFFFFFFu},
        {"twice", "first", true},
        {"twice", "second", true},
    });
    PackageArchive archive;
    ASSERT_TRUE(archive.Open(zip.data(), zip.size()));
    EXPECT_EQ(Read(archive, "bomb", EntryStatus::Ok).size(), zeros.size());
    Read(archive, "four-gigabytes", EntryStatus::TooLarge);
    EXPECT_EQ(Read(archive, "twice", EntryStatus::Ok), "first");  // the first of equal names
    // The same bomb declared beyond the bound is never inflated.
    const auto big = BuildZip({{"bomb", std::string(1 << 16, '\0'), true, 1u << 30}});
    PackageArchive bounded;
    ASSERT_TRUE(bounded.Open(big.data(), big.size()));
    Read(bounded, "bomb", EntryStatus::TooLarge);
}

TEST(PackageArchive, LongNamesAreNeverFoundAndNeverOverread) {
    const std::string name255(255, 'n'), name256(256, 'n'), name300(300, 'n');
    const auto zip = BuildZip({{name300, "300"}, {name256, "256"}, {name255, "255"}});
    PackageArchive archive;
    ASSERT_TRUE(archive.Open(zip.data(), zip.size()));
    EXPECT_EQ(Read(archive, name255, EntryStatus::Ok), "255");
    Read(archive, name256, EntryStatus::Missing);
    Read(archive, name300, EntryStatus::Missing);
}

TEST(PackageArchive, SurvivesTruncatedArchives) {
    const auto zip = BuildZip({{"config/cg.txt", std::string(20000, 'q')}, {"b", "b"}});
    for (std::size_t cut = 1; cut < zip.size(); cut += 97) {
        std::vector<std::uint8_t> broken(zip.begin(), zip.end());
        // Damage the middle (the entry's data) and keep the directory.
        for (std::size_t i = 30; i < 30 + cut && i < broken.size() / 2; ++i) broken[i] ^= 0xa5;
        PackageArchive archive;
        if (!archive.Open(broken.data(), broken.size())) continue;
        std::vector<std::uint8_t> out;
        const EntryStatus status = archive.ReadEntry("config/cg.txt", out);
        EXPECT_NE(status, EntryStatus::TooLarge);
        if (status == EntryStatus::Ok) {
            EXPECT_EQ(out.size(), 20000u);
        }
    }
}

}  // namespace
