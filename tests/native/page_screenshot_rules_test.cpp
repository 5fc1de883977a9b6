#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/PageScreenshotRules.h"

namespace {

using game::Rect;

// A page calling action 8 from a timer: the clock is the test's.
TEST(PageScreenshotLimit, AtMostOneASecond) {
    const struct {
        std::uint64_t at;
        bool allowed;
    } calls[] = {
        {5000, true},  {5000, false}, {5001, false}, {5999, false}, {6000, true},  {6001, false},
        {6500, false}, {7999, true},  {8998, false}, {8999, true},  {60000, true}, {60999, false},
    };
    game::PageScreenshotLimit limit;
    for (const auto& c : calls) EXPECT_EQ(limit.Allow(c.at), c.allowed) << c.at;

    // A burst of a thousand calls in one second gives one picture.
    game::PageScreenshotLimit burst;
    int taken = 0;
    for (std::uint64_t t = 0; t < 1000; ++t) taken += burst.Allow(100000 + t) ? 1 : 0;
    EXPECT_EQ(taken, 1);
    // From a clock that starts at 0.
    game::PageScreenshotLimit fromZero;
    EXPECT_TRUE(fromZero.Allow(0));
    EXPECT_FALSE(fromZero.Allow(999));
}

TEST(PageScreenshotRules, AnyWindowOverSomeOfThePageAreaCoversIt) {
    const Rect page{10, 40, 1910, 1030};
    const struct {
        const char* what;
        std::vector<Rect> above;
        bool covered;
    } cases[] = {
        {"nothing above", {}, false},
        {"a window over the middle", {{500, 500, 900, 800}}, true},
        {"a window over a corner only", {{1900, 1020, 2000, 1100}}, true},
        {"a window over the whole screen", {{0, 0, 1920, 1080}}, true},
        {"above the page, on the title band", {{10, 0, 1910, 40}}, false},
        {"right of the page, touching its edge", {{1910, 40, 1920, 1030}}, false},
        {"on another monitor", {{1920, 0, 3840, 1080}}, false},
        {"an empty window on the page", {{600, 600, 600, 900}}, false},
        {"one of several", {{-500, -500, -10, -10}, {1000, 1000, 1200, 1200}}, true},
    };
    for (const auto& c : cases) EXPECT_EQ(game::AreaCovered(page, c.above), c.covered) << c.what;
}

}  // namespace
