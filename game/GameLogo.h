#pragma once
// The package's logo (config/logo.png) on the game window's frame, drawn at
// the window's scale from its picture for twice the size where it has one.
#include <windows.h>

#include "config/ConfigStore.h"
#include "framework/Controls.h"
#include "framework/Gdi.h"
#include "skin/DisplayScale.h"
#include "skin/ScaledBitmap.h"

namespace game {

class GameLogo {
public:
    static constexpr UINT kLogoId = 300;

    explicit GameLogo(config::ConfigStore& config) noexcept : m_config(config) {}

    bool Create(HWND parent, const skin::DisplayScale& scale);
    // Placed and drawn again at a new scale.
    void Rescale(const skin::DisplayScale& scale);
    void Show(bool show) const noexcept;

private:
    RECT Rect(const skin::DisplayScale& scale) const noexcept;
    void ShowPicture(const skin::DisplayScale& scale);

    config::ConfigStore& m_config;
    framework::CStatic m_control;
    skin::ScaledPictures m_pictures;
    // The logo at the window's scale, when that is not 100 %.
    framework::UniqueBitmap m_scaled;
};

}  // namespace game
