#pragma once
// The game window's picture buttons and its check box, as the package's
// button entries give them: made once, given their pictures again at each
// scale, placed on the frame, shown by the window's state, the sound
// buttons' pictures following the player's choice, and the GM button
// blinking while a GM message waits.
#include <windows.h>

#include <memory>
#include <vector>

#include "config/ConfigStore.h"
#include "framework/Controls.h"
#include "game/GameLayout.h"
#include "game/GameServices.h"
#include "game/ScaledLayout.h"
#include "skin/DisplayScale.h"
#include "skin/ScaledBitmap.h"
#include "skin/SkinButton.h"

namespace game {

// Button types with a behaviour of their own (entries' `type`).
constexpr int kPageLinkType = 12;
constexpr int kGmButtonType = 14;
constexpr int kReloadType = 15;
constexpr int kCheckBoxType = 18;
constexpr int kSoundType = 19;
constexpr int kScreenshotType = 20;

class GameButtons {
public:
    // A button's command is kButtonIdBase plus its type.
    static constexpr UINT kButtonIdBase = 180;
    static constexpr UINT kCheckBoxId = 197;

    explicit GameButtons(config::ConfigStore& config) noexcept : m_config(config) {}

    // config/style.png, which the frame's pieces are cut from too; false when
    // the package has none.
    bool LoadStyle(const skin::DisplayScale& scale);
    // Its picture for twice the size, where a new scale draws from it.
    void LoadDoubleStyle(const skin::DisplayScale& scale);
    const skin::ScaledPictures& Style() const noexcept { return m_style; }
    // Every entry that names a picture, on `parent` as it opens over `workArea`.
    bool Create(HWND parent, const skin::DisplayScale& scale, const RECT& workArea);
    // Pictures and the anchor again at a new scale.
    void Rescale(const skin::DisplayScale& scale, const RECT& workArea);
    // Each button and the check box on a window `windowWidth` wide.
    void Relayout(const skin::DisplayScale& scale, int windowWidth, bool maximised, const EdgeSizes& edges) const;

    CxSkinButton* FindByType(int type) const noexcept;
    void ShowOfType(int type, bool show) const noexcept;
    // The restore button while maximised, the maximise button otherwise.
    void ShowForState(bool maximised) const noexcept;
    // None shows full screen; after it each shows as before.
    void HideAll() const noexcept;
    void ShowAfterFullScreen() const noexcept;
    // The GM button comes back after full screen once the page has named its GM.
    void ShowChatButtonAgain() noexcept { m_hideChatButton = false; }
    // Each sound button shows `image` while the sound is on, `muteImage` while it is off.
    void ShowSoundPictures(const skin::DisplayScale& scale, bool muted) const;
    // The screen point lies on one of the buttons.
    bool AnyContains(POINT screen) const noexcept;
    void RepaintAll() const noexcept;

    void StartBlink(HWND window, UINT tickMessage);
    // One tick: the GM button's resting and hover pictures change places.
    void BlinkStep(const skin::DisplayScale& scale);
    // The GM button's own pictures back, when it was blinking.
    void EndBlink(const skin::DisplayScale& scale);
    void StopBlink() noexcept { m_blinkTimer.Stop(); }
    bool IsBlinking() const noexcept { return m_blinkTimer.IsRunning(); }
    UINT BlinkTimerId() const noexcept { return m_blinkTimer.Id(); }

    // Where the left-anchored button (type 13) opened: the player's name ends there.
    int AnchorX() const noexcept { return m_anchorX; }
    const std::vector<std::unique_ptr<CxSkinButton>>& All() const noexcept { return m_buttons; }

private:
    const config::GameButtonEntry* EntryOf(const CxSkinButton& button) const noexcept;
    const config::GamePicEntry* PictureOf(int number) const noexcept;
    void Anchor(const ScaledBox& box, int type, const RECT& workArea) noexcept;
    bool SetGmPictures(const skin::DisplayScale& scale, bool swapped);

    config::ConfigStore& m_config;
    skin::ScaledPictures m_style;
    std::vector<std::unique_ptr<CxSkinButton>> m_buttons;
    std::unique_ptr<framework::CButton> m_checkBox;
    int m_anchorX = 0;
    bool m_hideChatButton = true;
    BlinkTimer m_blinkTimer;
    bool m_blinkOn = false;
};

}  // namespace game
