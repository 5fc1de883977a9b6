#pragma once
// What the crash guard writes and decides, without a window: the names of a
// crash's files and which old ones go, the text beside each minidump, the
// player's choice after a crash, and the report's upload body.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace app {

// The newest reports kept in the crashes folder.
constexpr std::size_t kKeptCrashReports = 10;
// A report larger than this, compressed, stays on the machine.
constexpr std::size_t kMaxCrashUploadBytes = 2u << 20;
// A crash this soon after a start that was itself a crash's restart means
// the game cannot start: no restart is offered again.
constexpr std::uint64_t kCrashLoopWindowMs = 60000;

struct CrashMoment {
    int year, month, day, hour, minute, second, millisecond;
};

// "crash-YYYY-MM-DD_HH-MM-SS-mmm": the files' name without extension. Names
// of one folder sort as their moments do.
std::string CrashFileStem(const CrashMoment& moment);
bool IsCrashFileStem(std::string_view stem);

// Of the stems in a folder (any order, other names ignored), those to remove
// so that the newest `keep` stay.
std::vector<std::string> CrashStemsToRemove(std::vector<std::string> stems, std::size_t keep = kKeptCrashReports);

// A code address as the operator reads it: the module's file name and the
// offset from where it was loaded. An address in no module has an empty name.
struct CodeLocation {
    std::string module;  // UTF-8
    std::uint64_t offset = 0;
};

struct CrashFacts {
    std::string product;  // the package's title, UTF-8
    std::string version;  // the package's version
    std::uint32_t code = 0;
    CodeLocation where;
    std::uint32_t threadId = 0;
    std::vector<CodeLocation> stack;  // the faulting thread's, innermost first
};

// The exception's name, for the codes a program meets; "unknown" otherwise.
const char* ExceptionName(std::uint32_t code);

// The few lines written beside the minidump.
std::string CrashReportText(const CrashFacts& facts);

// One frame line of a report ("  #3 GameClient.exe+0x1a2b"), read back; the
// frame number, or -1 when the line is no frame.
struct ReportFrame {
    int number = -1;
    CodeLocation location;
};
std::vector<ReportFrame> ReadReportFrames(std::string_view text);

enum class CrashReply {
    OfferRestart,  // the box offers to start the game again
    CannotStart,   // the game crashed right after a crash's restart: no loop
};
CrashReply ChooseCrashReply(bool startedAfterCrash, std::uint64_t msSinceStart);

// The multipart/form-data body crash services take from minidump clients:
// the fields prod and ver and the file field upload_file_minidump.
std::string MinidumpUploadBody(std::string_view dump, std::string_view product, std::string_view version,
                               std::string_view boundary);
// A boundary found nowhere in `dump`, derived from `seed`.
std::string UploadBoundary(std::string_view dump, std::uint64_t seed);

// `data` deflated in a gzip wrapper, as Content-Encoding: gzip expects;
// false when zlib fails.
bool Gzip(std::string_view data, std::string& out);

}  // namespace app
