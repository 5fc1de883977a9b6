// Text through Debian's FreeType, in WenQuanYi Micro Hei (fonts-wqy-microhei)
// unless another font file is named.
#include "tools/cgpack/TextEngine.h"

#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

namespace cgpack {
namespace {

constexpr char kDefaultFont[] = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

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

class FreeTypeEngine final : public TextEngine {
public:
    ~FreeTypeEngine() override {
        if (m_face != nullptr) FT_Done_Face(m_face);
        if (m_library != nullptr) FT_Done_FreeType(m_library);
    }

    bool Open(const std::string& path, int pixels, std::string& error) {
        m_path = path;
        if (FT_Init_FreeType(&m_library) != 0) {
            error = "FreeType cannot start";
            return false;
        }
        if (FT_New_Face(m_library, path.c_str(), 0, &m_face) != 0) {
            error = path + ": not a font FreeType can read (install fonts-wqy-microhei, or pass --font FILE)";
            return false;
        }
        FT_Set_Pixel_Sizes(m_face, 0, static_cast<FT_UInt>(pixels));
        return true;
    }

    std::string FontName() const override { return m_path; }

    int LineHeight() const noexcept override { return static_cast<int>(m_face->size->metrics.height >> 6); }

    void SetPixelHeight(int pixels) override { FT_Set_Pixel_Sizes(m_face, 0, static_cast<FT_UInt>(pixels)); }

    int Measure(const std::string& utf8, bool bold) override {
        int width = 0;
        for (char32_t cp : CodePoints(utf8)) {
            if (const FT_GlyphSlot glyph = RenderGlyph(cp, bold)) width += static_cast<int>(glyph->advance.x >> 6);
        }
        return width;
    }

    void Render(const std::string& utf8, bool bold, const Coverage& pixel) override {
        const int ascender = static_cast<int>(m_face->size->metrics.ascender >> 6);
        int pen = 0;
        for (char32_t cp : CodePoints(utf8)) {
            const FT_GlyphSlot glyph = RenderGlyph(cp, bold);
            if (glyph == nullptr) continue;
            const FT_Bitmap& bitmap = glyph->bitmap;
            for (unsigned row = 0; row < bitmap.rows; ++row) {
                const int y = ascender - glyph->bitmap_top + static_cast<int>(row);
                for (unsigned column = 0; column < bitmap.width; ++column) {
                    const int coverage = bitmap.buffer[row * static_cast<unsigned>(bitmap.pitch) + column];
                    if (coverage != 0) pixel(pen + glyph->bitmap_left + static_cast<int>(column), y, coverage);
                }
            }
            pen += static_cast<int>(glyph->advance.x >> 6);
        }
    }

private:
    // The glyph of `cp` rendered into the face's slot; null when the font has none.
    FT_GlyphSlot RenderGlyph(char32_t cp, bool bold) {
        if (FT_Load_Char(m_face, cp, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0) return nullptr;
        if (bold) FT_GlyphSlot_Embolden(m_face->glyph);
        if (FT_Render_Glyph(m_face->glyph, FT_RENDER_MODE_NORMAL) != 0) return nullptr;
        return m_face->glyph;
    }

    std::string m_path;
    FT_Library m_library = nullptr;
    FT_Face m_face = nullptr;
};

}  // namespace

std::unique_ptr<TextEngine> OpenTextEngine(const std::string& font, int pixels, std::string& error) {
    auto engine = std::make_unique<FreeTypeEngine>();
    if (!engine->Open(font.empty() ? kDefaultFont : font, pixels, error)) return nullptr;
    return engine;
}

}  // namespace cgpack
