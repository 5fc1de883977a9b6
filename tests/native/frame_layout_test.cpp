#include <gtest/gtest.h>

#include "skin/FrameLayout.h"

namespace {

using skin::Box;
using skin::Offset;

TEST(FrameLayout, CentresTheFrameGrownSizeTruncatingTowardZero) {
    struct Case {
        Box workArea;
        int w, h;
        Offset expected;
    } cases[] = {
        {{0, 0, 1920, 1040}, 406, 239, {757, 400}},
        {{0, 0, 1919, 1040}, 400, 240, {759, 400}},
        {{0, 0, 400, 300}, 405, 300, {-2, 0}},
        {{100, 20, 1380, 1044}, 400, 200, {540, 432}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(skin::CentredFramePosition(c.workArea, c.w, c.h), c.expected) << c.w << 'x' << c.h;
    }
}

TEST(FrameLayout, DraggingStaysOnTheWorkArea) {
    const Box wa{100, 0, 1920, 1040};
    struct Case {
        Box proposed, expected;
    } cases[] = {
        {{500, 300, 900, 510}, {500, 300, 900, 510}},      // inside: unchanged
        {{90, 300, 490, 510}, {0, 300, 400, 510}},         // past a work area beginning at 100: x = 0
        {{100, 300, 500, 510}, {0, 300, 400, 510}},        // on the edge counts as past it
        {{1600, 300, 2000, 510}, {1520, 300, 1920, 510}},  // right edge held at 1920
        {{500, -30, 900, 180}, {500, 0, 900, 210}},        // above the top: top 0, height kept
        {{500, 900, 900, 1110}, {500, 830, 900, 1040}},    // below the bottom
        {{50, 1000, 450, 1210}, {0, 830, 400, 1040}},      // two edges at once
    };
    for (const Case& c : cases) {
        EXPECT_EQ(skin::KeepOnWorkArea(c.proposed, wa), c.expected) << c.proposed.left << ',' << c.proposed.top;
    }
}

}  // namespace
