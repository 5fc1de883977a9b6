#pragma once
// Pictures of what the client would show for a package, drawn with the
// client's own window-free layout code, and the skin problems they make
// visible: pictures or rectangles outside style.png or main1.png, buttons
// that overlap, a title that does not fit its rectangle.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "skin/DisplayScale.h"
#include "tools/cgpack/PackageCheck.h"
#include "tools/cgpack/Raster.h"
#include "tools/cgpack/TextPainter.h"

namespace cgpack {

struct PreviewOptions {
    // The maximised game window covers the work area, in the display's pixels.
    int workAreaWidth = 1280;
    int workAreaHeight = 1024;
    // The display's scale: every size of the package and every picture drawn
    // as the client draws them there, from the pictures for twice the size
    // where the client would.
    skin::DisplayScale scale;
    // Stand-ins for the platform service's answers (UTF-8).
    std::string userName = "玩家一号";
    std::string serverName = "双线1区";
};

struct PreviewPicture {
    std::string name;  // file name: launcher.png, game.png, game-restored.png, game-hover.png
    Raster picture;
};

struct Preview {
    bool ok = false;
    std::string error;  // why nothing could be drawn
    std::vector<PreviewPicture> pictures;
    std::vector<Finding> findings;  // in check's terms, each drawn red in a picture
};

// Problems are outlined in this colour; hidden buttons dashed in the other.
constexpr Rgba kProblemColour{0xff, 0x00, 0x00, 0xff};
constexpr Rgba kHiddenColour{0xff, 0xd7, 0x00, 0xff};
constexpr Rgba kPageColour{0x1e, 0x90, 0xff, 0xff};
// The game page's area, where the browser would show the page.
constexpr Rgba kBrowserColour{0xdc, 0xe3, 0xea, 0xff};

Preview MakePreview(const std::uint8_t* data, std::size_t size, const PreviewOptions& options, TextPainter& text);

}  // namespace cgpack
