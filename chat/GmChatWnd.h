#pragma once
// The GM chat window: the operator's customer-service chat page in a small
// top-level window of its own, created hidden by the game window, shown
// from its GM button and hidden by its own close button. Its page address
// comes from a lookup that runs off the GUI thread; the page loads when
// the address arrives.
#include <windows.h>

#include <memory>
#include <string>

#include "chat/GmChatOwner.h"
#include "framework/Image.h"
#include "game/LookupRunner.h"
#include "game/ScaledLayout.h"
#include "skin/DisplayScale.h"
#include "skin/ScaledBitmap.h"
#include "skin/SkinButton.h"
#include "web/WebBrowser.h"
#include "web/WebPage.h"

class CGmChatWnd : public framework::Window {
public:
    static constexpr UINT kBrowserId = 170;

    explicit CGmChatWnd(GmChatOwner owner);
    ~CGmChatWnd() override;

    // Creates the window, hidden, with its close button and browser, and
    // starts the chat lookup; the page loads when its address arrives.
    bool Create(const RECT& rect) noexcept;

    // "getGsName" from a page: the GM's name on this window and on the GM button.
    void ShowGmName(DISPPARAMS* params);
    // An Enter key press went through this window; reading clears it.
    bool TakeEnterPressed() noexcept;

    bool PreTranslateMessage(MSG* msg) override;

    CWebBrowserEx* Browser() const noexcept { return m_pBrowser.get(); }
    CxSkinButton* CloseButton() const noexcept { return m_pCloseButton.get(); }
    CWebPage& Page() noexcept { return m_page; }
    const RECT& BrowserRect() const noexcept { return m_browserRect; }
    // The window's size at the scale it lays itself out at.
    SIZE WindowSize() const noexcept;
    // The chat lookup has ended and its answer, if any, was taken.
    bool LookupDone() const noexcept { return m_lookup.Idle(); }

protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    HRESULT OnControlEvent(UINT controlId, DISPID dispid, DISPPARAMS* params) override;

private:
    LRESULT OnCreate();
    bool CreateCloseButton();
    bool CreateBrowser();
    // The geometry at m_scale, with the close button of the first game button entry.
    game::ChatGeometry Geometry() const noexcept;
    void ScaleCloseButton(const game::ChatGeometry& geometry);
    LRESULT OnDpiChanged(WPARAM wParam, LPARAM lParam);
    void StartChatLookup();
    void OnChatLookupAnswer();
    void LoadChatPage(const std::u16string& chatUrl);
    void OnPaint();
    void DrawChatTitle();
    LRESULT OnCtlColor(HDC dc);

    std::unique_ptr<CWebBrowserEx> m_pBrowser;
    std::unique_ptr<CxSkinButton> m_pCloseButton;
    GmChatOwner m_owner;
    CWebPage m_page;
    RECT m_browserRect{};
    bool m_enterPressed = false;
    framework::UniqueBrush m_black;
    skin::DisplayScale m_scale;
    skin::ScaledPictures m_style;
    game::LookupRunner m_lookup;
};
