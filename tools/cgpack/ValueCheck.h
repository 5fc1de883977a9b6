#pragma once
// Judging one setting as the client reads it: values that read as something
// other than what was written, and the names meant by misspelt ones.
#include <string>

#include "tools/cgpack/SettingsSchema.h"

namespace cgpack {

// How colours are written, said in every message about one.
extern const char kColourRule[];
extern const char kColourExample[];

// Why the value of a known key reads otherwise than meant; empty when it
// reads as written. `section` is the section as written, in brackets;
// `value` the document's bytes, `text` the same read as the client reads it.
std::string ValueProblem(const KeySpec& spec, const std::string& section, const std::string& value,
                         const std::u16string& text);

// "; did you mean ..." and the like for an unknown key or section; empty
// when nothing is near.
std::string SuggestKey(SectionKind kind, const std::string& name);
std::string SuggestSection(const std::string& name);

}  // namespace cgpack
