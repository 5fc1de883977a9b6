// The package reader beside its floor, zlib inflating the same bytes:
// opening the package and parsing its settings against inflating
// config/cg.txt alone, reading a picture entry against inflating it alone.
//   package_bench [benchmark options] PACKAGE.zip
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string_view>
#include <vector>

#include "config/LauncherConfig.h"
#include "config/PackageArchive.h"
#include "config/SettingsDocument.h"

namespace {

std::vector<std::uint8_t> g_package;

std::uint32_t Le32(const std::uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24; }
std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

struct DeflatedEntry {
    const std::uint8_t* data = nullptr;
    std::size_t compressedSize = 0;
    std::size_t size = 0;
};

// The entry's deflated bytes, found through the central directory by hand,
// so that the floor runs none of the reader's code.
bool FindDeflated(std::string_view name, DeflatedEntry& entry) {
    const std::vector<std::uint8_t>& zip = g_package;
    if (zip.size() < 22) return false;
    std::size_t end = zip.size() - 22;
    while (Le32(&zip[end]) != 0x06054b50) {
        if (end == 0) return false;
        --end;
    }
    std::size_t at = Le32(&zip[end + 16]);
    for (unsigned n = Le16(&zip[end + 10]); n > 0 && at + 46 <= zip.size(); --n) {
        const std::uint8_t* record = &zip[at];
        const std::size_t nameLength = Le16(record + 28);
        const std::string_view recordName(reinterpret_cast<const char*>(record + 46), nameLength);
        if (recordName == name && Le16(record + 10) == Z_DEFLATED) {
            const std::size_t local = Le32(record + 42);
            const std::uint8_t* header = &zip[local];
            entry.data = header + 30 + Le16(header + 26) + Le16(header + 28);
            entry.compressedSize = Le32(record + 20);
            entry.size = Le32(record + 24);
            return true;
        }
        at += 46 + nameLength + Le16(record + 30) + Le16(record + 32);
    }
    return false;
}

void BareInflate(benchmark::State& state, const char* name) {
    DeflatedEntry entry;
    if (!FindDeflated(name, entry)) {
        state.SkipWithError("no deflated entry of that name");
        return;
    }
    std::vector<std::uint8_t> out(entry.size);
    for (auto _ : state) {
        z_stream stream{};
        inflateInit2(&stream, -MAX_WBITS);
        stream.next_in = const_cast<Bytef*>(entry.data);
        stream.avail_in = static_cast<uInt>(entry.compressedSize);
        stream.next_out = out.data();
        stream.avail_out = static_cast<uInt>(out.size());
        const int result = inflate(&stream, Z_FINISH);
        inflateEnd(&stream);
        if (result != Z_STREAM_END) state.SkipWithError("inflate failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * entry.size));
}

void OpenAndParse(benchmark::State& state) {
    auto settings = std::make_unique<config::LauncherConfig>();
    std::vector<std::uint8_t> bytes;
    for (auto _ : state) {
        config::PackageArchive archive;
        if (!archive.Open(g_package.data(), g_package.size()) ||
            archive.ReadEntry("config/cg.txt", bytes) != config::EntryStatus::Ok) {
            state.SkipWithError("the package does not open");
            return;
        }
        config::SettingsDocument document;
        if (!document.Load(bytes.data(), bytes.size()) || !config::ParseSettings(document, *settings)) {
            state.SkipWithError("the settings do not parse");
            return;
        }
        benchmark::DoNotOptimize(settings.get());
    }
}

// Where OpenAndParse's time goes, step by step.
void OpenOnly(benchmark::State& state) {
    for (auto _ : state) {
        config::PackageArchive archive;
        if (!archive.Open(g_package.data(), g_package.size())) state.SkipWithError("the package does not open");
    }
}

std::vector<std::uint8_t> SettingsBytes() {
    config::PackageArchive archive;
    std::vector<std::uint8_t> bytes;
    if (archive.Open(g_package.data(), g_package.size())) archive.ReadEntry("config/cg.txt", bytes);
    return bytes;
}

void LoadOnly(benchmark::State& state) {
    const std::vector<std::uint8_t> bytes = SettingsBytes();
    for (auto _ : state) {
        config::SettingsDocument document;
        if (!document.Load(bytes.data(), bytes.size())) state.SkipWithError("the document does not load");
    }
}

void ParseOnly(benchmark::State& state) {
    const std::vector<std::uint8_t> bytes = SettingsBytes();
    config::SettingsDocument document;
    if (!document.Load(bytes.data(), bytes.size())) {
        state.SkipWithError("the document does not load");
        return;
    }
    auto settings = std::make_unique<config::LauncherConfig>();
    for (auto _ : state) {
        if (!config::ParseSettings(document, *settings)) state.SkipWithError("the settings do not parse");
        benchmark::DoNotOptimize(settings.get());
    }
}

void ReadPicture(benchmark::State& state, const char* name) {
    config::PackageArchive archive;
    if (!archive.Open(g_package.data(), g_package.size())) {
        state.SkipWithError("the package does not open");
        return;
    }
    std::vector<std::uint8_t> bytes;
    for (auto _ : state) {
        if (archive.ReadEntry(name, bytes) != config::EntryStatus::Ok) {
            state.SkipWithError("the entry does not read");
            return;
        }
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

BENCHMARK(OpenAndParse);
BENCHMARK_CAPTURE(BareInflate, settings, "config/cg.txt");
BENCHMARK(OpenOnly);
BENCHMARK_CAPTURE(ReadPicture, settings, "config/cg.txt");
BENCHMARK(LoadOnly);
BENCHMARK(ParseOnly);
BENCHMARK_CAPTURE(ReadPicture, style, "config/style.png");
BENCHMARK_CAPTURE(BareInflate, style, "config/style.png");

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: package_bench [benchmark options] PACKAGE.zip\n");
        return 2;
    }
    std::ifstream file(argv[1], std::ios::binary);
    g_package.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    if (g_package.empty()) {
        std::fprintf(stderr, "package_bench: cannot read %s\n", argv[1]);
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
