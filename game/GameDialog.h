#pragma once
// The game window: a borderless dialog over the work area that draws its
// own frame from pieces of config/style.png and hosts the game page, with
// the configured picture buttons, function keys, the hot key Alt+D, the
// notification-area icon and the GM chat window beside it. It is shown at
// once: the account lookups run off the GUI thread and their answers are
// taken in as they arrive.
//
// The window builds itself in order and routes what it is told; each
// concern is a room of its own: the frame and title band (GameFrame), the
// buttons (GameButtons), the logo (GameLogo), the states and placement
// (GamePlacement), the tray and boss key (GameTray), the sound (GameSound),
// the screenshots (GameScreenshots), the lookups (GameLookups), the page
// (GamePage), the page's calls (GamePageCalls) and the GM chat window
// (GameChat).
#include <windows.h>

#include <array>
#include <optional>
#include <string>

#include "config/ConfigStore.h"
#include "framework/Dialog.h"
#include "game/GameButtons.h"
#include "game/GameChat.h"
#include "game/GameDialogCallback.h"
#include "game/GameFrame.h"
#include "game/GameLogo.h"
#include "game/GameLookups.h"
#include "game/GamePage.h"
#include "game/GamePageCalls.h"
#include "game/GamePlacement.h"
#include "game/GameRules.h"
#include "game/GameScreenshots.h"
#include "game/GameSound.h"
#include "game/GameTray.h"
#include "skin/DisplayScale.h"

namespace update {
class BackgroundUpdate;
}

class CGameDialog : public framework::Dialog {
public:
    static constexpr UINT kTemplate = 107;
    static constexpr UINT kBrowserId = game::GamePage::kBrowserId;
    static constexpr UINT kButtonIdBase = game::GameButtons::kButtonIdBase;
    // Commands other windows send to the game window.
    static constexpr UINT kCommandClose = 1526;
    static constexpr UINT kCommandClearCache = 1527;
    static constexpr UINT kCommandFullScreen = 1528;
    static constexpr UINT kCommandHideToTray = 1530;

    // `host` finds the game window's ScriptHost for the pages' script
    // objects. `sound` is the process's sound, which outlives the window;
    // without it the window keeps one of its own.
    CGameDialog(config::ConfigStore& config, GameDialogCallback::HostResolver host,
                framework::Window* parent = nullptr, game::ProcessSound* sound = nullptr);
    ~CGameDialog() override;

    // The update under way, whose news the title band shows; set before the window is made.
    void FollowUpdate(update::BackgroundUpdate* update) noexcept { m_update = update; }
    // The game page; an address longer than 255 (util::FieldLength) is cut.
    void SetGameUrl(std::u16string_view url) { m_page.SetUrl(url); }

    void MaximiseToWorkArea() { m_placement.Maximise(); }
    void RestoreWindow() { m_placement.Restore(m_scale); }
    void ToggleFullScreen() { m_placement.ToggleFullScreen(m_scale); }
    void RelayoutChildren() { m_placement.Relayout(m_scale); }
    CxSkinButton* FindButtonByType(int type) const noexcept { return m_buttons.FindByType(type); }

    void HideToTray() { m_tray.Hide(Hwnd(), m_icon, m_config.Global().notityTitle); }
    void StartBlink() { m_buttons.StartBlink(Hwnd(), kBlinkTick); }
    void ForwardChatCall(DISPID id, DISPPARAMS* params) { m_chat.OnPageCall(id, params); }
    void ShowChatWindow() { m_chat.Show(); }
    void HideChatWindow() { m_chat.Hide(); }
    void ConfirmClearCache();
    void ConfirmClose();
    void DrawTitle() { m_frame.DrawBand(); }
    // The player's own sound choice, from the sound button, its key or the page.
    void ToggleSound() { m_sound.Toggle(m_scale); }
    void SetSoundOff(bool off) { m_sound.SetOff(off, m_scale); }
    // Saves what the page area shows and tells the player in the title band.
    void TakeScreenshot() { m_screenshots.Take(Hwnd()); }

    // What the pages' script objects reach.
    IGameScriptHost& ScriptHost() noexcept { return m_pageCalls; }

    // The rooms, read by tests.
    const game::GameFrame& Frame() const noexcept { return m_frame; }
    const game::GamePlacement& Placement() const noexcept { return m_placement; }
    const game::GameButtons& Buttons() const noexcept { return m_buttons; }
    game::GameSound& Sound() noexcept { return m_sound; }
    const game::GameSound& Sound() const noexcept { return m_sound; }
    const game::GameTray& Tray() const noexcept { return m_tray; }
    game::GamePage& Page() noexcept { return m_page; }
    const game::GameLookups& Lookups() const noexcept { return m_lookups; }
    CGmChatWnd* ChatWindow() const noexcept { return m_chat.Window(); }
    CWebBrowserEx* Browser() const noexcept { return m_page.Browser(); }
    game::KeyAction KeyActionOf(int functionKey) const noexcept { return m_keyActions[functionKey]; }
    // The scale the window is drawn at: its DPI over 96.
    skin::DisplayScale Scale() const noexcept { return m_scale; }

    bool PreTranslateMessage(MSG* msg) override;

protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    bool OnCommand(WPARAM wParam, LPARAM lParam) override;
    HRESULT OnControlEvent(UINT controlId, DISPID dispid, DISPPARAMS* params) override;

private:
    static constexpr UINT kBlinkTick = WM_APP + 0x120;

    // Initialisation, in order; each false stops it with the window as built so far.
    void PrepareWindow();
    // Everything drawn from the package's units, again at m_scale.
    void ApplyScale();
    void ApplyScaleHeldDuringInit();

    void OnPaint();
    LRESULT OnSize();
    LRESULT OnDpiChanged(WPARAM wParam, LPARAM lParam);
    void OnDestroy();
    void OnEndFromPage(bool relaunch);
    void OnLookupAnswers();
    void OnUpdateNotice();

    void RunKeyAction(game::KeyAction action);
    void CloseIfAgreed(const std::wstring& caption);

    config::ConfigStore& m_config;
    HICON m_icon = nullptr;
    skin::DisplayScale m_scale;
    // A new scale that arrived while the window was being built.
    std::optional<skin::DisplayScale> m_scaleDuringInit;
    bool m_initDone = false;
    game::GameFrame m_frame;
    game::GameButtons m_buttons;
    game::GameLogo m_logo;
    game::GamePage m_page;
    game::GamePlacement m_placement;
    game::GameSound m_sound;
    game::GameTray m_tray;
    game::GameScreenshots m_screenshots;
    game::GameLookups m_lookups;
    game::GameChat m_chat;
    game::GamePageCalls m_pageCalls;
    std::array<game::KeyAction, 13> m_keyActions{};
    update::BackgroundUpdate* m_update = nullptr;
};
