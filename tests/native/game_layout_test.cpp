#include <gtest/gtest.h>

#include <climits>

#include "game/GameLayout.h"

namespace {

using namespace game;

// Pieces of different sizes so that a piece taken for another shows.
const EdgeSizes kEdges = {{10, 11, 12, 5, 6, 13, 14, 15}, {30, 28, 31, 7, 8, 16, 9, 17}};
const Rect kWorkArea = {0, 0, 1920, 1040};

TEST(GameLayout, MinimumAndRestoreSizesFollowTheWorkArea) {
    EXPECT_EQ(MinimumSize(800, 600, kWorkArea), (Point{800, 600}));
    EXPECT_EQ(MinimumSize(2000, 1200, kWorkArea), (Point{1920, 1040}));
    EXPECT_EQ(RestoreRect(kWorkArea, 1000, 600), (Rect{460, 220, 1460, 820}));
    // Larger than the work area: pinned to the corner, the configured size kept.
    EXPECT_EQ(RestoreRect({0, 0, 800, 600}, 1000, 700), (Rect{0, 0, 1000, 700}));
    EXPECT_EQ(RestoreRect({0, 0, 1001, 601}, 1000, 600), (Rect{0, 0, 1000, 600}));
}

TEST(GameLayout, FullScreenGrowsTheWindowByItsNonClientMargins) {
    // No frame: the client area is the window.
    EXPECT_EQ(FullScreenRect({0, 0, 1920, 1040}, {0, 0, 1920, 1040}, {0, 0, 1920, 1080}), (Rect{0, 0, 1920, 1080}));
    // A 3-pixel border and 20-pixel caption end up outside the screen.
    EXPECT_EQ(FullScreenRect({100, 50, 906, 673}, {103, 73, 903, 670}, {0, 0, 1920, 1080}),
              (Rect{-3, -23, 1923, 1083}));
}

TEST(GameLayout, ButtonsHangFromTheRightExceptTheLeftAnchoredType) {
    struct Case {
        int x, y, type, windowWidth;
        bool maximised;
        Point expected;
    } cases[] = {
        {-100, 5, 3, 1280, false, {1180 - 6, 5}},
        {-100, 5, 3, 1280, true, {1180, 5}},
        {40, 8, kLeftAnchoredType, 1280, false, {40 + 5, 8}},
        {40, 8, kLeftAnchoredType, 1280, true, {40, 8}},
        {0, 0, 0, 1000, true, {1000, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ButtonPosition(c.x, c.y, c.type, c.windowWidth, c.maximised, kEdges), c.expected)
            << c.type << ' ' << c.maximised;
    }
    const Rect shifted{100, 20, 1380, 1000};
    EXPECT_EQ(InitialButtonPosition(-100, 5, 3, shifted), (Point{1280, 25}));
    EXPECT_EQ(InitialButtonPosition(40, 5, kLeftAnchoredType, shifted), (Point{40, 25}));
    EXPECT_EQ(CheckBoxRect({500, 10}), (Rect{480, 13, 494, 27}));
}

TEST(GameLayout, StatePicturesStackBelowTheRestingOne) {
    const Rect resting{30, 40, 50, 56};  // 20 x 16
    EXPECT_EQ(ButtonStatePicture(resting, 2, 0), resting);
    EXPECT_EQ(ButtonStatePicture(resting, 2, 1), (Rect{30, 58, 50, 74}));
    EXPECT_EQ(ButtonStatePicture(resting, 2, 2), (Rect{30, 76, 50, 92}));
    EXPECT_EQ(ButtonStatePicture(resting, -16, 2), resting);
    EXPECT_EQ(TitleRect(300, 4, 400, 20), (Rect{300, 4, 700, 24}));
}

TEST(GameLayout, TheBrowserFillsTheFrameOrEverythingBelowTheTopBand) {
    EXPECT_EQ(BrowserRect(1280, 1000, true, kEdges), (Rect{0, 28, 1280, 1000}));
    EXPECT_EQ(BrowserRect(1280, 1000, false, kEdges), (Rect{5, 28, 1280 - 6, 1000 - 9}));
    EXPECT_EQ(InitialBrowserRect(kEdges, {100, 20, 1380, 1000}), (Rect{5, 28, 1280 - 6, 980 - 9}));
}

TEST(GameLayout, FramePiecesPerState) {
    EXPECT_TRUE(FramePieces(800, 600, WindowState::FullScreen, kEdges).empty());
    const auto maximised = FramePieces(800, 600, WindowState::Maximised, kEdges);
    ASSERT_EQ(maximised.size(), 1u);
    EXPECT_EQ(maximised[0].piece, 1);
    EXPECT_EQ(maximised[0].target, (Rect{0, 0, 800, 28}));

    const auto normal = FramePieces(800, 600, WindowState::Normal, kEdges);
    const int order[] = {0, 2, 1, 3, 4, 5, 7, 6};
    const Rect targets[] = {
        {0, 0, 10, 30},   {788, 0, 800, 31},  {10, 0, 788, 28},   {0, 30, 5, 584},
        {794, 31, 800, 583}, {0, 584, 13, 600}, {785, 583, 800, 600}, {13, 591, 785, 600},
    };
    ASSERT_EQ(normal.size(), 8u);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(normal[i].piece, order[i]) << i;
        EXPECT_EQ(normal[i].target, targets[i]) << i;
    }
}

TEST(GameLayout, HitTestMovesByTheTopBandAndSizesByTheEdges) {
    const Rect w{100, 100, 900, 700};
    struct Case {
        Point p;
        int expected;
    } cases[] = {
        {{100, 100}, kHitTopLeft},    {{110, 130}, kHitTopLeft},      {{111, 100}, kHitCaption},
        {{890, 100}, kHitTopRight},   {{888, 131}, kHitTopRight},     {{100, 700}, kHitBottomLeft},
        {{113, 684}, kHitBottomLeft}, {{885, 683}, kHitBottomRight},  {{105, 400}, kHitLeft},
        {{106, 400}, kHitClient},     {{894, 400}, kHitRight},        {{500, 691}, kHitBottom},
        {{500, 128}, kHitCaption},    {{500, 129}, kHitClient},       {{500, 99}, kHitClient},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HitTest(c.p, w, WindowState::Normal, kEdges), c.expected) << c.p.x << ',' << c.p.y;
        EXPECT_EQ(HitTest(c.p, w, WindowState::Maximised, kEdges), kHitClient);
        EXPECT_EQ(HitTest(c.p, w, WindowState::FullScreen, kEdges), kHitClient);
    }
}

TEST(GameLayout, CursorsFollowTheHitCode) {
    struct Case {
        int code;
        CursorShape shape;
    } cases[] = {
        {kHitLeft, CursorShape::SizeWE},         {kHitRight, CursorShape::SizeWE},
        {kHitTop, CursorShape::SizeNS},          {kHitBottom, CursorShape::SizeNS},
        {kHitTopLeft, CursorShape::SizeNWSE},    {kHitBottomRight, CursorShape::SizeNWSE},
        {kHitTopRight, CursorShape::SizeNESW},   {kHitBottomLeft, CursorShape::SizeNESW},
        {kHitClient, CursorShape::Arrow},        {kHitCaption, CursorShape::Arrow},
        {3 /* system menu */, CursorShape::Arrow}, {-2, CursorShape::Arrow},
    };
    for (const Case& c : cases) EXPECT_EQ(CursorForHitCode(c.code), c.shape) << c.code;
}

TEST(GameLayout, SmallerRulesOfTheWindow) {
    EXPECT_FALSE(InTopBand(100, 100, 28));
    EXPECT_TRUE(InTopBand(101, 100, 28));
    EXPECT_TRUE(InTopBand(127, 100, 28));
    EXPECT_FALSE(InTopBand(128, 100, 28));
    EXPECT_EQ(UserNameRect(900, {300, 4, 700, 24}), (Rect{800, 4, 900, 24}));
    EXPECT_EQ(ChatWindowPosition({0, 0, 1920, 1040}, 438, 413), (Point{741, 313}));
    EXPECT_EQ(ChatWindowPosition({0, 0, 300, 200}, 438, 413), (Point{-69, -106}));
    EXPECT_EQ(CorrectSizing({10, 10, 300, 200}, 800, 600), (Rect{10, 10, 810, 610}));
    EXPECT_EQ(CorrectSizing({10, 10, 900, 700}, 800, 600), (Rect{10, 10, 900, 700}));
}

// Settings are any 32-bit value a decimal reads as (a longer one stops at the
// ends of the range); what the layout adds to them must stop there too, not
// wrap round to the other side of the window or beyond.
TEST(GameLayout, SumsOfSettingsStopAtTheEndsOfTheIntegerRange) {
    const Rect shifted{100, 20, 1380, 1000};
    const struct {
        const char* what;
        Rect got, expected;
    } rects[] = {
        {"title", TitleRect(INT_MAX, INT_MIN, 400, -20), {INT_MAX, INT_MIN, INT_MAX, INT_MIN}},
        {"title, negative size", TitleRect(INT_MIN, 0, -1, INT_MAX), {INT_MIN, 0, INT_MIN, INT_MAX}},
        {"hover picture", ButtonStatePicture({0, 100, 20, 116}, INT_MAX, 2), {0, INT_MAX, 20, INT_MAX}},
        {"hover picture of a tall rectangle", ButtonStatePicture({0, INT_MIN, 20, INT_MAX}, 0, 2),
         {0, INT_MAX, 20, INT_MAX}},
        {"check box", CheckBoxRect({INT_MIN, INT_MAX}), {INT_MIN, INT_MAX, INT_MIN, INT_MAX}},
        {"user name", UserNameRect(INT_MIN + 50, {0, 4, 10, 24}), {INT_MIN, 4, INT_MIN + 50, 24}},
        {"restored", RestoreRect(kWorkArea, INT_MAX, INT_MAX), {0, 0, INT_MAX, INT_MAX}},
        {"restored, negative size", RestoreRect(kWorkArea, INT_MIN, 600),
         {1073742784, 220, 1073742784 + INT_MIN, 820}},
    };
    for (const auto& r : rects) EXPECT_EQ(r.got, r.expected) << r.what;
    const struct {
        const char* what;
        Point got, expected;
    } points[] = {
        {"from the right", ButtonPosition(INT_MAX, INT_MIN, 3, 1280, true, kEdges), {INT_MAX, INT_MIN}},
        {"from the right, framed", ButtonPosition(INT_MIN, 0, 3, 0, false, kEdges), {INT_MIN, 0}},
        {"from the left, framed", ButtonPosition(INT_MAX, 0, kLeftAnchoredType, 1280, false, kEdges), {INT_MAX, 0}},
        {"created", InitialButtonPosition(INT_MAX, INT_MIN, 3, shifted), {INT_MAX, INT_MIN + 20}},
        {"created, left", InitialButtonPosition(INT_MIN, INT_MAX, kLeftAnchoredType, shifted), {INT_MIN, INT_MAX}},
    };
    for (const auto& p : points) EXPECT_EQ(p.got, p.expected) << p.what;
}

}  // namespace
