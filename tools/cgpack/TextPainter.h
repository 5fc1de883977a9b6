#pragma once
// Text in the preview pictures, so that Chinese titles show. The glyphs come
// from the platform's own text engine (TextEngine.h): FreeType with a CJK
// font file on Linux, GDI with a Chinese font Windows ships on Windows. The
// client draws with the system's GUI font; these have other widths, so what
// fits is an estimate within a few pixels.
#include <memory>
#include <string>

#include "tools/cgpack/Raster.h"

namespace cgpack {

class TextEngine;

// The client's 9-point fonts at 96 dots per inch.
constexpr int kTextPixels = 12;

enum class Align { Left, Centre, Right };

class TextPainter {
public:
    TextPainter();
    ~TextPainter();
    TextPainter(const TextPainter&) = delete;
    TextPainter& operator=(const TextPainter&) = delete;

    // `font`: on Linux a font file, on Windows a font's name; empty: the
    // platform's default (TextEngine.h).
    bool Open(const std::string& font, std::string& error);
    // The font the text is drawn in, as the platform names it.
    std::string FontName() const;
    // Text of this many pixels from now on (kTextPixels after Open).
    void SetPixelHeight(int pixels);

    // Width in pixels of a UTF-8 text on one line.
    int Measure(const std::string& utf8, bool bold);
    int LineHeight() const noexcept;

    // One line into `box`, clipped to it. Not centred vertically: the line
    // starts at the top, as the window system draws a text of several
    // possible lines.
    void Draw(Raster& target, const std::string& utf8, const Area& box, Align align, bool vcentre, Rgba colour,
              bool bold);

private:
    std::unique_ptr<TextEngine> m_engine;
};

}  // namespace cgpack
