#include "tools/cgpack/Symbolize.h"

#include <cxxabi.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "app/CrashReport.h"

namespace cgpack {
namespace {

std::uint64_t Little(const std::vector<std::uint8_t>& bytes, std::size_t at, int size) {
    std::uint64_t value = 0;
    for (int i = size - 1; i >= 0; --i) value = value << 8 | bytes[at + static_cast<std::size_t>(i)];
    return value;
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

std::string Hex(std::uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%" PRIx64, value);
    return text;
}

#ifdef _WIN32
std::string Quoted(const std::string& text) { return "\"" + text + "\""; }
FILE* OpenPipe(const std::string& command) { return ::_popen(command.c_str(), "r"); }
int ClosePipe(FILE* pipe) { return ::_pclose(pipe); }
#else
std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}
FILE* OpenPipe(const std::string& command) { return ::popen(command.c_str(), "r"); }
int ClosePipe(FILE* pipe) { return ::pclose(pipe); }
#endif

// A C++ name the toolchain's addr2line left mangled: for 32-bit programs it
// takes the leading underscore of every symbol for the target's own prefix
// and drops it before demangling, which then fails.
std::string Demangled(const std::string& name) {
    if (name.rfind("ZN", 0) != 0 && name.rfind("_Z", 0) != 0) return name;
    const std::string mangled = name[0] == '_' ? name : "_" + name;
    int status = 0;
    char* plain = abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status);
    if (plain == nullptr) return name;
    const std::string result = plain;
    std::free(plain);
    return status == 0 ? result : name;
}

// What `command` writes; false when it cannot run or fails.
bool Run(const std::string& command, std::string& said) {
    FILE* pipe = OpenPipe(command);
    if (pipe == nullptr) return false;
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) said.append(buffer, got);
    return ClosePipe(pipe) == 0;
}

std::string Output(const std::string& command) {
    std::string said;
    return Run(command, said) ? said : std::string();
}

}  // namespace

ProgramImage ReadProgramImage(const std::vector<std::uint8_t>& head) {
    ProgramImage image;
    if (head.size() < 64 || head[0] != 'M' || head[1] != 'Z') return image;
    const std::size_t pe = static_cast<std::size_t>(Little(head, 60, 4));
    // Signature, file header (20 bytes), then the optional header's magic and fields.
    if (pe > head.size() || head.size() - pe < 24 + 32 || head[pe] != 'P' || head[pe + 1] != 'E' ||
        head[pe + 2] != 0 || head[pe + 3] != 0)
        return image;
    const std::size_t optional = pe + 24;
    const std::uint64_t magic = Little(head, optional, 2);
    if (magic == 0x20b) {
        image.x64 = true;
        image.imageBase = Little(head, optional + 24, 8);
    } else if (magic == 0x10b) {
        image.imageBase = Little(head, optional + 28, 4);
    } else {
        return image;
    }
    image.windows = true;
    return image;
}

std::vector<std::vector<SourcePlace>> ParseAddr2Line(std::string_view output) {
    std::vector<std::vector<SourcePlace>> places;
    std::vector<std::string> lines;
    while (!output.empty()) {
        const std::size_t end = output.find('\n');
        std::string line(output.substr(0, end));
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        output = end == std::string_view::npos ? std::string_view() : output.substr(end + 1);
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].rfind("0x", 0) == 0) {
            places.emplace_back();
        } else if (!places.empty() && i + 1 < lines.size()) {
            places.back().push_back({Demangled(lines[i]), lines[i + 1]});
            ++i;
        }
    }
    return places;
}

std::string NearestFunction(std::string_view nmOutput, std::uint64_t address) {
    std::uint64_t best = 0;
    std::string name;
    while (!nmOutput.empty()) {
        const std::size_t end = nmOutput.find('\n');
        const std::string_view line = nmOutput.substr(0, end);
        nmOutput = end == std::string_view::npos ? std::string_view() : nmOutput.substr(end + 1);
        // "0000000140001000 T name with spaces"
        const std::size_t space = line.find(' ');
        if (space == std::string_view::npos || space + 3 > line.size() || line[space + 2] != ' ') continue;
        const char type = line[space + 1];
        if (type != 'T' && type != 't') continue;
        std::uint64_t value = 0;
        bool ok = space > 0;
        for (const char c : line.substr(0, space)) {
            const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
            ok = ok && digit >= 0;
            value = value << 4 | static_cast<std::uint64_t>(digit < 0 ? 0 : digit);
        }
        if (ok && value <= address && value >= best) {
            best = value;
            name = std::string(line.substr(space + 3));
        }
    }
    return name;
}

std::string SymbolizeReport(std::string_view report, const std::string& module, const ProgramImage& image,
                            const Addr2Line& addr2line) {
    const std::vector<app::ReportFrame> frames = app::ReadReportFrames(report);
    std::vector<std::uint64_t> addresses;
    for (const app::ReportFrame& frame : frames) {
        if (!SameName(frame.location.module, module)) continue;
        const std::uint64_t call = frame.number > 0 && frame.location.offset > 0 ? 1 : 0;
        addresses.push_back(image.imageBase + frame.location.offset - call);
    }
    const std::vector<std::vector<SourcePlace>> places =
        addresses.empty() ? std::vector<std::vector<SourcePlace>>() : addr2line(addresses);

    std::string out;
    std::size_t next = 0;
    while (!report.empty()) {
        const std::size_t end = report.find('\n');
        const std::string_view line = report.substr(0, end == std::string_view::npos ? report.size() : end + 1);
        report.remove_prefix(line.size());
        out.append(line.data(), line.size());
        if (out.empty() || out.back() != '\n') out += "\n";
        const std::vector<app::ReportFrame> one = app::ReadReportFrames(line);
        if (one.empty() || !SameName(one[0].location.module, module)) continue;
        const std::size_t index = next++;
        if (index >= places.size() || places[index].empty()) {
            out += "        (no place known for " + Hex(addresses[index]) + ")\n";
            continue;
        }
        for (std::size_t i = 0; i < places[index].size(); ++i) {
            const SourcePlace& place = places[index][i];
            out += std::string(i == 0 ? "        in " : "        inlined in ") + place.function + " at " + place.place +
                   "\n";
        }
    }
    return out;
}

int RunSymbolize(const std::string& reportPath, const std::string& programPath, std::string& output,
                 std::string& error) {
    std::ifstream reportFile(reportPath, std::ios::binary);
    if (!reportFile) {
        error = reportPath + ": cannot be read";
        return 2;
    }
    const std::string report((std::istreambuf_iterator<char>(reportFile)), std::istreambuf_iterator<char>());
    std::ifstream programFile(programPath, std::ios::binary);
    std::vector<std::uint8_t> head(4096);
    programFile.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(programFile ? head.size() : programFile.gcount()));
    const ProgramImage image = ReadProgramImage(head);
    if (!image.windows) {
        error = programPath + ": not a Windows program";
        return 2;
    }
    if (app::ReadReportFrames(report).empty()) {
        error = reportPath + ": no frames (lines such as \"  #0 GameClient.exe+0x1a2b\"): not a crash report";
        return 2;
    }
    std::string module = programPath;
    const std::size_t slash = module.find_last_of("/\\");
    if (slash != std::string::npos) module.erase(0, slash + 1);

#ifdef _WIN32
    const std::string prefix;
#else
    const std::string prefix = image.x64 ? "x86_64-w64-mingw32-" : "i686-w64-mingw32-";
#endif
    const std::string tool = prefix + "addr2line";
    const std::string nm = prefix + "nm";
    bool ran = true;
    const Addr2Line addr2line = [&](const std::vector<std::uint64_t>& addresses) {
        std::string command = tool + " -a -f -C -i -e " + Quoted(programPath);
        for (const std::uint64_t address : addresses) command += " " + Hex(address);
        std::string said;
        ran = Run(command, said);
        std::vector<std::vector<SourcePlace>> places = ParseAddr2Line(said);
        // Without line tables addr2line knows no function: the symbol table does.
        std::string symbols;
        for (std::size_t i = 0; i < places.size() && i < addresses.size(); ++i) {
            if (places[i].empty() || places[i][0].function != "??") continue;
            if (symbols.empty()) symbols = Output(nm + " -C " + Quoted(programPath));
            const std::string name = NearestFunction(symbols, addresses[i]);
            if (!name.empty()) places[i][0].function = name;
        }
        return places;
    };
    output = SymbolizeReport(report, module, image, addr2line);
    if (!ran) {
        error = tool + " failed: the mingw toolchain's binutils are needed (Debian: binutils-mingw-w64)";
        return 2;
    }
    return 0;
}

}  // namespace cgpack
