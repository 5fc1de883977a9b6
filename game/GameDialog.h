#pragma once
// The game window: a borderless dialog over the work area that draws its
// own frame from pieces of config/style.png and hosts the game page, with
// the configured picture buttons, function keys, the hot key Alt+D, the
// notification-area icon and the GM chat window beside it. It is shown at
// once: the account lookups run off the GUI thread and their answers are
// taken in as they arrive.
#include <windows.h>

#include <array>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "chat/GmChatOwner.h"
#include "config/ConfigStore.h"
#include "framework/Controls.h"
#include "framework/Dialog.h"
#include "framework/Gdi.h"
#include "framework/Image.h"
#include "game/AudioDeviceWatch.h"
#include "game/GameDialogCallback.h"
#include "game/GameLayout.h"
#include "game/GameRules.h"
#include "game/GameServices.h"
#include "game/LookupRunner.h"
#include "game/PageScreenshotRules.h"
#include "game/ProcessSound.h"
#include "game/ScaledLayout.h"
#include "game/SoundRules.h"
#include "skin/DisplayScale.h"
#include "skin/ScaledBitmap.h"
#include "skin/SkinButton.h"
#include "web/WebBrowser.h"
#include "web/WebPage.h"

class CGmChatWnd;

namespace update {
class BackgroundUpdate;
}

class CGameDialog : public framework::Dialog, public IGameScriptHost, public IGmChatOwner {
public:
    static constexpr UINT kTemplate = 107;
    static constexpr UINT kBrowserId = 170;
    static constexpr UINT kLogoId = 300;
    static constexpr UINT kCheckBoxId = 197;
    static constexpr UINT kButtonIdBase = 180;
    // Commands other windows send to the game window.
    static constexpr UINT kCommandClose = 1526;
    static constexpr UINT kCommandClearCache = 1527;
    static constexpr UINT kCommandFullScreen = 1528;
    static constexpr UINT kCommandHideToTray = 1530;

    // `host` finds the game window for the pages' script objects. `sound` is
    // the process's sound, which outlives the window; without it the window
    // keeps one of its own.
    CGameDialog(config::ConfigStore& config, GameDialogCallback::HostResolver host,
                framework::Window* parent = nullptr, game::ProcessSound* sound = nullptr);
    ~CGameDialog() override;

    // The update under way, whose news the title band shows; set before the window is made.
    void FollowUpdate(update::BackgroundUpdate* update) noexcept { m_update = update; }
    // The game page; an address longer than 255 (util::FieldLength) is cut.
    void SetGameUrl(std::u16string_view url);

    void MaximiseToWorkArea();
    void RestoreWindow();
    void EnterFullScreen();
    void LeaveFullScreen();
    void ToggleFullScreen();
    void RelayoutChildren() override;
    CxSkinButton* FindButtonByType(int type) const noexcept override;

    void HideToTray();
    void StartBlink() override;
    void ShowChatWindow();
    void HideChatWindow() override;
    void ConfirmClearCache();
    void ConfirmClose();
    void DrawTitle();
    // The player's own sound choice, from the sound button, its key or the page.
    void ToggleSound();
    void SetSoundOff(bool off);
    // Saves what the page area shows and tells the player in the title band.
    void TakeScreenshot();

    // The page function "clientCallJs" with the kind and, when given, more values.
    void CallPageClient(int kind, const std::string& values);
    void SendMouseToPage(int kind, POINT screen, bool shift);

    // IGameScriptHost
    void EndGameFromPage(bool relaunch) override;
    void SetPageLink(const std::u16string& link) override;
    void SetPageTitle(const std::u16string& text) override;
    void ShowChatButtonAgain() override;
    void ForwardChatCall(DISPID id, DISPPARAMS* params) override;
    void RelayoutIfRestored() override;
    void SetSoundOffFromPage(bool off) override;
    void TakeScreenshotFromPage() override;

    // Read by the GM chat window and by tests.
    config::ConfigStore& Config() noexcept override { return m_config; }
    GameDialogCallback::HostResolver HostResolver() const noexcept override { return m_hostResolver; }
    CGmChatWnd* ChatWindow() const noexcept { return m_chatWnd.get(); }
    CWebBrowserEx* Browser() const noexcept { return m_browser.get(); }
    CWebPage& Page() noexcept { return m_page; }
    const std::u16string& TitleText() const noexcept { return m_titleText; }
    const std::u16string& UserName() const noexcept { return m_userName; }
    const std::u16string& ServerName() const noexcept { return m_serverName; }
    const std::u16string& GameUrl() const noexcept { return m_gameUrl; }
    const game::TrayIcon& Tray() const noexcept { return m_tray; }
    // Where the title band is drawn, in client coordinates.
    const RECT& TitleRect() const noexcept { return m_titleRect; }
    bool IsFullScreen() const noexcept { return m_fullScreen; }
    bool IsMaximised() const noexcept { return m_maximised; }
    bool IsBlinking() const noexcept { return m_blinkTimer.IsRunning(); }
    UINT BlinkTimerId() const noexcept { return m_blinkTimer.Id(); }
    bool IsInTray() const noexcept { return m_tray.IsShown(); }
    const game::SoundState& Sound() const noexcept { return m_soundState; }
    game::ProcessSound& ProcessAudio() noexcept { return *m_sound; }
    const game::AudioDeviceWatch& AudioDevices() const noexcept { return m_audioDevices; }
    // What the title band tells the player for a few seconds instead of the title; empty when nothing.
    const std::wstring& Notice() const noexcept { return m_notice; }
    const RECT& RestoreRect() const noexcept { return m_restoreRect; }
    const game::EdgeSizes& Edges() const noexcept { return m_edges; }
    const std::vector<std::unique_ptr<CxSkinButton>>& Buttons() const noexcept { return m_buttons; }
    game::KeyAction KeyActionOf(int functionKey) const noexcept { return m_keyActions[functionKey]; }
    int ChatPageWidth() const noexcept override { return m_chatPageWidth; }
    int ChatPageHeight() const noexcept override { return m_chatPageHeight; }
    int ChatBorder() const noexcept override { return m_chatBorder; }
    // The scale the window is drawn at: its DPI over 96.
    skin::DisplayScale Scale() const noexcept override { return m_scale; }
    // Both account lookups have ended and their answers were taken.
    bool LookupsDone() const noexcept { return m_lookups.Idle(); }

    bool PreTranslateMessage(MSG* msg) override;

protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    bool OnCommand(WPARAM wParam, LPARAM lParam) override;
    HRESULT OnControlEvent(UINT controlId, DISPID dispid, DISPPARAMS* params) override;

private:
    // Initialisation, in order; each false stops it with the window as built so far.
    void PrepareWindow();
    bool LoadStyle();
    void ApplyServerKey();
    void StartLookups();
    void CutFramePieces();
    bool CreateBrowser();
    bool CreateButtons();
    bool CreateLogo();
    void BindKeys();
    void CreateChatWindow();
    // Everything drawn from the package's units, again at m_scale.
    void ApplyScale();
    void ApplyScaleHeldDuringInit();
    void MakeTitleFont();
    void UpdateMinimumSize();
    void LoadDoublePictures();
    void ScaleButton(CxSkinButton& button, const config::GameButtonEntry& entry, const config::GamePicEntry& pic);
    RECT LogoRect() const noexcept;
    void ShowLogoPicture();

    void OnPaint();
    LRESULT OnHitTest(LPARAM lParam);
    LRESULT OnSetCursor(LPARAM lParam);
    LRESULT OnSizing(RECT* proposed);
    LRESULT OnSize();
    LRESULT OnDpiChanged(WPARAM wParam, LPARAM lParam);
    LRESULT OnHotKey();
    LRESULT OnTrayIcon(WPARAM id, LPARAM mouseMessage);
    void OnDestroy();
    void OnDocumentComplete(DISPPARAMS* params);
    bool OnTopBandDoubleClick(const MSG& msg);
    void BlinkStep();
    void OnEndFromPage(bool relaunch);
    void OnLookupAnswers();
    void TakeLookupAnswer(const game::LookupAnswer& answer);
    void ReportRefusals();
    void RepaintTitleBand();
    void Reload();
    void ShowFromTray();
    void ApplySound();
    void FollowSessionSound();
    void OnEndSession(bool ending);
    void ShowSoundButtons();
    void ShowNotice(std::wstring text);
    void EndNotice();
    void OnUpdateNotice();

    void RunKeyAction(game::KeyAction action);
    void ShowButtonOfType(int type, bool show);
    bool CutButtonPictures(const skin::ScaledPictures& source, const config::GamePicEntry& pic,
                           const game::ScaledBox& box, HBITMAP (&pictures)[3]) const;
    bool SetGmButtonPictures(bool swapped);
    void RepaintNow(HWND hwnd) const noexcept;
    void ReportLookupFailure(const wchar_t* text) const;
    RECT WorkArea() const noexcept;
    game::Rect WindowBox() const noexcept;
    game::WindowState State() const noexcept;
    int AskToClose(const std::wstring& caption) const;

    config::ConfigStore& m_config;
    GameDialogCallback::HostResolver m_hostResolver;
    std::unique_ptr<CGmChatWnd> m_chatWnd;
    bool m_hideChatButton = true;
    std::unique_ptr<CWebBrowserEx> m_browser;
    std::u16string m_gameUrl;
    std::string m_serverNumber;
    game::BlinkTimer m_blinkTimer;
    framework::UniqueBitmap m_edgeBitmap[8];
    game::EdgeSizes m_edges{};
    framework::CStatic m_logo;
    skin::ScaledPictures m_logoPictures;
    // The logo at the window's scale, when that is not 100 %.
    framework::UniqueBitmap m_logoScaled;
    std::vector<std::unique_ptr<CxSkinButton>> m_buttons;
    std::unique_ptr<framework::CButton> m_checkBox;
    std::unique_ptr<GameDialogCallback> m_external;
    std::array<game::KeyAction, 13> m_keyActions{};
    std::u16string m_titleText;
    RECT m_titleRect{};
    COLORREF m_titleColour = RGB(255, 255, 255);
    framework::UniqueFont m_titleFont;
    std::u16string m_userName;
    std::u16string m_serverName;
    // The page set the title: a server name arriving later no longer shows in it.
    bool m_pageTitleSet = false;
    game::LookupRunner m_lookups;
    // Refusal texts waiting for the player, one message box at a time.
    std::deque<const wchar_t*> m_refusals;
    bool m_reportingRefusals = false;
    int m_anchorX = 0;
    int m_anchorY = 0;
    bool m_fullScreen = false;
    bool m_maximised = false;
    RECT m_fullScreenRect{};
    WINDOWPLACEMENT m_placement{};
    RECT m_restoreRect{};
    bool m_restoreRectValid = false;
    int m_minWidth = 0;
    int m_minHeight = 0;
    bool m_initDone = false;
    HICON m_icon = nullptr;
    CWebPage m_page;
    int m_chatPageWidth = 434;
    int m_chatPageHeight = 383;
    int m_chatBorder = 4;
    bool m_blinkOn = false;
    RECT m_browserRect{};
    int m_hotKeyId = 0;
    std::unique_ptr<game::ProcessSound> m_ownSound;
    game::ProcessSound* m_sound;
    game::SoundState m_soundState;
    game::AudioDeviceWatch m_audioDevices;
    std::wstring m_notice;
    game::PageScreenshotLimit m_pageScreenshots;
    bool m_hotKeyRegistered = false;
    skin::ScaledPictures m_style;
    skin::DisplayScale m_scale;
    // A new scale that arrived while the window was being built.
    std::optional<skin::DisplayScale> m_scaleDuringInit;
    game::TrayIcon m_tray;
    update::BackgroundUpdate* m_update = nullptr;
};
