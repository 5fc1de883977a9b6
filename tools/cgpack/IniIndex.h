#pragma once
// Where each section header and key of config/cg.txt stands, found by reading
// the lines the way the client's INI reader does: blanks trimmed, ';' and '#'
// lines skipped, a header without ']' and a line without '=' ignored, text
// after a NUL byte never seen. Only positions come from here; the values the
// client uses come from SettingsDocument.
#include <string>
#include <string_view>
#include <vector>

namespace cgpack {

struct IniKey {
    std::string name;
    std::string value;
    int line = 0;
};

// One header and the keys under it. The first block has no header (line 0):
// keys above the first header land in a section with an empty name.
struct IniBlock {
    std::string name;
    int line = 0;
    std::vector<IniKey> keys;
    // Behind a header without ']': the reader files these keys under a name
    // made of the broken header and the next key, which nobody asks for.
    bool lost = false;
};

enum class IgnoredLine {
    BrokenHeader,  // '[' without ']' on its line; the keys up to the next header are lost
    NoEquals,      // neither a header, a comment nor key=value
    EmptyKey,      // starts with '='
};

struct IniIgnored {
    IgnoredLine kind;
    int line = 0;
};

struct IniIndex {
    std::vector<IniBlock> blocks;
    std::vector<IniIgnored> ignored;
    int nulLine = 0;  // line of the first NUL byte, where reading stops; 0 if none
};

IniIndex ScanIni(std::string_view text);

// Section and key names compare like the reader's: ASCII letters without case.
bool SameName(std::string_view a, std::string_view b) noexcept;
std::string LowerAscii(std::string_view text);

}  // namespace cgpack
