#include "tools/cgpack/TextPainter.h"

#include <algorithm>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

namespace cgpack {
namespace {

// Code points of a UTF-8 text; a broken sequence becomes U+FFFD.
std::vector<char32_t> CodePoints(const std::string& text) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const int length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (length == 0 || i + static_cast<std::size_t>(length) > text.size()) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        char32_t cp = length == 1 ? c : c & (0x7F >> length);
        for (int k = 1; k < length; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        out.push_back(cp);
        i += static_cast<std::size_t>(length);
    }
    return out;
}

}  // namespace

struct TextPainter::Library {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ~Library() {
        if (face != nullptr) FT_Done_Face(face);
        if (library != nullptr) FT_Done_FreeType(library);
    }
    // The glyph of `cp` rendered into the face's slot; null when the font has none.
    FT_GlyphSlot Render(char32_t cp, bool bold) {
        if (FT_Load_Char(face, cp, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0) return nullptr;
        if (bold) FT_GlyphSlot_Embolden(face->glyph);
        if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) return nullptr;
        return face->glyph;
    }
};

TextPainter::TextPainter() : m_library(std::make_unique<Library>()) {}
TextPainter::~TextPainter() = default;

bool TextPainter::Open(const std::string& fontPath, std::string& error) {
    if (FT_Init_FreeType(&m_library->library) != 0) {
        error = "FreeType cannot start";
        return false;
    }
    if (FT_New_Face(m_library->library, fontPath.c_str(), 0, &m_library->face) != 0) {
        error = fontPath + ": not a font FreeType can read (install fonts-wqy-microhei, or pass --font FILE)";
        return false;
    }
    FT_Set_Pixel_Sizes(m_library->face, 0, kTextPixels);
    return true;
}

void TextPainter::SetPixelHeight(int pixels) {
    if (m_library->face != nullptr && pixels > 0) FT_Set_Pixel_Sizes(m_library->face, 0, static_cast<FT_UInt>(pixels));
}

int TextPainter::LineHeight() const noexcept {
    return static_cast<int>(m_library->face->size->metrics.height >> 6);
}

int TextPainter::Measure(const std::string& utf8, bool bold) {
    int width = 0;
    for (char32_t cp : CodePoints(utf8)) {
        if (const FT_GlyphSlot glyph = m_library->Render(cp, bold)) width += static_cast<int>(glyph->advance.x >> 6);
    }
    return width;
}

void TextPainter::Draw(Raster& target, const std::string& utf8, const game::Rect& box, Align align, bool vcentre,
                       Rgba colour, bool bold) {
    const int width = Measure(utf8, bold);
    int pen = box.left;
    if (align == Align::Right) pen = box.right - width;
    if (align == Align::Centre) pen = box.left + (box.Width() - width) / 2;
    const int ascender = static_cast<int>(m_library->face->size->metrics.ascender >> 6);
    const int top = vcentre ? box.top + (box.Height() - LineHeight()) / 2 : box.top;
    const int baseline = top + ascender;
    for (char32_t cp : CodePoints(utf8)) {
        const FT_GlyphSlot glyph = m_library->Render(cp, bold);
        if (glyph == nullptr) continue;
        const FT_Bitmap& bitmap = glyph->bitmap;
        for (unsigned row = 0; row < bitmap.rows; ++row) {
            const int y = baseline - glyph->bitmap_top + static_cast<int>(row);
            if (y < box.top || y >= box.bottom) continue;
            for (unsigned column = 0; column < bitmap.width; ++column) {
                const int x = pen + glyph->bitmap_left + static_cast<int>(column);
                if (x < box.left || x >= box.right) continue;
                target.Blend(x, y, colour, bitmap.buffer[row * static_cast<unsigned>(bitmap.pitch) + column]);
            }
        }
        pen += static_cast<int>(glyph->advance.x >> 6);
    }
}

}  // namespace cgpack
