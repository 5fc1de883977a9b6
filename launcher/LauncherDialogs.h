#pragma once
// The launcher: the translucent frame showing config/main1.png and, laid
// over it, the colour-keyed page dialog with the picture buttons and the
// web page where the player logs in and picks a server. The first
// navigation to the game page is caught and handed on.
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "config/ConfigStore.h"
#include "skin/DisplayScale.h"
#include "skin/ScaledBitmap.h"
#include "skin/SkinButton.h"
#include "skin/StandardDialog.h"
#include "skin/TranslucentDialog.h"
#include "web/WebBrowser.h"

// Receives the game page the player reached.
using GameUrlSink = std::function<void(const std::u16string& url)>;

class CLauncherStandardDlg : public CStandardDialog {
public:
    static constexpr UINT kTemplate = 102;
    static constexpr UINT kFirstPageId = 150;
    static constexpr UINT kButtonIdBase = 200;

    CLauncherStandardDlg(config::ConfigStore& config, GameUrlSink sink, framework::Window* frame);
    ~CLauncherStandardDlg() override;

    bool PreTranslateMessage(MSG* msg) override;

    const std::vector<std::unique_ptr<CxSkinButton>>& Buttons() const noexcept { return m_buttons; }
    const std::vector<std::unique_ptr<CWebBrowserEx>>& Pages() const noexcept { return m_pages; }
    const RECT& PageRect() const noexcept { return m_pageRect; }
    const skin::DisplayScale& Scale() const noexcept { return m_scale; }
    void ApplyScale(const skin::DisplayScale& scale) override;

protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;
    bool OnCommand(WPARAM wParam, LPARAM lParam) override;
    HRESULT OnControlEvent(UINT controlId, DISPID dispid, DISPPARAMS* params) override;

private:
    bool CreateButton(const config::LinkEntry& link, int number);
    bool CreatePage(const config::LinkEntry& link);
    RECT ButtonRect(const config::LinkEntry& link, const framework::CImage& resting) const noexcept;
    RECT PageBox(const config::LinkEntry& link) const noexcept;
    // Button N's picture of one state at the scale, over width x height
    // pixels; at 100 % the package's picture itself.
    HBITMAP ButtonPicture(int number, char state, skin::ScaledPictures& pictures, const RECT& rect);
    void OnPaint();
    void OnMinimise();
    void OnCloseButton();
    void RevealPages(const std::u16string& url);
    void CatchGamePage(DISPPARAMS* params);

    config::ConfigStore& m_config;
    GameUrlSink m_sink;
    COLORREF m_centerColour = 0;
    std::vector<std::unique_ptr<CxSkinButton>> m_buttons;
    std::vector<std::unique_ptr<CWebBrowserEx>> m_pages;
    RECT m_pageRect{};
    skin::DisplayScale m_scale;
    // The link entry each button and each page was made from, in order.
    std::vector<std::size_t> m_buttonLinks;
    std::vector<std::size_t> m_pageLinks;
    bool m_pagesRevealed = false;
};

class CLauncherTranslucentDlg : public CTranslucentDialog {
public:
    static constexpr UINT kTemplate = 129;

    // Takes ownership of the background picture.
    CLauncherTranslucentDlg(Gdiplus::Bitmap* background, std::u16string_view startUrl, framework::Window* parent,
                            config::ConfigStore& config, GameUrlSink sink);

    bool PreTranslateMessage(MSG* msg) override;
    CLauncherStandardDlg* Page() const noexcept { return m_pPage; }

protected:
    CStandardDialog* CreateCompanion() override;
    bool LoadDoublePicture(framework::CImage& picture) override;

private:
    CLauncherStandardDlg* m_pPage = nullptr;
    std::u16string m_startUrl;
    config::ConfigStore& m_config;
    GameUrlSink m_sink;
};
