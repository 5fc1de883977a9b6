#pragma once
// A picture button's pictures from the package, at the window's scale: the
// three state pictures cut from one picture, and the picture for twice the
// size read beside a picture where the scale draws from it.
#include <windows.h>

#include <string>

#include "config/ConfigStore.h"
#include "framework/Gdi.h"
#include "skin/DisplayScale.h"
#include "skin/ScaledBitmap.h"

class CxSkinButton;

namespace skin {

// Reads `name`'s picture for twice the size (DoublePictureName) into
// `pictures` where `scale` draws from it, once its 1x picture is read and
// unless it already was; one that does not fit is dropped. At 100 % a
// package's double pictures cost nothing.
void LoadDoublePicture(config::ConfigStore& config, const DisplayScale& scale, const std::string& name,
                       ScaledPictures& pictures);

// A button's pictures for its three states, owned until given to it.
struct StatePictures {
    framework::UniqueBitmap resting;
    framework::UniqueBitmap pressed;
    framework::UniqueBitmap hover;

    // Gives them to `button`, each copied or stretched over it; `swapped`
    // shows the hover picture at rest and the resting one under the mouse.
    void GiveTo(CxSkinButton& button, bool stretched, bool swapped = false) noexcept;
};

// The state pictures (StatePictureBox) below `resting`, in the 1x picture's
// pixels, each as drawn at `scale` over width x height pixels.
StatePictures CutStatePictures(const ScaledPictures& source, const DisplayScale& scale, const Box& resting,
                               int interval, int width, int height);

}  // namespace skin
