#pragma once
// What TextPainter needs of a platform's text: measuring a line and the
// coverage of its pixels. TextEngine.cpp is FreeType (Linux), TextEngine_win.cpp
// GDI (Windows); everything else about text in the preview is shared.
#include <functional>
#include <memory>
#include <string>

namespace cgpack {

class TextEngine {
public:
    virtual ~TextEngine() = default;
    virtual std::string FontName() const = 0;
    // Advance width of a UTF-8 line, in pixels.
    virtual int Measure(const std::string& utf8, bool bold) = 0;
    virtual int LineHeight() const noexcept = 0;
    // The em height from now on, in pixels (above 0).
    virtual void SetPixelHeight(int pixels) = 0;
    // Every pixel the line covers, as (x, y, coverage 1 to 255) from the line's
    // start at the top of its cell. Pixels may lie left of 0 or past the
    // measured width where glyphs overhang.
    using Coverage = std::function<void(int x, int y, int coverage)>;
    virtual void Render(const std::string& utf8, bool bold, const Coverage& pixel) = 0;
};

// `font` as TextPainter::Open takes it, `pixels` the em height. Null, with the
// reason, when no font can be used.
std::unique_ptr<TextEngine> OpenTextEngine(const std::string& font, int pixels, std::string& error);

}  // namespace cgpack
