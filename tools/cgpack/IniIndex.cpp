#include "tools/cgpack/IniIndex.h"

namespace cgpack {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace

std::string LowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

bool SameName(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

IniIndex ScanIni(std::string_view text) {
    IniIndex index;
    index.blocks.push_back(IniBlock{});
    // The reader stops at a NUL byte as at the end of the text.
    const std::size_t nul = text.find('\0');
    const std::string_view readable = text.substr(0, nul);

    int lineNumber = 0;
    std::size_t pos = 0;
    while (pos < readable.size()) {
        ++lineNumber;
        // "\r\n", "\r" and "\n" each end a line for the reader.
        std::size_t end = readable.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) end = readable.size();
        const std::string_view line = TrimBlanks(readable.substr(pos, end - pos));
        pos = end;
        if (pos < readable.size()) pos += (readable[pos] == '\r' && pos + 1 < readable.size() && readable[pos + 1] == '\n') ? 2 : 1;

        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        if (line.front() == '[') {
            const std::size_t close = line.find(']');
            if (close == std::string_view::npos) {
                index.ignored.push_back({IgnoredLine::BrokenHeader, lineNumber});
                IniBlock lost{std::string(line.substr(1)), lineNumber, {}};
                lost.lost = true;
                index.blocks.push_back(std::move(lost));
                continue;
            }
            index.blocks.push_back(IniBlock{std::string(TrimBlanks(line.substr(1, close - 1))), lineNumber, {}});
            continue;
        }
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            index.ignored.push_back({IgnoredLine::NoEquals, lineNumber});
            continue;
        }
        if (equals == 0) {
            index.ignored.push_back({IgnoredLine::EmptyKey, lineNumber});
            continue;
        }
        index.blocks.back().keys.push_back(IniKey{std::string(TrimBlanks(line.substr(0, equals))),
                                                  std::string(TrimBlanks(line.substr(equals + 1))), lineNumber});
    }
    if (nul != std::string_view::npos) {
        index.nulLine = lineNumber + ((readable.empty() || readable.back() == '\n' || readable.back() == '\r') ? 1 : 0);
        if (index.nulLine == 0) index.nulLine = 1;
    }
    return index;
}

}  // namespace cgpack
