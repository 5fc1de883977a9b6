#pragma once
// cgpack symbolize: a player's crash report (the text the client writes
// beside each minidump) read against the unstripped copy of the program
// that crashed, each of its frames named as function, file and line.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace cgpack {

// What addresses in a Windows program mean: where it asks to be loaded.
struct ProgramImage {
    bool windows = false;
    bool x64 = false;
    std::uint64_t imageBase = 0;
};
ProgramImage ReadProgramImage(const std::vector<std::uint8_t>& head);

// What the toolchain's addr2line says of one address: the function and
// "file:line", innermost first when inlined calls are unfolded.
struct SourcePlace {
    std::string function;
    std::string place;
};
using Addr2Line = std::function<std::vector<std::vector<SourcePlace>>(const std::vector<std::uint64_t>&)>;

// Reads the output of "addr2line -a -f -C -i": one list per address asked.
std::vector<std::vector<SourcePlace>> ParseAddr2Line(std::string_view output);

// The function a symbol table ("nm -C" output) places at `address`: the
// nearest code symbol at or below it; empty when none is.
std::string NearestFunction(std::string_view nmOutput, std::uint64_t address);

// The report's frame lines in `module` (the program's file name, without
// regard to case) followed by their places; other lines as they are. A
// frame below the first is a return address: its call is one byte before.
std::string SymbolizeReport(std::string_view report, const std::string& module, const ProgramImage& image,
                            const Addr2Line& addr2line);

// The command: 0, or 2 with a message on `error`.
int RunSymbolize(const std::string& reportPath, const std::string& programPath, std::string& output,
                 std::string& error);

}  // namespace cgpack
