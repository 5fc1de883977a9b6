#pragma once
// Settings are 32-bit integers that may hold anything a decimal reads as, and
// the layout adds them to sizes and to each other. Such sums are taken in 64
// bits and brought back here: beyond the 32-bit range they stop at its ends
// instead of wrapping round to the other side of the window.
#include <climits>

namespace util {

constexpr int Saturate(long long value) noexcept {
    return value < INT_MIN ? INT_MIN : value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

}  // namespace util
