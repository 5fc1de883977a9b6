#include "app/CrashReport.h"

#include <zlib.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace app {
namespace {

constexpr char kStemPrefix[] = "crash-";
// "crash-" and "YYYY-MM-DD_HH-MM-SS-mmm".
constexpr std::size_t kStemLength = 6 + 23;

bool IsDigit(char c) noexcept { return c >= '0' && c <= '9'; }

std::string Hex(std::uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%" PRIx64, value);
    return text;
}

std::string Located(const CodeLocation& where) {
    return (where.module.empty() ? std::string("?") : where.module) + "+" + Hex(where.offset);
}

}  // namespace

std::string CrashFileStem(const CrashMoment& m) {
    char text[64];
    std::snprintf(text, sizeof text, "%s%04d-%02d-%02d_%02d-%02d-%02d-%03d", kStemPrefix, m.year % 10000, m.month % 100,
                  m.day % 100, m.hour % 100, m.minute % 100, m.second % 100, m.millisecond % 1000);
    return text;
}

bool IsCrashFileStem(std::string_view stem) {
    if (stem.size() != kStemLength || stem.substr(0, 6) != kStemPrefix) return false;
    const std::string_view moment = stem.substr(6);
    for (std::size_t i = 0; i < moment.size(); ++i) {
        const char c = moment[i];
        const bool separator = i == 4 || i == 7 || i == 13 || i == 16 || i == 19;
        if (separator ? c != '-' : i == 10 ? c != '_' : !IsDigit(c)) return false;
    }
    return true;
}

std::vector<std::string> CrashStemsToRemove(std::vector<std::string> stems, std::size_t keep) {
    stems.erase(std::remove_if(stems.begin(), stems.end(), [](const std::string& s) { return !IsCrashFileStem(s); }),
                stems.end());
    std::sort(stems.begin(), stems.end());
    stems.erase(std::unique(stems.begin(), stems.end()), stems.end());
    if (stems.size() <= keep) return {};
    stems.resize(stems.size() - keep);
    return stems;
}

const char* ExceptionName(std::uint32_t code) {
    switch (code) {
        case 0xC0000005u: return "access violation";
        case 0xC00000FDu: return "stack overflow";
        case 0xC000001Du: return "illegal instruction";
        case 0xC0000096u: return "privileged instruction";
        case 0xC0000094u: return "integer division by zero";
        case 0xC0000095u: return "integer overflow";
        case 0xC000008Eu: return "floating-point division by zero";
        case 0x80000003u: return "breakpoint";
        case 0xC0000006u: return "in-page error";
        case 0xC0000409u: return "stack buffer overrun or fast fail";
        case 0xC0000374u: return "heap corruption";
        case 0xC0000025u: return "noncontinuable exception";
        case 0x20474343u: return "uncaught C++ exception";
        case 0xE0000001u: return "C run time: invalid parameter";
        case 0xE0000002u: return "C run time: pure virtual call";
        case 0xE0000003u: return "C++: std::terminate";
        default: return "unknown";
    }
}

std::string CrashReportText(const CrashFacts& facts) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08" PRIX32, facts.code);
    std::string text = "Crash report\r\n";
    text += "product: " + facts.product + "\r\n";
    text += "version: " + facts.version + "\r\n";
    text += std::string("exception: ") + code + " (" + ExceptionName(facts.code) + ")\r\n";
    text += "address: " + Located(facts.where) + "\r\n";
    text += "thread: " + std::to_string(facts.threadId) + "\r\n";
    text += "stack:\r\n";
    for (std::size_t i = 0; i < facts.stack.size(); ++i) {
        text += "  #" + std::to_string(i) + " " + Located(facts.stack[i]) + "\r\n";
    }
    return text;
}

std::vector<ReportFrame> ReadReportFrames(std::string_view text) {
    std::vector<ReportFrame> frames;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        if (line.size() < 2 || line[0] != '#' || !IsDigit(line[1])) continue;
        std::size_t at = 1;
        int number = 0;
        while (at < line.size() && IsDigit(line[at]) && number < 100000) number = number * 10 + (line[at++] - '0');
        if (at >= line.size() || line[at] != ' ') continue;
        const std::string_view located = line.substr(at + 1);
        const std::size_t plus = located.rfind("+0x");
        if (plus == std::string_view::npos || plus == 0 || plus + 3 >= located.size()) continue;
        std::uint64_t offset = 0;
        bool ok = true;
        for (const char c : located.substr(plus + 3)) {
            const int digit = IsDigit(c) ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                                                    : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
            if (digit < 0 || offset >> 60 != 0) {
                ok = false;
                break;
            }
            offset = offset << 4 | static_cast<std::uint64_t>(digit);
        }
        if (!ok) continue;
        ReportFrame frame;
        frame.number = number;
        frame.location.module = std::string(located.substr(0, plus));
        if (frame.location.module == "?") frame.location.module.clear();
        frame.location.offset = offset;
        frames.push_back(frame);
    }
    return frames;
}

CrashReply ChooseCrashReply(bool startedAfterCrash, std::uint64_t msSinceStart) {
    return startedAfterCrash && msSinceStart < kCrashLoopWindowMs ? CrashReply::CannotStart : CrashReply::OfferRestart;
}

std::string MinidumpUploadBody(std::string_view dump, std::string_view product, std::string_view version,
                               std::string_view boundary) {
    const std::string dash = "--" + std::string(boundary);
    std::string body;
    body.reserve(dump.size() + 512);
    const auto field = [&](const char* name, std::string_view value) {
        body += dash + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n";
        body.append(value.data(), value.size());
        body += "\r\n";
    };
    field("prod", product);
    field("ver", version);
    body += dash +
            "\r\nContent-Disposition: form-data; name=\"upload_file_minidump\"; filename=\"crash.dmp\"\r\n"
            "Content-Type: application/octet-stream\r\n\r\n";
    body.append(dump.data(), dump.size());
    body += "\r\n" + dash + "--\r\n";
    return body;
}

std::string UploadBoundary(std::string_view dump, std::uint64_t seed) {
    for (;; ++seed) {
        char text[48];
        std::snprintf(text, sizeof text, "----GameClientCrash%016" PRIx64,
                      static_cast<std::uint64_t>(seed * 0x9E3779B97F4A7C15ull));
        if (dump.find(text) == std::string_view::npos) return text;
    }
}

bool Gzip(std::string_view data, std::string& out) {
    z_stream stream{};
    // 16 + 15 window bits: zlib writes the gzip header and trailer itself.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
    out.resize(deflateBound(&stream, static_cast<uLong>(data.size())) + 32);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return result == Z_STREAM_END;
}

}  // namespace app
