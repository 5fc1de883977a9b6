#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <iterator>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/PngWriter.h"
#include "tests/support/ZipWriter.h"
#include "tools/cgpack/PngCodec.h"
#include "tools/cgpack/Preview.h"

namespace {

using cgpack::Raster;
using cgpack::Rgba;
using testing_support::ZipEntry;

// One colour per frame piece and per button state, so that a piece drawn in
// the wrong place, or the wrong state, shows.
const Rgba kPiece[8] = {{200, 0, 0, 255},   {90, 60, 30, 255},   {0, 0, 200, 255},   {200, 200, 0, 255},
                        {200, 0, 200, 255}, {0, 200, 200, 255}, {100, 50, 0, 255},  {50, 100, 150, 255}};
const Rgba kResting{10, 20, 30, 255}, kPressed{40, 50, 60, 255}, kHover{70, 80, 90, 255};
const Rgba kLauncherButton{250, 240, 230, 255};
const Rgba kBand{0x52, 0x07, 0x0B, 255};
const Rgba kRed = cgpack::kProblemColour;

// The frame pieces have the sizes of the client's own layout tests:
// widths 10 11 12 5 6 13 14 15, heights 30 28 31 7 8 16 9 17.
const int kW[8] = {10, 11, 12, 5, 6, 13, 14, 15};
const int kH[8] = {30, 28, 31, 7, 8, 16, 9, 17};


// The colours of style@2x.png: each of style.png's turned round.
Rgba Twice(const Rgba& c) { return Rgba{static_cast<std::uint8_t>(255 - c.r), static_cast<std::uint8_t>(255 - c.g),
                                        static_cast<std::uint8_t>(255 - c.b), c.a}; }

// style.png: piece i at (20 i, 0); the button's three states at (0, 40), 2 apart.
// At `factor` 2, style@2x.png: the same at twice the size, in the Twice colours.
std::string StylePng(int factor = 1) {
    const int width = 200 * factor, height = 100 * factor;
    std::vector<std::uint8_t> rgba(width * height * 4, 0);
    auto fill = [&](int x0, int y0, int w, int h, const Rgba& colour) {
        const Rgba c = factor == 1 ? colour : Twice(colour);
        for (int y = y0 * factor; y < (y0 + h) * factor; ++y) {
            for (int x = x0 * factor; x < (x0 + w) * factor; ++x) {
                std::uint8_t* p = &rgba[(y * width + x) * 4];
                p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
            }
        }
    };
    for (int i = 0; i < 8; ++i) fill(20 * i, 0, kW[i], kH[i], kPiece[i]);
    fill(0, 40, 20, 10, kResting);
    fill(0, 52, 20, 10, kPressed);
    fill(0, 64, 20, 10, kHover);
    return testing_support::EncodePng(width, height, rgba);
}

// A launcher button picture whose left half is black: the page dialog's key.
std::string LauncherButtonPng() {
    std::vector<std::uint8_t> rgba;
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 20; ++x) {
            const Rgba c = x < 10 ? Rgba{0, 0, 0, 255} : kLauncherButton;
            rgba.insert(rgba.end(), {c.r, c.g, c.b, c.a});
        }
    }
    return testing_support::EncodePng(20, 10, rgba);
}

struct Package {
    std::string document;
    std::vector<ZipEntry> pictures;

    Package() {
        document =
            "[global]\n"                                     // 1
            "linkCount=2\n"                                  // 2
            "title=\xB1\xEA\xCC\xE2\n"                       // 3: 标题 in GBK
            "titleColor=65280\n"                             // 4: green
            "titlex=300\ntitley=4\ntitleWidth=400\n"         // 5-7
            "titleHeight=20\n"                               // 8
            "minGameWidth=800\nminGameHeight=600\n"          // 9-10
            "picCount=9\ngameButtonCount=1\n"                // 11-12
            "gameheader=/game/\n";                           // 13
        for (int i = 1; i <= 8; ++i) document += "edgeImage" + std::to_string(i) + "=" + std::to_string(i) + "\n";
        document += "[link1]\nx=30\ny=40\ntype=1\n[link2]\nx=10\ny=60\nwidth=100\nheight=50\ntype=4\n";
        for (int i = 0; i < 8; ++i) {
            document += "[gamePic" + std::to_string(i + 1) + "]\nx=" + std::to_string(20 * i) + "\ny=0\nwidth=" +
                        std::to_string(kW[i]) + "\nheight=" + std::to_string(kH[i]) + "\n";
        }
        document += "[gamePic9]\nx=0\ny=40\nwidth=20\nheight=10\ninterval=2\n";
        document += "[gamebutton1]\nx=-100\ny=5\ntype=3\nimage=9\n";
        pictures = {
            {"config/main1.png", testing_support::SolidPng(200, 150, 0x336699ff)},
            {"config/style.png", StylePng()},
            {"config/logo.png", testing_support::SolidPng(8, 8, 0x00000000)},
        };
        for (const char* state : {"n", "d", "o"}) pictures.push_back({std::string("config/1_") + state + ".png", LauncherButtonPng()});
    }

    void Replace(const std::string& from, const std::string& to) {
        const std::size_t at = document.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        document.replace(at, from.size(), to);
    }

    cgpack::Preview Draw(const cgpack::PreviewOptions& options = cgpack::PreviewOptions()) const {
        std::vector<ZipEntry> entries = pictures;
        entries.push_back({"config/cg.txt", document});
        const std::vector<std::uint8_t> zip = testing_support::BuildZip(entries);
        cgpack::TextPainter text;
        std::string error;
        EXPECT_TRUE(text.Open("", error)) << error;
        return cgpack::MakePreview(zip.data(), zip.size(), options, text);
    }
};

// The picture as the operator gets it: encoded to PNG and read back.
Raster ReadBack(const cgpack::Preview& preview, const std::string& name) {
    for (const cgpack::PreviewPicture& p : preview.pictures) {
        if (p.name != name) continue;
        std::vector<std::uint8_t> png;
        std::string error;
        Raster back;
        EXPECT_TRUE(cgpack::EncodePng(p.picture, png, error)) << error;
        EXPECT_TRUE(cgpack::DecodePng(png.data(), png.size(), back, error)) << error;
        return back;
    }
    ADD_FAILURE() << name << " was not drawn";
    return Raster();
}

std::string Listing(const cgpack::Preview& preview) {
    std::string out;
    for (const cgpack::Finding& f : preview.findings) out += "  " + cgpack::FormatFinding(f) + "\n";
    return out;
}

::testing::AssertionResult PixelIs(const Raster& r, int x, int y, const Rgba& c) {
    if (!r.Contains(x, y)) return ::testing::AssertionFailure() << "(" << x << "," << y << ") is outside the picture";
    const Rgba p = r.At(x, y);
    if (p == c) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << x << "," << y << ") is " << int(p.r) << "," << int(p.g) << ","
                                         << int(p.b) << "," << int(p.a) << ", not " << int(c.r) << "," << int(c.g)
                                         << "," << int(c.b) << "," << int(c.a);
}

bool Greenish(const Rgba& p) { return p.g > 128 && p.r < 100 && p.b < 100; }

TEST(CgpackPreview, TheRestoredFrameHasEachPieceWhereTheLayoutPutsIt) {
    const cgpack::Preview preview = Package().Draw();
    ASSERT_TRUE(preview.ok) << preview.error;
    EXPECT_TRUE(preview.findings.empty()) << Listing(preview);
    const Raster restored = ReadBack(preview, "game-restored.png");
    ASSERT_EQ(restored.Width(), 800);
    ASSERT_EQ(restored.Height(), 600);
    // The targets of the client's own layout test for an 800 x 600 window, each
    // probed at its corners' inner pixels where the page does not cover them.
    const game::Rect page{5, 28, 794, 591};
    const struct {
        int piece;
        game::Rect target;
    } expected[] = {
        {0, {0, 0, 10, 30}},       {2, {788, 0, 800, 31}},    {1, {10, 0, 788, 28}},   {3, {0, 30, 5, 584}},
        {4, {794, 31, 800, 583}},  {5, {0, 584, 13, 600}},    {7, {785, 583, 800, 600}}, {6, {13, 591, 785, 600}},
    };
    for (const auto& e : expected) {
        const game::Rect& t = e.target;
        for (const int x : {t.left, t.right - 1}) {
            for (const int y : {t.top, t.bottom - 1}) {
                // The title band lies over part of the top edge.
                if (e.piece == 1 && x >= 300 && x < 700 && y >= 4) continue;
                if (x >= page.left && x < page.right && y >= page.top && y < page.bottom) continue;
                EXPECT_TRUE(PixelIs(restored, x, y, kPiece[e.piece])) << "piece " << e.piece;
            }
        }
    }
    // The page fills the frame's inside; the button hangs from the right edge piece.
    EXPECT_TRUE(PixelIs(restored, 5, 28, cgpack::kBrowserColour));
    EXPECT_TRUE(PixelIs(restored, 793, 590, cgpack::kBrowserColour));
    EXPECT_TRUE(PixelIs(restored, 800 - 100 - 6, 5, kResting));
    EXPECT_TRUE(PixelIs(restored, 800 - 100 - 6 + 19, 14, kResting));
    EXPECT_TRUE(PixelIs(restored, 800 - 100 - 6 + 20, 14, kPiece[1]));
}

TEST(CgpackPreview, TheMaximisedWindowHasTheTopEdgeAloneAndTheButtonsInTheirStates) {
    const cgpack::Preview preview = Package().Draw();
    ASSERT_TRUE(preview.ok) << preview.error;
    const Raster game = ReadBack(preview, "game.png");
    ASSERT_EQ(game.Width(), 1280);
    ASSERT_EQ(game.Height(), 1024);
    EXPECT_TRUE(PixelIs(game, 0, 0, kPiece[1]));
    EXPECT_TRUE(PixelIs(game, 1279, 27, kPiece[1]));
    EXPECT_TRUE(PixelIs(game, 0, 28, cgpack::kBrowserColour));
    EXPECT_TRUE(PixelIs(game, 1279, 1023, cgpack::kBrowserColour));
    EXPECT_TRUE(PixelIs(game, 1180, 5, kResting));
    EXPECT_TRUE(PixelIs(game, 1199, 14, kResting));
    EXPECT_TRUE(PixelIs(game, 1179, 5, kPiece[1]));
    const Raster hover = ReadBack(preview, "game-hover.png");
    EXPECT_TRUE(PixelIs(hover, 1180, 5, kHover));

    // The title in titleColor inside its band, and nowhere else.
    EXPECT_TRUE(PixelIs(game, 699, 23, kBand));
    int inside = 0, outside = 0;
    for (int y = 0; y < 28; ++y) {
        for (int x = 0; x < 1280; ++x) {
            if (!Greenish(game.At(x, y))) continue;
            (x >= 300 && x < 700 && y >= 4 && y < 24 ? inside : outside) += 1;
        }
    }
    EXPECT_GT(inside, 40);
    EXPECT_EQ(outside, 0);
}

// The package's own band colour, as the game window fills it.
TEST(CgpackPreview, TheTitleBandTakesThePackagesColour) {
    Package package;
    package.Replace("titleColor=65280", "titleColor=65280\ntitleBandColor=9109504");
    const cgpack::Preview preview = package.Draw();
    ASSERT_TRUE(preview.ok) << preview.error;
    EXPECT_TRUE(preview.findings.empty()) << Listing(preview);
    const Raster game = ReadBack(preview, "game.png");
    EXPECT_TRUE(PixelIs(game, 699, 23, Rgba{0, 0, 0x8B, 255}));
    EXPECT_TRUE(PixelIs(game, 300, 4, Rgba{0, 0, 0x8B, 255}));
    EXPECT_TRUE(PixelIs(game, 700, 23, kPiece[1]));
}

TEST(CgpackPreview, TheLauncherShowsItsButtonsKeyedAndItsPageOutlined) {
    const cgpack::Preview preview = Package().Draw();
    ASSERT_TRUE(preview.ok) << preview.error;
    const Raster launcher = ReadBack(preview, "launcher.png");
    ASSERT_EQ(launcher.Width(), 200);
    ASSERT_EQ(launcher.Height(), 150);
    EXPECT_TRUE(PixelIs(launcher, 45, 45, kLauncherButton));
    EXPECT_TRUE(PixelIs(launcher, 49, 49, kLauncherButton));
    EXPECT_TRUE(PixelIs(launcher, 50, 45, Rgba{0x33, 0x66, 0x99, 255}));
    // Black is the page dialog's transparency key: the picture shows through.
    EXPECT_TRUE(PixelIs(launcher, 31, 45, Rgba{0x33, 0x66, 0x99, 255}));
    EXPECT_TRUE(PixelIs(launcher, 10, 60, cgpack::kPageColour));
    EXPECT_TRUE(PixelIs(launcher, 109, 109, cgpack::kPageColour));
}

// The first button as a sound button whose muted pictures are gamePic10.
void MakeSoundButton(Package& p, const std::string& mutedPicture) {
    p.Replace("picCount=9", "picCount=10");
    p.Replace("type=3\nimage=9\n", "type=19\nimage=9\nmuteImage=10\n");
    p.document += "[gamePic10]\n" + mutedPicture;
}

TEST(CgpackPreview, TheSoundButtonsMutedLookIsAPictureOfItsOwn) {
    Package package;
    MakeSoundButton(package, "x=0\ny=0\nwidth=20\nheight=10\n");  // its left half is piece 0
    const cgpack::Preview preview = package.Draw();
    ASSERT_TRUE(preview.ok) << preview.error;
    EXPECT_TRUE(preview.findings.empty()) << Listing(preview);
    EXPECT_TRUE(PixelIs(ReadBack(preview, "game.png"), 1180, 5, kResting)) << "sound on: image";
    const Raster muted = ReadBack(preview, "game-muted.png");
    EXPECT_TRUE(PixelIs(muted, 1180, 5, kPiece[0]));
    EXPECT_TRUE(PixelIs(muted, 1189, 14, kPiece[0]));

    // Without a sound button there is no such picture.
    for (const cgpack::PreviewPicture& p : Package().Draw().pictures) EXPECT_NE(p.name, "game-muted.png");
}

struct ProblemCase {
    const char* name;
    std::function<void(Package&)> spoil;
    const char* picture;
    int x, y;  // a pixel of the red outline
    cgpack::Severity severity;
    int line;
    const char* says;  // in the first finding (check's, for rectangles of style.png)
    std::size_t findings = 1;
};

const ProblemCase kProblems[] = {
    {"title wider than its rectangle", [](Package& p) { p.Replace("titleWidth=400", "titleWidth=20"); }, "game.png",
     300, 4, cgpack::Severity::Warning, 7, "does not fit its rectangle"},
    {"overlapping buttons",
     [](Package& p) {
         p.Replace("gameButtonCount=1", "gameButtonCount=2");
         p.document += "[gamebutton2]\nx=-95\ny=8\ntype=7\nimage=9\n";
     },
     "game.png", 1185, 8, cgpack::Severity::Warning, 0, "[gamebutton2] at (1185,8)-(1205,18) overlaps [gamebutton1] at (1180,5)-(1200,15) in the maximised window",
     2 /* and in the restored one */},
    {"hover picture below style.png",
     [](Package& p) { p.Replace("[gamePic9]\nx=0\ny=40\nwidth=20\nheight=10\ninterval=2", "[gamePic9]\nx=0\ny=70\nwidth=20\nheight=10\ninterval=2"); },
     "game.png", 1180, 5, cgpack::Severity::Error, 0, "the hover picture of [gamebutton1] in [gamePic9] (y=94, interval=2) reaches beyond config/style.png (200 x 100)"},
    {"muted picture below style.png", [](Package& p) { MakeSoundButton(p, "x=0\ny=95\nwidth=20\nheight=10\n"); },
     "game-muted.png", 1180, 5, cgpack::Severity::Error, 0,
     "[gamePic10] (x=0 y=95 width=20 height=10) reaches beyond config/style.png (200 x 100)"},
    {"top edge beyond style.png", [](Package& p) { p.Replace("x=20\ny=0\nwidth=11", "x=195\ny=0\nwidth=11"); },
     "game.png", 640, 0, cgpack::Severity::Error, 0, "[gamePic2] (x=195 y=0 width=11 height=28) reaches beyond config/style.png (200 x 100)"},
    {"launcher button beyond main1.png", [](Package& p) { p.Replace("x=30\ny=40\ntype=1", "x=190\ny=40\ntype=1"); },
     "launcher.png", 190, 40, cgpack::Severity::Warning, 0, "the button of [link1] at (190,40)-(210,50) reaches beyond"},
};

class CgpackPreviewProblem : public ::testing::TestWithParam<ProblemCase> {};

TEST_P(CgpackPreviewProblem, IsDrawnRedAndListed) {
    const ProblemCase& c = GetParam();
    Package package;
    c.spoil(package);
    const cgpack::Preview preview = package.Draw();
    ASSERT_TRUE(preview.ok) << preview.error;
    ASSERT_EQ(preview.findings.size(), c.findings) << Listing(preview);
    const cgpack::Finding& finding = preview.findings.front();
    EXPECT_EQ(finding.severity, c.severity);
    EXPECT_EQ(finding.entry, "config/cg.txt");
    if (c.line != 0) {
        EXPECT_EQ(finding.line, c.line);
    }
    EXPECT_GT(finding.line, 0);
    EXPECT_NE(finding.message.find(c.says), std::string::npos) << finding.message;
    EXPECT_TRUE(PixelIs(ReadBack(preview, c.picture), c.x, c.y, kRed));
}

INSTANTIATE_TEST_SUITE_P(Cases, CgpackPreviewProblem, ::testing::ValuesIn(kProblems),
                         [](const ::testing::TestParamInfo<ProblemCase>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p != '\0'; ++p) {
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             }
                             return name;
                         });

cgpack::PreviewOptions AtScale(int dpi) {
    cgpack::PreviewOptions options;
    options.scale = skin::DisplayScale(dpi);
    options.workAreaWidth = options.scale.Px(1280);
    options.workAreaHeight = options.scale.Px(1024);
    return options;
}

// At 150 % every place of the package is the client's at that scale, and the
// pictures, enlarged, keep their colours.
TEST(CgpackPreview, AtOneAndAHalfEveryPlaceIsScaledByTheClientsRule) {
    const cgpack::Preview preview = Package().Draw(AtScale(144));
    ASSERT_TRUE(preview.ok) << preview.error;
    EXPECT_TRUE(preview.findings.empty()) << Listing(preview);
    const Raster restored = ReadBack(preview, "game-restored.png");
    ASSERT_EQ(restored.Width(), 1200);
    ASSERT_EQ(restored.Height(), 900);
    // The top-left corner, 10 x 30, is 15 x 45; the left edge 5 wide is 8, the top band 28 high is 42.
    EXPECT_TRUE(PixelIs(restored, 0, 0, kPiece[0]));
    EXPECT_TRUE(PixelIs(restored, 7, 44, kPiece[0]));
    EXPECT_TRUE(PixelIs(restored, 14, 41, kPiece[0]));
    EXPECT_TRUE(PixelIs(restored, 7, 100, kPiece[3]));
    EXPECT_TRUE(PixelIs(restored, 8, 42, cgpack::kBrowserColour));
    EXPECT_TRUE(PixelIs(restored, 7, 46, kPiece[3]));
    // The button (x -100, 20 x 10 at y 5) left of the right edge (6 wide): 30 x 15 at (1041, 8).
    EXPECT_TRUE(PixelIs(restored, 1041, 8, kResting));
    EXPECT_TRUE(PixelIs(restored, 1070, 22, kResting));
    EXPECT_TRUE(PixelIs(restored, 1071, 10, kPiece[1]));
    const Raster game = ReadBack(preview, "game.png");
    EXPECT_EQ(game.Width(), 1920);
    EXPECT_TRUE(PixelIs(game, 1920 - 150, 8, kResting));
    EXPECT_TRUE(PixelIs(game, 0, 42, cgpack::kBrowserColour));

    const Raster launcher = ReadBack(preview, "launcher.png");
    ASSERT_EQ(launcher.Width(), 300);
    ASSERT_EQ(launcher.Height(), 225);
    // The launcher button (20 x 10 at (30, 40), its left half the key) is 30 x 15 at (45, 60).
    EXPECT_TRUE(PixelIs(launcher, 74, 74, kLauncherButton));
    EXPECT_TRUE(PixelIs(launcher, 61, 61, kLauncherButton));
    EXPECT_TRUE(PixelIs(launcher, 45, 60, Rgba{0x33, 0x66, 0x99, 0xff})) << "the key shows the picture beneath";
}

// Pictures for twice the size are drawn where the client draws them: above 150 %.
TEST(CgpackPreview, PicturesForTwiceTheSizeAreDrawnAtTwoHundredPercent) {
    Package package;
    package.pictures.push_back({"config/style@2x.png", StylePng(2)});
    for (const int dpi : {144, 192}) {
        SCOPED_TRACE(dpi);
        const cgpack::Preview preview = package.Draw(AtScale(dpi));
        ASSERT_TRUE(preview.ok) << preview.error;
        const Raster restored = ReadBack(preview, "game-restored.png");
        const skin::DisplayScale s(dpi);
        ASSERT_EQ(restored.Width(), s.Px(800));
        const bool twice = dpi > 144;
        EXPECT_TRUE(PixelIs(restored, 1, 1, twice ? Twice(kPiece[0]) : kPiece[0]));
        EXPECT_TRUE(PixelIs(restored, s.Px(800) - s.Px(6) - s.Px(100) + 1, s.Px(5) + 1,
                            twice ? Twice(kResting) : kResting));
    }
    // One that is not exactly twice its picture is not drawn.
    package.pictures.back() = {"config/style@2x.png", testing_support::SolidPng(399, 200, 0xffffffff)};
    const Raster restored = ReadBack(package.Draw(AtScale(192)), "game-restored.png");
    EXPECT_TRUE(PixelIs(restored, 1, 1, kPiece[0]));
}

TEST(CgpackPreview, AnAbsurdRestoredSizeIsListedNotDrawn) {
    // Too wide for any screen, and a square no wider than a picture may be but
    // with four times the pixels (a 1 GiB canvas).
    const struct {
        const char* setting;
        const char* size;
    } cases[] = {{"minGameWidth=100000\nminGameHeight=600", "100000 x 600"},
                 {"minGameWidth=16384\nminGameHeight=16384", "16384 x 16384"}};
    for (const auto& c : cases) {
        Package package;
        package.Replace("minGameWidth=800\nminGameHeight=600", c.setting);
        const cgpack::Preview preview = package.Draw();
        ASSERT_TRUE(preview.ok) << preview.error;
        ASSERT_EQ(preview.findings.size(), 1u) << Listing(preview);
        EXPECT_EQ(preview.findings[0].line, 9);
        EXPECT_NE(preview.findings[0].message.find(c.size), std::string::npos) << preview.findings[0].message;
        for (const cgpack::PreviewPicture& p : preview.pictures) EXPECT_NE(p.name, "game-restored.png");
    }
}

// Settings at the ends of what a decimal reads as: every picture is still
// drawn, at once, and what lands nowhere near the window is listed.
TEST(CgpackPreview, SettingsAtTheEndsOfTheIntegerRangeAreDrawnClippedAndListed) {
    Package package;
    package.Replace("gameButtonCount=1", "gameButtonCount=2\nlogx=2147483647");
    package.Replace("[gamebutton1]\nx=-100\ny=5", "[gamebutton1]\nx=-100\ny=-99999999999");
    package.document += "[gamebutton2]\nx=2147483647\ny=5\ntype=13\nimage=9\n";
    // A page two thousand million pixels a side, outlined along the picture's edges.
    package.Replace("x=10\ny=60\nwidth=100\nheight=50", "x=10\ny=60\nwidth=2000000000\nheight=2000000000");
    const cgpack::Preview preview = package.Draw();
    ASSERT_TRUE(preview.ok) << preview.error;
    ASSERT_EQ(preview.pictures.size(), 4u);
    const char* const expected[] = {
        "the page of [link2] at (10,60)-(2000000010,2000000060) reaches beyond config/main1.png (200 x 150)",
        "the logo at (2147483647,0)-(2147483655,8) lies outside the maximised window (1280 x 1024)",
        "the logo at (2147483647,0)-(2147483655,8) lies outside the restored window (800 x 600)",
        "[gamebutton1] at (1180,-2147483648)-(1200,-2147483638) lies outside the maximised window (1280 x 1024)",
        "[gamebutton1] at (694,-2147483648)-(714,-2147483638) lies outside the restored window (800 x 600)",
        // check's finding, listed by preview too.
        "'y' in [gamebutton1] is -99999999999, beyond a 32-bit number; it reads as -2147483648",
    };
    EXPECT_EQ(preview.findings.size(), std::size(expected)) << Listing(preview);
    for (const char* says : expected) {
        const bool listed = std::any_of(preview.findings.begin(), preview.findings.end(), [&](const cgpack::Finding& f) {
            return f.severity == cgpack::Severity::Warning && f.message.find(says) != std::string::npos;
        });
        EXPECT_TRUE(listed) << says << "\n" << Listing(preview);
    }
    const Raster launcher = ReadBack(preview, "launcher.png");
    EXPECT_TRUE(PixelIs(launcher, 10, 60, kRed));
    EXPECT_TRUE(PixelIs(launcher, 199, 60, kRed));
    EXPECT_TRUE(PixelIs(launcher, 10, 149, kRed));
    EXPECT_TRUE(PixelIs(launcher, 199, 149, Rgba{0x33, 0x66, 0x99, 255}));
}

// Clipping walks only the picture's own pixels but draws there exactly what
// an unclipped picture shows: dashes keep their phase from the frame's
// corner, a picture with alpha its offset.
TEST(CgpackPreview, ClippedDrawingEqualsTheSameCutFromALargerPicture) {
    const Rgba background{10, 10, 10, 255};
    Raster logo(16, 16, Rgba{0, 0, 0, 0});
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) logo.Set(x, y, Rgba{250, static_cast<std::uint8_t>(16 * y), 40, static_cast<std::uint8_t>(x * 17)});
    }
    // The small picture is the large one's 40 x 30 pixels at (40, 15).
    const long long dx = 40, dy = 15;
    Raster large(300, 300, background), small(40, 30, background);
    auto draw = [&](Raster& r, long long ox, long long oy) {
        r.Outline({30 - ox, 20 - oy, 200 - ox, 200 - oy}, cgpack::kPageColour, 2, true);
        r.Outline({45 - ox, 26 - oy, 52 - ox, 33 - oy}, kRed, 1, true);
        r.Over(logo, 35 - ox, 12 - oy);
    };
    draw(large, 0, 0);
    draw(small, dx, dy);
    int drawn = 0;
    for (int y = 0; y < small.Height(); ++y) {
        for (int x = 0; x < small.Width(); ++x) {
            ASSERT_TRUE(PixelIs(small, x, y, large.At(x + dx, y + dy)));
            drawn += small.At(x, y) != background;
        }
    }
    EXPECT_GT(drawn, 100);

    // Far beyond the picture on every side: nothing, and at once.
    const Raster before = small;
    const long long far = 4'000'000'000LL;
    small.Outline({-far, -far, far, far}, kRed, 2, true);
    small.Hatch({-far, far, far, 2 * far}, kRed);
    small.Fill({far, -far, 2 * far, far}, kRed);
    small.Over(logo, INT_MAX, INT_MIN);
    small.Copy(logo, {0, 0, 16, 16}, {-far, -far, -far + 2, far});
    EXPECT_EQ(small.Pixels(), before.Pixels());
}

TEST(CgpackPreview, APackageTheClientDoesNotStartWithIsRefused) {
    Package package;
    package.Replace("linkCount=2", "linkCount=0");
    const cgpack::Preview preview = package.Draw();
    EXPECT_FALSE(preview.ok);
    EXPECT_NE(preview.error.find("linkCount"), std::string::npos) << preview.error;
}

}  // namespace
