#include "skin/ButtonPictures.h"

#include "skin/SkinButton.h"

namespace skin {

void LoadDoublePicture(config::ConfigStore& config, const DisplayScale& scale, const std::string& name,
                       ScaledPictures& pictures) {
    if (!scale.PrefersDoublePictures() || !pictures.Double().IsNull() || pictures.One().IsNull()) return;
    config.LoadOptionalPackageImage(DoublePictureName(name).c_str(), pictures.Double());
    pictures.DropUnfitDouble();
}

void StatePictures::GiveTo(CxSkinButton& button, bool stretched, bool swapped) noexcept {
    const std::int16_t drawMode = stretched ? 1 : 0;
    if (swapped) {
        button.SetStateImages(hover.Release(), pressed.Release(), resting.Release(), drawMode);
    } else {
        button.SetStateImages(resting.Release(), pressed.Release(), hover.Release(), drawMode);
    }
}

StatePictures CutStatePictures(const ScaledPictures& source, const DisplayScale& scale, const Box& resting,
                               int interval, int width, int height) {
    StatePictures cut;
    framework::UniqueBitmap* const states[3] = {&cut.resting, &cut.pressed, &cut.hover};
    for (int i = 0; i < 3; ++i) {
        states[i]->Reset(
            source.Cut(scale, StatePictureBox(resting, interval, i), width, height, PictureUse::Opaque));
    }
    return cut;
}

}  // namespace skin
