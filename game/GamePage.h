#pragma once
// The game page in the game window: the browser that hosts it, the page's
// window.external objects (the game page's and the GM chat page's, whose
// calls the window answers as IGameScriptHost), the document the window's
// own calls go to, and those calls (clientCallJs, the right mouse button).
#include <windows.h>

#include <memory>
#include <string>
#include <string_view>

#include "game/GameDialogCallback.h"
#include "game/GameRules.h"
#include "web/WebBrowser.h"
#include "web/WebPage.h"

namespace game {

class GamePage {
public:
    static constexpr UINT kBrowserId = 170;

    // `host` finds the game window for both pages' script objects.
    explicit GamePage(GameDialogCallback::HostResolver host) noexcept : m_external(host), m_chatExternal(host) {}
    // The browser goes before the script objects its pages use.
    ~GamePage();
    GamePage(const GamePage&) = delete;
    GamePage& operator=(const GamePage&) = delete;

    // The game page; an address longer than 255 (util::FieldLength) is cut.
    void SetUrl(std::u16string_view url);
    std::u16string& Url() noexcept { return m_url; }
    const std::u16string& Url() const noexcept { return m_url; }

    // The browser at `rect`, drawn at `dpi`, loading the game page; the page
    // shows once its document is complete.
    bool Create(HWND parent, const RECT& rect, int dpi);
    void Reload();
    // A document of the page or of one of its frames is complete: the one the
    // window's calls go to is bound, and the game page shown. Answers what
    // the address was taken for.
    ScriptTarget OnDocumentComplete(const DISPPARAMS& params, const std::u16string& url,
                                    const std::u16string& maxheader);

    // The page function "clientCallJs" with the kind and, when given, more values.
    void CallClient(int kind, const std::string& values);
    // A right button press (2) or release (3) at `onPage`, in the page's units.
    void SendMouse(int kind, PagePoint onPage, bool shift);

    CWebBrowserEx* Browser() const noexcept { return m_browser.get(); }
    HWND BrowserHwnd() const noexcept { return m_browser ? m_browser->Hwnd() : nullptr; }
    CWebPage& Page() noexcept { return m_page; }
    // The GM chat page's window.external.
    IDispatch* ChatPageObject() noexcept { return &m_chatExternal; }

private:
    GameDialogCallback m_external;
    GameDialogCallback m_chatExternal;
    std::unique_ptr<CWebBrowserEx> m_browser;
    CWebPage m_page;
    std::u16string m_url;
    RECT m_rect{};
};

}  // namespace game
