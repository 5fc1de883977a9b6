#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tools/cgpack/Symbolize.h"

namespace {

using cgpack::ProgramImage;
using cgpack::SourcePlace;

std::vector<std::uint8_t> PeHead(std::uint16_t magic, std::uint64_t base) {
    std::vector<std::uint8_t> head(512, 0);
    head[0] = 'M';
    head[1] = 'Z';
    head[60] = 0x80;
    head[0x80] = 'P';
    head[0x81] = 'E';
    const std::size_t optional = 0x80 + 24;
    head[optional] = static_cast<std::uint8_t>(magic);
    head[optional + 1] = static_cast<std::uint8_t>(magic >> 8);
    const std::size_t at = optional + (magic == 0x20b ? 24 : 28);
    for (int i = 0; i < (magic == 0x20b ? 8 : 4); ++i) head[at + i] = static_cast<std::uint8_t>(base >> (8 * i));
    return head;
}

TEST(CgpackSymbolize, ReadsWhereEachKindOfProgramLoads) {
    const ProgramImage x86 = cgpack::ReadProgramImage(PeHead(0x10b, 0x400000));
    EXPECT_TRUE(x86.windows);
    EXPECT_FALSE(x86.x64);
    EXPECT_EQ(x86.imageBase, 0x400000u);
    const ProgramImage x64 = cgpack::ReadProgramImage(PeHead(0x20b, 0x140000000ull));
    EXPECT_TRUE(x64.windows);
    EXPECT_TRUE(x64.x64);
    EXPECT_EQ(x64.imageBase, 0x140000000ull);
    EXPECT_FALSE(cgpack::ReadProgramImage(PeHead(0x107, 0)).windows);
    EXPECT_FALSE(cgpack::ReadProgramImage(std::vector<std::uint8_t>(40, 'M')).windows);
    std::vector<std::uint8_t> far = PeHead(0x10b, 0x400000);
    far[60] = 0xff;
    far[61] = 0xff;
    far[62] = 0xff;
    far[63] = 0xff;
    EXPECT_FALSE(cgpack::ReadProgramImage(far).windows);
}

TEST(CgpackSymbolize, NamesTheProgramsFramesAndLeavesTheOthers) {
    const std::string report =
        "Crash report\r\nexception: 0xC0000005 (access violation)\r\nstack:\r\n"
        "  #0 GameClient.exe+0x1000\r\n  #1 KERNEL32.dll+0x20\r\n  #2 gameclient.EXE+0x2000\r\n";
    std::vector<std::uint64_t> asked;
    const cgpack::Addr2Line fake = [&](const std::vector<std::uint64_t>& addresses) {
        asked = addresses;
        return cgpack::ParseAddr2Line(
            "0x00401000\nconfig::ReadDecimal(char const*)\n/src/config/SettingsDocument.cpp:42\n"
            "0x00401fff\nInner()\n/src/a.h:3\nOuter()\n/src/a.cpp:9\n");
    };
    const std::string out = cgpack::SymbolizeReport(report, "GameClient.exe", {true, false, 0x400000}, fake);
    // The innermost frame where it faulted; a return address at its call.
    EXPECT_EQ(asked, (std::vector<std::uint64_t>{0x401000, 0x401fff}));
    EXPECT_NE(out.find("  #0 GameClient.exe+0x1000\r\n        in config::ReadDecimal(char const*) at "
                       "/src/config/SettingsDocument.cpp:42\n  #1 KERNEL32.dll+0x20\r\n  #2"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("        in Inner() at /src/a.h:3\n        inlined in Outer() at /src/a.cpp:9\n"), std::string::npos)
        << out;

    const cgpack::Addr2Line silent = [](const std::vector<std::uint64_t>&) {
        return std::vector<std::vector<SourcePlace>>();
    };
    // A 32-bit program's names come from addr2line without their leading underscore.
    const std::vector<std::vector<SourcePlace>> named =
        cgpack::ParseAddr2Line("0x00401000\nZN6config11ReadDecimalEPKc\n/src/a.cpp:1\n0x00401001\nWinMain\n??:0\n");
    ASSERT_EQ(named.size(), 2u);
    EXPECT_EQ(named[0][0].function, "config::ReadDecimal(char const*)");
    EXPECT_EQ(named[1][0].function, "WinMain");
    EXPECT_NE(cgpack::SymbolizeReport(report, "GameClient.exe", {true, false, 0x400000}, silent)
                  .find("(no place known for 0x401000)"),
              std::string::npos);
}

TEST(CgpackSymbolize, TheSymbolTableNamesAFunctionWithoutLineTables) {
    const std::string symbols =
        "0000000140001000 T main\n0000000140002000 t config::ReadDecimal(char const*)\n"
        "0000000140003000 D some_data\n0000000140002400 T Other(int, int)\n         U imported\n";
    EXPECT_EQ(cgpack::NearestFunction(symbols, 0x140002010), "config::ReadDecimal(char const*)");
    EXPECT_EQ(cgpack::NearestFunction(symbols, 0x140002400), "Other(int, int)");
    EXPECT_EQ(cgpack::NearestFunction(symbols, 0x140003010), "Other(int, int)");
    EXPECT_EQ(cgpack::NearestFunction(symbols, 0x140000fff), "");
}

}  // namespace
