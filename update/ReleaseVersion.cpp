#include "update/ReleaseVersion.h"

#include <cstddef>

namespace update {
namespace {

bool IsDigit(char c) noexcept { return c >= '0' && c <= '9'; }

// The next dotted part of `v` from `at`, leading zeros dropped ("" for 0).
// `at` ends past the dot that follows it.
std::string_view NextPart(std::string_view v, std::size_t& at) noexcept {
    if (at >= v.size()) return {};
    std::size_t end = v.find('.', at);
    if (end == std::string_view::npos) end = v.size();
    std::string_view part = v.substr(at, end - at);
    at = end + 1;
    while (!part.empty() && part.front() == '0') part.remove_prefix(1);
    return part;
}

// Two parts without leading zeros, compared as numbers of any length.
int CompareParts(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    const int order = a.compare(b);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

}  // namespace

bool IsVersion(std::string_view v) noexcept {
    if (v.empty()) return false;
    bool digitSeen = false;
    for (const char c : v) {
        if (IsDigit(c)) {
            digitSeen = true;
        } else if (c == '.' && digitSeen) {
            digitSeen = false;
        } else {
            return false;
        }
    }
    return digitSeen;
}

int CompareVersions(std::string_view a, std::string_view b) noexcept {
    const bool aUsable = IsVersion(a);
    const bool bUsable = IsVersion(b);
    if (!aUsable || !bUsable) return static_cast<int>(aUsable) - static_cast<int>(bUsable);
    std::size_t atA = 0;
    std::size_t atB = 0;
    while (atA < a.size() || atB < b.size()) {
        const int order = CompareParts(NextPart(a, atA), NextPart(b, atB));
        if (order != 0) return order;
    }
    return 0;
}

}  // namespace update
