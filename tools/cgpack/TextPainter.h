#pragma once
// Text in the preview pictures, through Debian's FreeType and a CJK font
// (WenQuanYi Micro Hei from fonts-wqy-microhei by default), so that Chinese
// titles show. The client draws with the system's GUI font; this one has
// different widths, so what fits is an estimate within a few pixels.
#include <memory>
#include <string>

#include "tools/cgpack/Raster.h"

namespace cgpack {

constexpr char kDefaultFont[] = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
// The client's 9-point fonts at 96 dots per inch.
constexpr int kTextPixels = 12;

enum class Align { Left, Centre, Right };

class TextPainter {
public:
    TextPainter();
    ~TextPainter();
    TextPainter(const TextPainter&) = delete;
    TextPainter& operator=(const TextPainter&) = delete;

    bool Open(const std::string& fontPath, std::string& error);
    // Text of this many pixels from now on (kTextPixels after Open).
    void SetPixelHeight(int pixels);

    // Width in pixels of a UTF-8 text on one line.
    int Measure(const std::string& utf8, bool bold);
    int LineHeight() const noexcept;

    // One line into `box`, clipped to it. Not centred vertically: the line
    // starts at the top, as the window system draws a text of several
    // possible lines.
    void Draw(Raster& target, const std::string& utf8, const game::Rect& box, Align align, bool vcentre,
              Rgba colour, bool bold);

private:
    struct Library;
    std::unique_ptr<Library> m_library;
};

}  // namespace cgpack
