#pragma once
// Release versions as operators write them in the package's `version`:
// dotted non-negative decimal numbers ("1.10" is above "1.9"), missing
// trailing parts counting as 0 ("1.2" is "1.2.0"). An empty version is
// below every version; any other text is not a version at all, and a
// release carrying one is never taken.
#include <string_view>

namespace update {

// True for dotted decimal numbers: "1", "1.2.0", "007.10"; false for "",
// "1.", ".1", "1..2", "1.2a", " 1", "-1".
bool IsVersion(std::string_view v) noexcept;

// <0, 0 or >0 as `a` is below, equal to or above `b`. An empty version is
// below every other; two empty ones are equal. Text that is not a version
// ranks with the empty one: callers refuse it with IsVersion first. Parts of
// any length compare by value (leading zeros ignored), without overflow.
int CompareVersions(std::string_view a, std::string_view b) noexcept;

}  // namespace update
