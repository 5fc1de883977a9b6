#pragma once
// A screenshot of the game: the screen's pixels over the page area, saved as
// a PNG (GDI+'s encoder, which needs GDI+ started) in the game's folder of
// the player's Pictures folder. A new file each time; nothing is overwritten.
#include <windows.h>

#include <string>

namespace game {

struct ScreenshotResult {
    bool saved = false;
    std::wstring path;     // the file written
    HRESULT error = S_OK;  // why nothing was written
};

// `area` in screen coordinates; `name` names the folder and the file (a
// SafeFileName). The pixels are read at once, before anything is written.
ScreenshotResult SaveScreenshot(const RECT& area, const std::wstring& name) noexcept;

// Whether the screen over `area` shows `window`'s own pixels: the window is
// the foreground window and no visible window above it lies over the area.
bool AreaShowsWindow(HWND window, const RECT& area) noexcept;

// The system's text for a failure, in the system's language, on one line.
std::wstring DescribeFailure(HRESULT error);

}  // namespace game
