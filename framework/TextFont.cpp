#include "framework/TextFont.h"

namespace framework {
namespace {

bool IsEastAsian(unsigned codePage) noexcept {
    return codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950;
}

bool IsSystemCodePage(unsigned codePage) noexcept { return codePage == 0 || codePage == ::GetACP(); }

int PointsToPixels(int points) noexcept {
    const HDC screen = ::GetDC(nullptr);
    const int dpi = screen != nullptr ? ::GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen != nullptr) ::ReleaseDC(nullptr, screen);
    return ::MulDiv(points, dpi > 0 ? dpi : 96, 72);
}

}  // namespace

LOGFONTW ForPackageText(LOGFONTW font, unsigned codePage) noexcept {
    if (IsSystemCodePage(codePage)) return font;
    CHARSETINFO info{};
    if (::TranslateCharsetInfo(reinterpret_cast<DWORD*>(static_cast<UINT_PTR>(codePage)), &info, TCI_SRCCODEPAGE)) {
        font.lfCharSet = static_cast<BYTE>(info.ciCharset);
    }
    return font;
}

LOGFONTW PackageGuiFont(unsigned codePage) noexcept {
    LOGFONTW font{};
    ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font);
    if (IsSystemCodePage(codePage)) return font;
    font = ForPackageText(font, codePage);
    if (IsEastAsian(codePage)) font.lfHeight = -PointsToPixels(9);
    return font;
}

}  // namespace framework
