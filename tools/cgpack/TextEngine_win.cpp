// Text through GDI, in a Chinese font that Windows ships: Microsoft YaHei
// (Windows Vista and later, in every language), else SimSun, else the GUI
// font the client's own windows use. A font named with --font must exist.
#include "tools/cgpack/TextEngine.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "framework/Gdi.h"
#include "framework/Text.h"
#include "util/TextCodec.h"

namespace cgpack {
namespace {

// Each font by its English and its Chinese name: GDI knows it by either,
// but a system may list it by one only.
constexpr const wchar_t* kShippedFonts[][2] = {
    {L"Microsoft YaHei", L"\u5FAE\u8F6F\u96C5\u9ED1"},
    {L"SimSun", L"\u5B8B\u4F53"},
};

std::wstring Wide(const std::string& utf8) { return framework::Wide(util::Utf8ToUtf16(utf8)); }

std::string Utf8(const std::wstring& wide) { return util::Utf16ToUtf8(framework::FromWide(wide)); }

int CALLBACK CountFace(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    return 0;
}

// Installed, not merely substituted: CreateFont takes any name and quietly
// picks another font.
bool Installed(HDC dc, const std::wstring& face) {
    if (face.empty() || face.size() >= LF_FACESIZE) return false;
    LOGFONTW query{};
    query.lfCharSet = DEFAULT_CHARSET;
    std::memcpy(query.lfFaceName, face.c_str(), (face.size() + 1) * sizeof(wchar_t));
    bool found = false;
    ::EnumFontFamiliesExW(dc, &query, CountFace, reinterpret_cast<LPARAM>(&found), 0);
    return found;
}

std::wstring GuiFontFace() {
    LOGFONTW font{};
    ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font);
    return font.lfFaceName;
}

class GdiEngine final : public TextEngine {
public:
    bool Open(const std::string& font, int pixels, std::string& error) {
        m_dc.Reset(::CreateCompatibleDC(nullptr));
        if (!m_dc) {
            error = "GDI has no device context to draw text in";
            return false;
        }
        if (!font.empty()) {
            m_face = Wide(font);
            if (!Installed(m_dc.Get(), m_face)) {
                error = font + ": no such font on this system (see the Fonts folder for the names)";
                return false;
            }
        } else {
            for (const auto& names : kShippedFonts) {
                for (const wchar_t* name : names) {
                    if (m_face.empty() && Installed(m_dc.Get(), name)) m_face = name;
                }
            }
            if (m_face.empty()) m_face = GuiFontFace();
        }
        if (!MakeFonts(pixels)) {
            error = Utf8(m_face) + ": GDI cannot make the font";
            return false;
        }
        return true;
    }

    void SetPixelHeight(int pixels) override {
        // The fonts of the old height stay when GDI cannot make the new ones.
        const int old = m_pixels;
        if (!MakeFonts(pixels)) MakeFonts(old);
    }

    std::string FontName() const override { return Utf8(m_face); }

    int LineHeight() const noexcept override { return m_lineHeight; }

    int Measure(const std::string& utf8, bool bold) override {
        const std::wstring text = Wide(utf8);
        const framework::SelectScope select(m_dc.Get(), (bold ? m_bold : m_regular).Get());
        SIZE size{};
        if (text.empty() || !::GetTextExtentPoint32W(m_dc.Get(), text.c_str(), static_cast<int>(text.size()), &size)) {
            return 0;
        }
        return size.cx;
    }

    // White on black into a 32-bit DIB, its brightness the coverage; a margin
    // on both sides catches what glyphs overhang.
    void Render(const std::string& utf8, bool bold, const Coverage& pixel) override {
        const std::wstring text = Wide(utf8);
        const int margin = m_pixels;
        const int width = Measure(utf8, bold) + 2 * margin, height = m_lineHeight;
        if (text.empty() || height <= 0) return;
        const BITMAPINFO info = framework::TopDownBgra32(width, height);
        void* bits = nullptr;
        const framework::UniqueBitmap mask(::CreateDIBSection(m_dc.Get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
        if (!mask || bits == nullptr) return;
        const framework::SelectScope selectMask(m_dc.Get(), mask.Get());
        const framework::SelectScope selectFont(m_dc.Get(), (bold ? m_bold : m_regular).Get());
        ::SetBkMode(m_dc.Get(), TRANSPARENT);
        ::SetTextColor(m_dc.Get(), RGB(255, 255, 255));
        ::SetTextAlign(m_dc.Get(), TA_LEFT | TA_TOP | TA_NOUPDATECP);
        ::TextOutW(m_dc.Get(), margin, 0, text.c_str(), static_cast<int>(text.size()));
        ::GdiFlush();
        const auto* bgra = static_cast<const std::uint8_t*>(bits);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const std::uint8_t* p = bgra + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                                static_cast<std::size_t>(x)) * 4;
                // Grey antialiasing gives equal channels; ClearType, if the
                // system forces it, three: their mean is the coverage.
                const int coverage = (p[0] + p[1] + p[2] + 1) / 3;
                if (coverage != 0) pixel(x - margin, y, coverage);
            }
        }
    }

private:
    bool MakeFonts(int pixels) {
        m_pixels = pixels;
        framework::UniqueFont regular(MakeFont(FW_NORMAL)), bold(MakeFont(FW_BOLD));
        if (!regular || !bold) return false;
        m_regular = std::move(regular);
        m_bold = std::move(bold);
        const framework::SelectScope select(m_dc.Get(), m_regular.Get());
        TEXTMETRICW metrics{};
        ::GetTextMetricsW(m_dc.Get(), &metrics);
        m_lineHeight = metrics.tmHeight;
        return true;
    }

    HFONT MakeFont(int weight) const {
        LOGFONTW font{};
        font.lfHeight = -m_pixels;
        font.lfWeight = weight;
        font.lfCharSet = DEFAULT_CHARSET;
        font.lfQuality = ANTIALIASED_QUALITY;
        const std::size_t length = std::min<std::size_t>(m_face.size(), LF_FACESIZE - 1);
        std::memcpy(font.lfFaceName, m_face.c_str(), length * sizeof(wchar_t));
        return ::CreateFontIndirectW(&font);
    }

    framework::UniqueMemoryDc m_dc;
    framework::UniqueFont m_regular, m_bold;
    std::wstring m_face;
    int m_pixels = 0;
    int m_lineHeight = 0;
};

}  // namespace

std::unique_ptr<TextEngine> OpenTextEngine(const std::string& font, int pixels, std::string& error) {
    auto engine = std::make_unique<GdiEngine>();
    if (!engine->Open(font, pixels, error)) return nullptr;
    return engine;
}

}  // namespace cgpack
