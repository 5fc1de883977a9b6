#include <gtest/gtest.h>

#include <string>

#include "update/ReleaseVersion.h"

namespace {

using update::CompareVersions;
using update::IsVersion;

TEST(ReleaseVersion, TellsDottedNumbersFromOtherText) {
    for (const char* good : {"0", "1", "1.2.0", "007.10", "1.2.3.4.5", "99999999999999999999999.1"}) {
        SCOPED_TRACE(good);
        EXPECT_TRUE(IsVersion(good));
    }
    for (const char* bad : {"", ".", "1.", ".1", "1..2", "1.2a", " 1", "1 ", "-1", "+1", "v1.2", "1,2", "1.2\n"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(IsVersion(bad));
    }
    EXPECT_FALSE(IsVersion(std::string("1\0", 2)));
}

TEST(ReleaseVersion, ComparesPartByPartAsNumbers) {
    struct Case {
        const char* a;
        const char* b;
        int order;
    } cases[] = {
        {"1.10", "1.9", 1},
        {"1.2", "1.2.0", 0},
        {"1.2.0.0", "1.2", 0},
        {"1.2.1", "1.2", 1},
        {"2", "1.99.99", 1},
        {"01.02", "1.2", 0},
        {"0.0", "0", 0},
        {"10", "9", 1},
        // Parts too long for any integer type still compare by value.
        {"1.18446744073709551616", "1.18446744073709551615", 1},
        {"1.000000000000000000000000000001", "1.1", 0},
        // The empty version is below every version, even 0.
        {"", "0", -1},
        {"", "", 0},
        // Text that is not a version ranks with the empty one.
        {"1.x", "0", -1},
        {"1.x", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        const int forward = CompareVersions(c.a, c.b);
        const int backward = CompareVersions(c.b, c.a);
        EXPECT_EQ((forward > 0) - (forward < 0), c.order);
        EXPECT_EQ((backward > 0) - (backward < 0), -c.order);
    }
}

}  // namespace
