#include "tools/cgpack/ValueCheck.h"

#include <algorithm>
#include <climits>
#include <optional>

#include "config/LauncherConfig.h"
#include "config/SettingsDocument.h"
#include "tools/cgpack/IniIndex.h"
#include "util/TextCodec.h"

namespace cgpack {
namespace {

std::string Quote(const std::string& text) { return "'" + text + "'"; }

bool IsDecimal(const std::string& value) {
    std::size_t i = (value[0] == '+' || value[0] == '-') ? 1 : 0;
    if (i == value.size()) return false;
    for (; i < value.size(); ++i) {
        if (value[i] < '0' || value[i] > '9') return false;
    }
    return true;
}

// Whether a decimal text stays within a 32-bit signed number.
bool FitsInt(const std::string& value) {
    const bool negative = value[0] == '-';
    std::string digits = value.substr(value[0] == '+' || value[0] == '-' ? 1 : 0);
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
    if (digits.size() != 10) return digits.size() < 10;
    return digits <= (negative ? "2147483648" : "2147483647");
}

// Whether keeping the first `kept` bytes of GBK text splits a double-byte character.
bool CutsCharacter(const std::string& text, std::size_t kept) {
    std::size_t pos = 0;
    while (pos < kept) pos += static_cast<unsigned char>(text[pos]) > 0x80 ? 2 : 1;
    return pos > kept;
}

// The number meant by "0x..", "#RRGGBB" or "&H..", as a COLORREF.
std::optional<long long> HexColour(const std::string& value) {
    std::string digits;
    bool web = false;
    if (value.size() > 2 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X')) digits = value.substr(2);
    else if (value.size() > 2 && value[0] == '&' && (value[1] == 'h' || value[1] == 'H')) digits = value.substr(2);
    else if (value.size() > 1 && value[0] == '#') { digits = value.substr(1); web = true; }
    else return std::nullopt;
    if (digits.empty() || digits.size() > 8) return std::nullopt;
    long long number = 0;
    for (char c : digits) {
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return std::nullopt;
        number = number * 16 + d;
    }
    // #RRGGBB is red first; a COLORREF keeps red in its low byte.
    if (web && digits.size() == 6) number = ((number & 0xff) << 16) | (number & 0xff00) | ((number >> 16) & 0xff);
    return number;
}

}  // namespace

std::string ValueProblem(const KeySpec& spec, const std::string& section, const std::string& value,
                         const std::u16string& text) {
    const std::string named = Quote(spec.name) + " in " + section;
    if (spec.kind == ValueKind::Bytes) {
        const auto kept = static_cast<std::size_t>(spec.width - 1);
        if (value.size() <= kept) return {};
        return named + " is " + std::to_string(value.size()) + " bytes; the client keeps only the first " +
               std::to_string(kept) + (CutsCharacter(value, kept) ? ", cutting a character in half" : "");
    }
    if (spec.kind == ValueKind::Address && !value.empty()) {
        const auto scheme = [&](const char* prefix) {
            const std::size_t n = std::char_traits<char>::length(prefix);
            return value.size() > n && std::equal(prefix, prefix + n, value.begin(), [](char a, char b) {
                       return a == (b >= 'A' && b <= 'Z' ? b - 'A' + 'a' : b);
                   });
        };
        if (!scheme("http://") && !scheme("https://")) {
            return named + " is " + Quote(value) + ", not an http:// or https:// address: reports cannot be sent there";
        }
    }
    if (spec.kind == ValueKind::Text || spec.kind == ValueKind::Address) {
        const auto kept = static_cast<std::size_t>(spec.width - 1);
        const std::size_t length = util::FieldLength(text);
        if (length <= kept) return {};
        const std::u16string shown = util::CutToField(text, kept);
        return named + " is " + std::to_string(length) +
               " long (1 for each ASCII character, 2 for any other); the client keeps only the first " +
               std::to_string(kept) + ": " + Quote(util::Utf16ToUtf8(shown));
    }
    if (value.empty()) {
        if (spec.fallback == 0) return {};
        return named + " is empty and reads as 0, not as its default " + std::to_string(spec.fallback);
    }
    const int number = config::ReadDecimal(value.c_str());
    if (!IsDecimal(value)) {
        const std::optional<long long> hex = HexColour(value);
        if (hex && spec.kind == ValueKind::Colour) {
            return "colour " + named + " is written in hexadecimal (" + value +
                   ") and reads as 0, black; write it in decimal: " + std::to_string(*hex);
        }
        if (hex) {
            return named + " is written in hexadecimal (" + value + ") and reads as 0; write it in decimal: " +
                   std::to_string(*hex);
        }
        return named + " is " + Quote(value) + " and reads as " + std::to_string(number);
    }
    if (!FitsInt(value)) {
        return named + " is " + value + ", beyond a 32-bit number; it reads as " + std::to_string(number);
    }
    if (spec.kind == ValueKind::Colour && (number < 0 || number > 16777215)) {
        return "colour " + named + " is " + value + ", outside 0 … 16777215 (0x00BBGGRR)";
    }
    if (spec.kind == ValueKind::Count && number > config::kMaxSectionCount) {
        return named + " is " + value + "; the client reads at most " + std::to_string(config::kMaxSectionCount);
    }
    return {};
}

std::string SuggestSection(const std::string& name) {
    std::size_t digits = name.size();
    while (digits > 0 && name[digits - 1] >= '0' && name[digits - 1] <= '9') --digits;
    const std::string stem = name.substr(0, digits), number = name.substr(digits);
    for (SectionKind kind : {SectionKind::Global, SectionKind::Link, SectionKind::Menu, SectionKind::GamePic,
                             SectionKind::GameButton}) {
        const std::string prefix = SectionPrefix(kind);
        if (kind == SectionKind::Global && !number.empty()) continue;
        if (kind != SectionKind::Global && number.empty()) continue;
        if (SameName(stem, prefix)) {
            const std::string plain = number.find_first_not_of('0') == std::string::npos
                                          ? std::string()
                                          : number.substr(number.find_first_not_of('0'));
            return plain.empty() ? " (numbers count from 1)" : "; did you mean [" + prefix + plain + "]?";
        }
        if (NameDistance(stem, prefix) <= 2) return "; did you mean [" + prefix + number + "]?";
    }
    return {};
}

std::string SuggestKey(SectionKind kind, const std::string& name) {
    if (kind == SectionKind::Global && name.size() > 9 && SameName(name.substr(0, 9), "edgeImage")) {
        return "; only edgeImage1 to edgeImage8 are read";
    }
    if (kind == SectionKind::GameButton && (SameName(name, "width") || SameName(name, "height"))) {
        return "; a game button takes its size from its picture (the gamePic entry named by image)";
    }
    for (SectionKind other : {SectionKind::Global, SectionKind::Link, SectionKind::Menu, SectionKind::GamePic,
                              SectionKind::GameButton}) {
        if (other != kind && FindKey(other, name) != nullptr) {
            const std::string home = other == SectionKind::Global ? "[global]" : "[" + std::string(SectionPrefix(other)) + "N]";
            return "; it belongs in " + home;
        }
    }
    const KeySpec* best = nullptr;
    int bestDistance = INT_MAX;
    for (const KeySpec& spec : KeysOf(kind)) {
        const int d = NameDistance(name, spec.name);
        if (d < bestDistance) {
            bestDistance = d;
            best = &spec;
        }
    }
    const int allowed = name.size() >= 10 ? 3 : 2;
    if (best != nullptr && bestDistance <= allowed) return std::string("; did you mean ") + Quote(best->name) + "?";
    return {};
}

}  // namespace cgpack
