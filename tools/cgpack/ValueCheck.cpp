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

std::optional<long long> HexNumber(const std::string& digits) {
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
    return number;
}

// The number meant by "0x.." or "&H.." written for an integer.
std::optional<long long> HexInteger(const std::string& value) {
    if (value.size() > 2 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X')) return HexNumber(value.substr(2));
    if (value.size() > 2 && value[0] == '&' && (value[1] == 'h' || value[1] == 'H')) return HexNumber(value.substr(2));
    return std::nullopt;
}

std::string Channels(long long red, long long green, long long blue) {
    return "red " + std::to_string(red) + ", green " + std::to_string(green) + ", blue " + std::to_string(blue);
}

long long ColourRef(long long red, long long green, long long blue) { return blue * 65536 + green * 256 + red; }

// "R,G,B" with three numbers from 0 to 255.
std::optional<long long> ChannelTriple(const std::string& value, std::string& channels) {
    long long parts[3];
    std::size_t at = 0;
    for (int i = 0; i < 3; ++i) {
        while (at < value.size() && value[at] == ' ') ++at;
        const std::size_t start = at;
        while (at < value.size() && value[at] >= '0' && value[at] <= '9' && at - start < 4) ++at;
        if (at == start || at - start > 3) return std::nullopt;
        parts[i] = std::stoll(value.substr(start, at - start));
        if (parts[i] > 255) return std::nullopt;
        while (at < value.size() && value[at] == ' ') ++at;
        if (i < 2 && (at == value.size() || value[at++] != ',')) return std::nullopt;
    }
    if (at != value.size()) return std::nullopt;
    channels = Channels(parts[0], parts[1], parts[2]);
    return ColourRef(parts[0], parts[1], parts[2]);
}

// Why a colour written otherwise than as the client reads it shows another
// colour, and the decimal that shows the colour most likely meant.
std::string ColourProblem(const std::string& named, const std::string& value, int readsAs) {
    const std::string reads = "colour " + named + " is " + Quote(value) + " and reads as " + std::to_string(readsAs) +
                              (readsAs == 0 ? ", black" : "") + "; " + kColourRule;
    std::string channels;
    if (value.size() == 7 && value[0] == '#') {
        if (const std::optional<long long> rgb = HexNumber(value.substr(1))) {
            const long long red = *rgb >> 16, green = (*rgb >> 8) & 0xff, blue = *rgb & 0xff;
            return reads + ": taking " + value + " in web order (" + Channels(red, green, blue) + "), write " +
                   std::to_string(ColourRef(red, green, blue));
        }
    }
    if (const std::optional<long long> hex = HexInteger(value)) {
        if (*hex <= 0xffffff) {
            return reads + ": taking " + value + " as 0x00BBGGRR, as Windows writes a COLORREF (" +
                   Channels(*hex & 0xff, (*hex >> 8) & 0xff, *hex >> 16) + "), write " + std::to_string(*hex);
        }
    }
    if (const std::optional<long long> triple = ChannelTriple(value, channels)) {
        return reads + ": taking " + value + " as " + channels + ", write " + std::to_string(*triple);
    }
    return reads + "; for example " + kColourExample;
}

}  // namespace

const char kColourRule[] = "a colour is a decimal number 0x00BBGGRR, that is blue x 65536 + green x 256 + red";
const char kColourExample[] = "gold (red 255, green 215, blue 102, web #FFD766) is 6739967";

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
        if (spec.kind == ValueKind::Colour) return ColourProblem(named, value, number);
        const std::optional<long long> hex = HexInteger(value);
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
        return "colour " + named + " is " + value + ", outside 0 … 16777215; " + kColourRule + "; for example " +
               kColourExample;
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
