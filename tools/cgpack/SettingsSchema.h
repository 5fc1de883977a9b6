#pragma once
// The sections and keys of config/cg.txt the client reads, with the kind of
// each value, its default and, for texts, the width of the field it lands in.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cgpack {

enum class SectionKind { Global, Link, Menu, GamePic, GameButton };

enum class ValueKind {
    Integer,
    Colour,  // COLORREF 0x00BBGGRR, written in decimal
    Count,   // number of numbered sections
    Text,    // read as text (UTF-16), held to its field's width as util::FieldLength counts
    Bytes,   // the lookups' keys: the document's bytes, held to the field's width in bytes
    Address, // a text that is empty or an http or https address
};

struct KeySpec {
    const char* name;
    ValueKind kind;
    int fallback;  // integers: value of a missing key
    int width;     // texts: field width in bytes, terminator included
};

struct SectionName {
    SectionKind kind;
    int number;  // 0 for global
};

const std::vector<KeySpec>& KeysOf(SectionKind kind);
const KeySpec* FindKey(SectionKind kind, std::string_view name);
// "link", "menu", "gamePic", "gamebutton"; "global".
const char* SectionPrefix(SectionKind kind);
// The count key in [global] for a numbered kind ("linkCount" ...).
const char* CountKey(SectionKind kind);

// The section a name means to the client: "global", or a prefix followed by
// a number written the way "%d" writes it (so "link01" is no link section).
std::optional<SectionName> ParseSectionName(std::string_view name);

// Edit distance without regard to ASCII case, for suggesting known names.
int NameDistance(std::string_view a, std::string_view b);

}  // namespace cgpack
