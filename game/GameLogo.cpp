#include "game/GameLogo.h"

#include "game/ScaledLayout.h"
#include "game/WindowRects.h"
#include "skin/ButtonPictures.h"

namespace game {

namespace {

constexpr char kLogoName[] = "config/logo.png";

}  // namespace

bool GameLogo::Create(HWND parent, const skin::DisplayScale& scale) {
    if (!m_config.LoadPackageImage(kLogoName, m_pictures.One())) return false;
    skin::LoadDoublePicture(m_config, scale, kLogoName, m_pictures);
    if (!m_control.Create(L"", 0x5000000E, Rect(scale), parent, kLogoId)) return false;
    ShowPicture(scale);
    return true;
}

void GameLogo::Rescale(const skin::DisplayScale& scale) {
    skin::LoadDoublePicture(m_config, scale, kLogoName, m_pictures);
    if (m_control.Hwnd() == nullptr) return;
    const RECT logo = Rect(scale);
    ::MoveWindow(m_control.Hwnd(), logo.left, logo.top, logo.right - logo.left, logo.bottom - logo.top, FALSE);
    ShowPicture(scale);
}

void GameLogo::Show(bool show) const noexcept { ::ShowWindow(m_control.Hwnd(), show ? SW_SHOW : SW_HIDE); }

RECT GameLogo::Rect(const skin::DisplayScale& scale) const noexcept {
    const auto& g = m_config.Global();
    const framework::CImage& logo = m_pictures.One();
    return ToRect(ScaledRect(scale, {g.logx, g.logy, g.logx + logo.GetWidth(), g.logy + logo.GetHeight()}));
}

void GameLogo::ShowPicture(const skin::DisplayScale& scale) {
    if (scale.IsIdentity()) {
        m_control.SetBitmap(m_pictures.One().Get());
        m_scaled.Reset();
        return;
    }
    const RECT rect = Rect(scale);
    // The control shows the new picture before the old one goes.
    framework::UniqueBitmap scaled(
        m_pictures.Whole(scale, rect.right - rect.left, rect.bottom - rect.top, skin::PictureUse::Translucent));
    m_control.SetBitmap(scaled.Get());
    m_scaled = std::move(scaled);
}

}  // namespace game
