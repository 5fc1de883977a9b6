#include "tools/cgpack/TextPainter.h"

#include "tools/cgpack/TextEngine.h"

namespace cgpack {

TextPainter::TextPainter() = default;
TextPainter::~TextPainter() = default;

bool TextPainter::Open(const std::string& font, std::string& error) {
    m_engine = OpenTextEngine(font, kTextPixels, error);
    return m_engine != nullptr;
}

std::string TextPainter::FontName() const { return m_engine->FontName(); }

void TextPainter::SetPixelHeight(int pixels) {
    if (m_engine != nullptr && pixels > 0) m_engine->SetPixelHeight(pixels);
}

int TextPainter::Measure(const std::string& utf8, bool bold) { return m_engine->Measure(utf8, bold); }

int TextPainter::LineHeight() const noexcept { return m_engine->LineHeight(); }

void TextPainter::Draw(Raster& target, const std::string& utf8, const Area& box, Align align, bool vcentre,
                       Rgba colour, bool bold) {
    const long long width = Measure(utf8, bold);
    long long pen = box.left;
    if (align == Align::Right) pen = box.right - width;
    if (align == Align::Centre) pen = box.left + (box.Width() - width) / 2;
    const long long top = vcentre ? box.top + (box.Height() - LineHeight()) / 2 : box.top;
    m_engine->Render(utf8, bold, [&](int dx, int dy, int coverage) {
        const long long x = pen + dx, y = top + dy;
        if (x < box.left || x >= box.right || y < box.top || y >= box.bottom) return;
        target.Blend(x, y, colour, coverage);
    });
}

}  // namespace cgpack
