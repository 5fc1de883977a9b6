#include "game/GameButtons.h"

#include "framework/Gdi.h"
#include "framework/Text.h"
#include "game/ScaledLayout.h"
#include "game/WindowRects.h"
#include "skin/ButtonPictures.h"

namespace game {

namespace {

constexpr char kStyleName[] = "config/style.png";

// The left-anchored button and the GM button stretch their pictures over
// their width, which the page may change.
bool StretchesPictures(int type) noexcept { return type == kLeftAnchoredType || type == kGmButtonType; }

skin::Box RestingBox(const config::GamePicEntry& pic) noexcept {
    return {pic.x, pic.y, pic.x + pic.width, pic.y + pic.height};
}

}  // namespace

const config::GameButtonEntry* GameButtons::EntryOf(const CxSkinButton& button) const noexcept {
    const auto& entries = m_config.GameButtons();
    const int index = button.GetEntryIndex();
    return index >= 0 && index < static_cast<int>(entries.size()) ? &entries[index] : nullptr;
}

const config::GamePicEntry* GameButtons::PictureOf(int number) const noexcept {
    const auto& pics = m_config.GamePics();
    return number >= 1 && number <= static_cast<int>(pics.size()) ? &pics[number - 1] : nullptr;
}

void GameButtons::Anchor(const ScaledBox& box, int type, const RECT& workArea) noexcept {
    if (type == kLeftAnchoredType) m_anchorX = InitialButtonPosition(box.x, box.y, type, ToBox(workArea)).x;
}

bool GameButtons::LoadStyle(const skin::DisplayScale& scale) {
    if (!m_config.LoadPackageImage(kStyleName, m_style.One())) return false;
    LoadDoubleStyle(scale);
    return true;
}

void GameButtons::LoadDoubleStyle(const skin::DisplayScale& scale) {
    skin::LoadDoublePicture(m_config, scale, kStyleName, m_style);
}

bool GameButtons::Create(HWND parent, const skin::DisplayScale& scale, const RECT& workArea) {
    const auto& entries = m_config.GameButtons();
    for (std::size_t k = 0; k < entries.size(); ++k) {
        const config::GameButtonEntry& entry = entries[k];
        const config::GamePicEntry* pic = PictureOf(entry.image);
        if (pic == nullptr) continue;
        const ScaledBox box = ScaledButton(scale, entry.x, entry.y, pic->width, pic->height);
        const Point at = InitialButtonPosition(box.x, box.y, entry.type, ToBox(workArea));
        Anchor(box, entry.type, workArea);
        auto button = std::make_unique<CxSkinButton>();
        const RECT rect{at.x, at.y, at.x + box.width, at.y + box.height};
        if (!button->Create(framework::Wide(entry.title).c_str(), WS_CHILD | WS_VISIBLE, rect, parent,
                            kButtonIdBase + static_cast<UINT>(entry.type))) {
            return false;
        }
        button->SetDisplayDpi(scale.Dpi());
        skin::StatePictures pictures =
            skin::CutStatePictures(m_style, scale, RestingBox(*pic), pic->interval, box.width, box.height);
        button->SetTag(static_cast<std::uint8_t>(entry.type));
        const bool stretched = StretchesPictures(entry.type);
        pictures.GiveTo(*button, stretched);
        if (stretched) ::ShowWindow(button->Hwnd(), SW_HIDE);
        if (entry.type == kCheckBoxType && !m_checkBox) {
            // The window has one check box, beside the first such button.
            m_checkBox = std::make_unique<framework::CButton>();
            m_checkBox->Create(L"", 0x50000003, ToRect(ScaledCreatedCheckBox(scale, at, box.height)), parent,
                               kCheckBoxId);
        }
        if (entry.type == 1 || entry.type == kPageLinkType) button->SetLinkTarget(entry.url);
        if (!entry.tips.empty()) button->SetHoverTip(entry.tips);
        button->SetCaptionColour(static_cast<COLORREF>(entry.color));
        button->SetCaptionCodePage(m_config.Global().codepage);
        button->SetEntryIndex(static_cast<std::int32_t>(k));
        m_buttons.push_back(std::move(button));
    }
    return true;
}

void GameButtons::Rescale(const skin::DisplayScale& scale, const RECT& workArea) {
    for (const auto& button : m_buttons) {
        const config::GameButtonEntry* entry = EntryOf(*button);
        const config::GamePicEntry* pic = entry != nullptr ? PictureOf(entry->image) : nullptr;
        if (pic == nullptr) continue;
        const ScaledBox box = ScaledButton(scale, entry->x, entry->y, pic->width, pic->height);
        Anchor(box, entry->type, workArea);
        skin::CutStatePictures(m_style, scale, RestingBox(*pic), pic->interval, box.width, box.height)
            .GiveTo(*button, StretchesPictures(entry->type));
        button->SetDisplayDpi(scale.Dpi());
    }
}

void GameButtons::Relayout(const skin::DisplayScale& scale, int windowWidth, bool maximised,
                           const EdgeSizes& edges) const {
    for (const auto& button : m_buttons) {
        const config::GameButtonEntry* entry = EntryOf(*button);
        if (entry == nullptr) continue;
        const ScaledBox scaled = ScaledButton(scale, entry->x, entry->y, entry->width, entry->height);
        const Point at = ButtonPosition(scaled.x, scaled.y, entry->type, windowWidth, maximised, edges);
        ::MoveWindow(button->Hwnd(), at.x, at.y, scaled.width, scaled.height, FALSE);
        if (entry->type == kCheckBoxType && m_checkBox) {
            const RECT box = ToRect(ScaledCheckBoxRect(scale, at));
            ::MoveWindow(m_checkBox->Hwnd(), box.left, box.top, box.right - box.left, box.bottom - box.top, FALSE);
        }
    }
}

CxSkinButton* GameButtons::FindByType(int type) const noexcept {
    for (const auto& button : m_buttons) {
        if (button->GetTag() == type) return button.get();
    }
    return nullptr;
}

void GameButtons::ShowOfType(int type, bool show) const noexcept {
    if (CxSkinButton* button = FindByType(type)) ::ShowWindow(button->Hwnd(), show ? SW_SHOW : SW_HIDE);
}

void GameButtons::ShowForState(bool maximised) const noexcept {
    ShowOfType(10, maximised);
    ShowOfType(6, !maximised);
}

void GameButtons::HideAll() const noexcept {
    for (const auto& button : m_buttons) ::ShowWindow(button->Hwnd(), SW_HIDE);
}

void GameButtons::ShowAfterFullScreen() const noexcept {
    for (const auto& button : m_buttons) {
        const int type = button->GetTag();
        const bool hidden = type == kLeftAnchoredType || (type == kGmButtonType && m_hideChatButton);
        ::ShowWindow(button->Hwnd(), hidden ? SW_HIDE : SW_SHOW);
    }
}

void GameButtons::ShowSoundPictures(const skin::DisplayScale& scale, bool muted) const {
    if (m_style.One().IsNull()) return;
    for (const auto& button : m_buttons) {
        if (button->GetTag() != kSoundType) continue;
        const config::GameButtonEntry* entry = EntryOf(*button);
        const config::GamePicEntry* own = entry != nullptr ? PictureOf(entry->image) : nullptr;
        if (own == nullptr) continue;
        // A muteImage that names no picture leaves the button its own.
        const config::GamePicEntry* shown = muted ? PictureOf(entry->muteImage) : own;
        if (shown == nullptr) shown = own;
        // The button keeps the size its own picture gave it.
        const ScaledBox box = ScaledButton(scale, entry->x, entry->y, own->width, own->height);
        skin::StatePictures pictures =
            skin::CutStatePictures(m_style, scale, RestingBox(*shown), shown->interval, box.width, box.height);
        if (!pictures.resting) continue;
        pictures.GiveTo(*button, false);
        framework::RepaintNow(button->Hwnd());
    }
}

bool GameButtons::AnyContains(POINT screen) const noexcept {
    for (const auto& button : m_buttons) {
        POINT p = screen;
        ::ScreenToClient(button->Hwnd(), &p);
        RECT client{};
        ::GetClientRect(button->Hwnd(), &client);
        if (::PtInRect(&client, p)) return true;
    }
    return false;
}

void GameButtons::RepaintAll() const noexcept {
    for (const auto& button : m_buttons) framework::RepaintNow(button->Hwnd());
    if (m_checkBox) framework::RepaintNow(m_checkBox->Hwnd());
}

bool GameButtons::SetGmPictures(const skin::DisplayScale& scale, bool swapped) {
    CxSkinButton* button = FindByType(kGmButtonType);
    if (button == nullptr) return false;
    const config::GameButtonEntry* entry = EntryOf(*button);
    const config::GamePicEntry* pic = entry != nullptr ? PictureOf(entry->image) : nullptr;
    if (pic == nullptr) return false;
    // Read again from the package each time, as the blinking always has.
    skin::ScaledPictures style;
    if (!m_config.LoadPackageImage(kStyleName, style.One())) return false;
    skin::LoadDoublePicture(m_config, scale, kStyleName, style);
    const ScaledBox box = ScaledButton(scale, entry->x, entry->y, pic->width, pic->height);
    skin::CutStatePictures(style, scale, RestingBox(*pic), pic->interval, box.width, box.height)
        .GiveTo(*button, true, swapped);
    return true;
}

void GameButtons::StartBlink(HWND window, UINT tickMessage) {
    m_blinkTimer.Stop();
    m_blinkOn = true;
    m_blinkTimer.Start(window, tickMessage, 500);
}

void GameButtons::BlinkStep(const skin::DisplayScale& scale) {
    CxSkinButton* button = FindByType(kGmButtonType);
    if (button == nullptr || !SetGmPictures(scale, m_blinkOn)) return;
    m_blinkOn = !m_blinkOn;
    ::ShowWindow(button->Hwnd(), SW_SHOWNORMAL);
    framework::RepaintNow(button->Hwnd());
}

void GameButtons::EndBlink(const skin::DisplayScale& scale) {
    if (!m_blinkTimer.IsRunning()) return;
    if (!SetGmPictures(scale, false)) return;
    if (CxSkinButton* button = FindByType(kGmButtonType)) framework::RepaintNow(button->Hwnd());
    m_blinkTimer.Stop();
}

}  // namespace game
