#pragma once
// The fonts a package's texts are drawn in where the client draws them
// itself: the game window's title band and the GM chat window's title, and
// the captions of the picture buttons.
//
// On a system of the package's code page, a GBK package on a
// Simplified-Chinese Windows for one, they are the system's fonts as they
// are. Elsewhere a system font's own character set has no glyphs for the
// package's texts: the system patches them in from whatever fonts it links
// (each system its own, Wine often none, which draws boxes). There the font
// asks for the package's character set instead, so that the font mapper picks
// the font that language is drawn in, as on a system of that language.
#include <windows.h>

namespace framework {

// `font` for a package of `codePage`: unchanged on a system of that code page.
LOGFONTW ForPackageText(LOGFONTW font, unsigned codePage) noexcept;

// The system's GUI font (DEFAULT_GUI_FONT) for a package of `codePage`, at
// the 9 points the GUI fonts of the East Asian systems have where it is not
// the system's own.
LOGFONTW PackageGuiFont(unsigned codePage) noexcept;

}  // namespace framework
