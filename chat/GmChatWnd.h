#pragma once
// The GM chat window: the operator's customer-service chat page in a small
// top-level window of its own, created hidden by the game window, shown
// from its GM button and hidden by its own close button.
#include <windows.h>

#include <memory>

#include "framework/Image.h"
#include "game/GameDialogCallback.h"
#include "skin/SkinButton.h"
#include "web/WebBrowser.h"
#include "web/WebPage.h"

class CGameDialog;

class CGmChatWnd : public framework::Window {
public:
    static constexpr UINT kBrowserId = 170;

    explicit CGmChatWnd(CGameDialog& owner);
    ~CGmChatWnd() override;

    // Creates the window, its close button and page (with the chat lookup).
    bool Create(const RECT& rect) noexcept;

    // "getGsName" (101) and "getNewMsg" (102) from the chat page.
    void OnPageCall(DISPID id, DISPPARAMS* params);
    // An Enter key press went through this window; reading clears it.
    bool TakeEnterPressed() noexcept;

    bool PreTranslateMessage(MSG* msg) override;

    CWebBrowserEx* Browser() const noexcept { return m_pBrowser.get(); }
    CxSkinButton* CloseButton() const noexcept { return m_pCloseButton.get(); }
    CWebPage& Page() noexcept { return m_page; }
    const RECT& BrowserRect() const noexcept { return m_browserRect; }

protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    HRESULT OnControlEvent(UINT controlId, DISPID dispid, DISPPARAMS* params) override;

private:
    LRESULT OnCreate();
    bool CreateCloseButton(const framework::CImage& style);
    bool CreateBrowser();
    void LoadChatPage();
    void OnPaint();
    void DrawChatTitle(HDC dc);
    LRESULT OnCtlColor(HDC dc);
    void OnGsName(DISPPARAMS* params);

    std::unique_ptr<GameDialogCallback> m_pScriptObject;
    std::unique_ptr<CWebBrowserEx> m_pBrowser;
    std::unique_ptr<CxSkinButton> m_pCloseButton;
    CGameDialog* m_pOwner;
    CWebPage m_page;
    RECT m_browserRect{};
    bool m_enterPressed = false;
    framework::UniqueBrush m_black;
};
