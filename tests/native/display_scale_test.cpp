#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "game/GameLayout.h"
#include "game/ScaledLayout.h"
#include "skin/DisplayScale.h"
#include "skin/PictureScale.h"

namespace {

using skin::DisplayScale;

const int kDpis[] = {96, 120, 144, 168, 192, 240};

TEST(DisplayScale, PlacesRoundToTheNearestPixelHalvesUpOnBothSidesOfTheEdge) {
    struct Case {
        int dpi, units, px;
    } cases[] = {
        {96, 7, 7},      {96, -30, -30},  {120, 1, 1},     {120, 2, 3},    {120, -2, -2},  {120, 10, 13},
        {144, 1, 2},     {144, 3, 5},     {144, -1, -1},   {144, -3, -4},  {144, 1000, 1500}, {192, -30, -60},
        {168, 4, 7},     {0, 5, 5},       {-12, 5, 5},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DisplayScale(c.dpi).Px(c.units), c.px) << c.dpi << " dpi, " << c.units;
    }
    EXPECT_EQ(DisplayScale(0).Dpi(), 96);
    // Offsets never overflow, whatever a package says.
    EXPECT_EQ(DisplayScale(192).Px(2000000000), 2147483647);
    EXPECT_EQ(DisplayScale(192).Px(-2000000000), -2147483647 - 1);
    // Nor do sizes whose far edge lies past the end of the range.
    EXPECT_EQ(DisplayScale(96).Length(2147483647, 20), 20);
    EXPECT_EQ(DisplayScale(144).Length(2147483647, 20), 30);
    EXPECT_EQ(DisplayScale(144).Length(-2147483647 - 1, -20), -30);
}

TEST(DisplayScale, PixelsGoBackToUnitsZoomAndFontsFollow) {
    EXPECT_EQ(DisplayScale(144).Units(150), 100);
    EXPECT_EQ(DisplayScale(144).Units(-15), -10);
    EXPECT_EQ(DisplayScale(120).Units(251), 201);
    EXPECT_EQ(DisplayScale(96).Units(251), 251);
    for (int dpi : kDpis) {
        const DisplayScale s(dpi);
        for (int u = -50; u <= 50; ++u) EXPECT_EQ(s.Units(s.Px(u)), u) << dpi << " dpi, " << u;
    }
    EXPECT_EQ(DisplayScale(96).Percent(), 100);
    EXPECT_EQ(DisplayScale(120).Percent(), 125);
    EXPECT_EQ(DisplayScale(144).Percent(), 150);
    EXPECT_EQ(DisplayScale(168).Percent(), 175);
    EXPECT_EQ(DisplayScale(192).Percent(), 200);
    // A font the system made for its own DPI is already right for a window at that DPI.
    EXPECT_EQ(DisplayScale(144).FontHeight(-18, 144), -18);
    EXPECT_EQ(DisplayScale(144).FontHeight(-12, 96), -18);
    EXPECT_EQ(DisplayScale(96).FontHeight(-18, 144), -12);
    EXPECT_EQ(DisplayScale(120).FontHeight(-11, 96), -14);
    EXPECT_EQ(DisplayScale(120).FontHeight(11, 96), 14);
}

TEST(DisplayScale, DoublePicturesServeAbove150PercentWhenExactlyTwiceTheirPicture) {
    EXPECT_FALSE(DisplayScale(96).PrefersDoublePictures());
    EXPECT_FALSE(DisplayScale(144).PrefersDoublePictures());
    EXPECT_TRUE(DisplayScale(145).PrefersDoublePictures());
    EXPECT_TRUE(DisplayScale(192).PrefersDoublePictures());
    EXPECT_EQ(skin::DoublePictureName("config/style.png"), "config/style@2x.png");
    EXPECT_EQ(skin::DoublePictureName("config/12_n.png"), "config/12_n@2x.png");
    EXPECT_EQ(skin::DoublePictureName("config.d/logo"), "config.d/logo@2x");
    EXPECT_TRUE(skin::IsDoubleOf(128, 64, 64, 32));
    EXPECT_FALSE(skin::IsDoubleOf(128, 63, 64, 32));
    EXPECT_FALSE(skin::IsDoubleOf(127, 64, 64, 32));
    EXPECT_FALSE(skin::IsDoubleOf(0, 0, 0, 0));
}

// Buttons side by side (and against the right frame piece) at 100 % stay side
// by side at every scale: no gap, no overlap.
TEST(ScaledLayout, NeighboursMeetAtEveryScale) {
    for (int dpi : kDpis) {
        SCOPED_TRACE(dpi);
        const DisplayScale s(dpi);
        for (int x = -120; x < 0; x += 7) {
            for (int w = 1; w < 40; w += 3) {
                const game::ScaledBox a = game::ScaledButton(s, x, 4, w, 12);
                const game::ScaledBox b = game::ScaledButton(s, x + w, 4, 20, 12);
                ASSERT_EQ(a.x + a.width, b.x) << x << "+" << w;
            }
        }
        // A button ending where the right frame piece begins ends there at any scale.
        game::EdgeSizes units{};
        units.w[4] = 6;
        const game::EdgeSizes edges = game::ScaledEdges(s, units);
        const game::ScaledBox last = game::ScaledButton(s, -25, 4, 25, 12);
        const game::Point at = game::ButtonPosition(last.x, last.y, 5, 1500, false, edges);
        EXPECT_EQ(at.x + last.width, 1500 - edges.w[4]);
    }
}

// The frame's pieces tile the window at every scale, and the page area is
// exactly what they leave.
TEST(ScaledLayout, FramePiecesTileTheWindowAtEveryScale) {
    game::EdgeSizes units{{8, 4, 8, 5, 6, 8, 4, 8}, {30, 28, 30, 4, 4, 10, 9, 10}};
    for (int dpi : kDpis) {
        SCOPED_TRACE(dpi);
        const DisplayScale s(dpi);
        const game::EdgeSizes e = game::ScaledEdges(s, units);
        const int cw = s.Px(800), ch = s.Px(600);
        std::vector<int> cover(static_cast<std::size_t>(cw) * ch, 0);
        for (const game::FramePiece& p : game::FramePieces(cw, ch, game::WindowState::Normal, e)) {
            for (int y = p.target.top; y < p.target.bottom; ++y)
                for (int x = p.target.left; x < p.target.right; ++x) ++cover[static_cast<std::size_t>(y) * cw + x];
        }
        const game::Rect browser = game::BrowserRect(cw, ch, false, e);
        for (int y = browser.top; y < browser.bottom; ++y)
            for (int x = browser.left; x < browser.right; ++x) ++cover[static_cast<std::size_t>(y) * cw + x];
        // With these pieces the corners are taller than the edges beside
        // them: every pixel is covered at least once, and the top band only
        // once outside the corners.
        int uncovered = 0;
        for (int c : cover) uncovered += c == 0;
        EXPECT_EQ(uncovered, 0);
        EXPECT_EQ(cover[static_cast<std::size_t>(e.h[1] - 1) * cw + cw / 2], 1);
    }
}

TEST(ScaledLayout, WindowsTitleLogoAndUserNameAreTheirScaledPlaces) {
    const game::Rect wa{0, 0, 1280, 1024};
    struct Case {
        int dpi;
        game::Rect restored;
    } cases[] = {
        {96, {240, 212, 1040, 812}},
        {144, {40, 62, 1240, 962}},
        {192, {0, 0, 1600, 1200}},
    };
    for (const Case& c : cases) {
        const DisplayScale s(c.dpi);
        EXPECT_EQ(game::RestoreRect(wa, s.Px(800), s.Px(600)), c.restored) << c.dpi;
    }
    const DisplayScale s(144);
    EXPECT_EQ(game::ScaledRect(s, game::TitleRect(70, 4, 200, 20)), (game::Rect{105, 6, 405, 36}));
    EXPECT_EQ(game::ScaledUserNameRect(s, 1050, {105, 6, 405, 36}), (game::Rect{900, 6, 1050, 36}));
    EXPECT_EQ(game::ScaledCheckBoxRect(s, {300, 6}), (game::Rect{270, 11, 291, 32}));
    EXPECT_EQ(game::ScaledCreatedCheckBox(s, {300, 6}, 18), (game::Rect{270, 6, 293, 24}));
    // At 100 % every value is the window's own.
    const DisplayScale one;
    EXPECT_EQ(game::ScaledCheckBoxRect(one, {300, 6}), game::CheckBoxRect({300, 6}));
    EXPECT_EQ(game::ScaledUserNameRect(one, 900, {70, 4, 270, 24}), game::UserNameRect(900, {70, 4, 270, 24}));
}

TEST(ScaledLayout, ChatWindowAt100PercentIsTheConfiguredOneAndScalesAsAWhole) {
    const game::ChatGeometry one = game::ScaledChatGeometry(DisplayScale(), 434, 383, 4, -30, 4, 24, 20);
    EXPECT_EQ(one.width, 438);
    EXPECT_EQ(one.height, 413);
    EXPECT_EQ(one.browser, (game::Rect{2, 28, 436, 411}));
    EXPECT_EQ(one.closeButton, (game::Rect{402, 6, 426, 26}));
    EXPECT_EQ(one.title, (game::Point{10, 10}));
    EXPECT_EQ(one.penWidth, 4);
    const game::ChatGeometry big = game::ScaledChatGeometry(DisplayScale(144), 434, 383, 4, -30, 4, 24, 20);
    EXPECT_EQ(big.width, 657);
    EXPECT_EQ(big.height, 620);
    EXPECT_EQ(big.browser, (game::Rect{3, 42, 654, 617}));
    EXPECT_EQ(big.closeButton, (game::Rect{603, 9, 639, 39}));
    EXPECT_EQ(big.penWidth, 6);
}

// ------------------------------------------------------------------ pictures

skin::Picture Solid(int w, int h, std::uint32_t argb) {
    return {w, h, std::vector<std::uint32_t>(static_cast<std::size_t>(w) * h, argb)};
}

TEST(PictureScale, TheSameSizeIsTheSamePictureAndSolidStaysSolid) {
    skin::Picture p = Solid(5, 3, 0xff204080);
    p.pixels[4] = 0x80ffffff;
    EXPECT_EQ(skin::ScalePicture(p, 5, 3, skin::PictureUse::Translucent).pixels, p.pixels);
    for (skin::PictureUse use :
         {skin::PictureUse::Opaque, skin::PictureUse::Translucent, skin::PictureUse::ColourKeyed}) {
        for (const auto& size : {std::pair{7, 5}, std::pair{15, 9}, std::pair{2, 1}}) {
            const skin::Picture out = skin::ScalePicture(Solid(5, 3, 0xff204080), size.first, size.second, use);
            ASSERT_EQ(out.width, size.first);
            ASSERT_EQ(out.height, size.second);
            for (std::uint32_t px : out.pixels) ASSERT_EQ(px, 0xff204080u);
        }
    }
    EXPECT_TRUE(skin::ScalePicture(p, 0, 3, skin::PictureUse::Opaque).Empty());
    EXPECT_TRUE(skin::ScalePicture(skin::Picture{}, 4, 4, skin::PictureUse::Opaque).Empty());
}

// Sizes whose product wraps in 32 bits (65536 x 65536 is 0 there) or that no
// process should allocate are refused before any memory is taken.
TEST(PictureScale, AHugeSizeIsRefusedBeforeAnythingIsAllocated) {
    const struct {
        std::int64_t width, height;
        bool fits;
    } cases[] = {
        {8192, 8192, true},       {1, skin::kMaxPicturePixels, true}, {skin::kMaxPicturePixels, 1, true},
        {8193, 8192, false},      {65536, 65536, false},              {65537, 65535, false},
        {INT_MAX, 2, false},      {2, INT_MAX, false},                {INT_MAX, INT_MAX, false},
        {0, 5, false},            {5, -1, false},                     {-65536, -65536, false},
    };
    const skin::Picture p = Solid(2, 2, 0xff204080);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        EXPECT_EQ(skin::PictureSizeFits(c.width, c.height), c.fits);
        if (c.fits || c.width > INT_MAX || c.height > INT_MAX) continue;
        const int w = static_cast<int>(c.width), h = static_cast<int>(c.height);
        for (skin::PictureUse use : {skin::PictureUse::Opaque, skin::PictureUse::Translucent}) {
            EXPECT_TRUE(skin::ScalePicture(p, w, h, use).Empty());
        }
        EXPECT_TRUE(skin::CutPicture(p, {0, 0, w, h}).Empty());
    }
}

// A white picture fading out over transparent black: filtered straight, its
// edge would darken; with premultiplied alpha every pixel stays white.
TEST(PictureScale, ASoftEdgeKeepsItsColourWithoutADarkFringe) {
    skin::Picture soft = Solid(8, 4, 0x00000000);
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 4; ++y) soft.pixels[static_cast<std::size_t>(y) * 8 + x] = static_cast<std::uint32_t>(255 - 60 * x) << 24 | 0xffffff;
    for (int width : {12, 10, 5}) {
        const skin::Picture out = skin::ScalePicture(soft, width, 6, skin::PictureUse::Translucent);
        bool sawFade = false;
        for (std::uint32_t px : out.pixels) {
            const std::uint32_t alpha = px >> 24;
            if (alpha == 0) continue;
            sawFade |= alpha < 255;
            EXPECT_EQ(px & 0xffffff, 0xffffffu) << std::hex << px;
        }
        EXPECT_TRUE(sawFade);
    }
    // Drawn as an opaque copy, the same picture keeps its stored colours.
    const skin::Picture opaque = skin::ScalePicture(soft, 12, 6, skin::PictureUse::Opaque);
    EXPECT_NE(opaque.At(6, 2) & 0xffffff, 0xffffffu);
}

// Red on a black key: every scaled pixel is either exactly the key or red,
// never a dark red that would show as a halo on the launcher.
TEST(PictureScale, AColourKeyStaysExactWithoutAHalo) {
    skin::Picture keyed = Solid(6, 6, 0xff000000);
    for (int y = 1; y < 5; ++y)
        for (int x = 1; x < 5; ++x) keyed.pixels[static_cast<std::size_t>(y) * 6 + x] = 0xffe02010;
    for (int size : {9, 8, 4}) {
        const skin::Picture out = skin::ScalePicture(keyed, size, size, skin::PictureUse::ColourKeyed, 0);
        int key = 0, red = 0;
        for (std::uint32_t px : out.pixels) {
            if ((px & 0xffffff) == 0) {
                ++key;
            } else {
                ++red;
                EXPECT_EQ(px, 0xffe02010u) << std::hex << px;
            }
        }
        EXPECT_GT(key, 0);
        EXPECT_GT(red, 0);
    }
}

TEST(PictureScale, ShrinkingKeepsEachRegionsColour) {
    // A double picture of four regions, each 8 x 8, at half its size: the
    // corners are exactly the regions' colours.
    skin::Picture blocks = Solid(16, 16, 0);
    const std::uint32_t colours[4] = {0xff102030, 0xff405060, 0xff708090, 0xffa0b0c0};
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) blocks.pixels[static_cast<std::size_t>(y) * 16 + x] = colours[(y / 8) * 2 + x / 8];
    const skin::Picture half = skin::ScalePicture(blocks, 8, 8, skin::PictureUse::Opaque);
    EXPECT_EQ(half.At(0, 0), colours[0]);
    EXPECT_EQ(half.At(7, 0), colours[1]);
    EXPECT_EQ(half.At(0, 7), colours[2]);
    EXPECT_EQ(half.At(7, 7), colours[3]);
}

TEST(PictureScale, CuttingTakesTheRectangleAndPremultiplyingScalesColours) {
    skin::Picture p = Solid(4, 4, 0xff000000);
    p.pixels[5] = 0xff112233;
    const skin::Picture cut = skin::CutPicture(p, {1, 1, 3, 5});
    ASSERT_EQ(cut.width, 2);
    ASSERT_EQ(cut.height, 4);
    EXPECT_EQ(cut.At(0, 0), 0xff112233u);
    EXPECT_EQ(cut.At(1, 3), 0u);  // outside the picture
    skin::Picture half = Solid(1, 1, 0x80ff8040);
    skin::Premultiply(half);
    EXPECT_EQ(half.At(0, 0), 0x80804020u);
}

}  // namespace
