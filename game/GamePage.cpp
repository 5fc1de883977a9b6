#include "game/GamePage.h"

#include <vector>

#include "config/LauncherConfig.h"

namespace game {

namespace {

// COM identity: two interface pointers of one object answer the same IUnknown.
bool SameObject(IUnknown* a, IUnknown* b) {
    if (a == nullptr || b == nullptr) return false;
    framework::ComPtr<IUnknown> ua, ub;
    if (FAILED(a->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(ua.Put())))) return false;
    if (FAILED(b->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(ub.Put())))) return false;
    return ua.Get() == ub.Get();
}

}  // namespace

GamePage::~GamePage() {
    m_page.Unbind();
    m_browser.reset();
}

void GamePage::SetUrl(std::u16string_view url) { m_url = config::FitField(url, 256); }

bool GamePage::Create(HWND parent, const RECT& rect, int dpi) {
    m_rect = rect;
    m_browser = std::make_unique<CWebBrowserEx>();
    m_browser->SetDisplayDpi(dpi);
    m_browser->SetExternal(&m_external);
    if (!m_browser->Create(L"", 0x50001000, m_rect, parent, kBrowserId)) return false;
    m_browser->put_Width(0);
    m_browser->put_Height(0);
    m_browser->SetRedraw(false);
    m_browser->Navigate(u"about:blank");
    m_browser->AttachUIHandler();
    m_browser->put_Silent(true);
    m_browser->Navigate(m_url);
    return true;
}

void GamePage::Reload() {
    if (!m_browser) return;
    m_browser->SetRedraw(true);
    m_browser->Navigate(m_url);
}

ScriptTarget GamePage::OnDocumentComplete(const DISPPARAMS& params, const std::u16string& url,
                                          const std::u16string& maxheader) {
    const ScriptTarget target = ChooseScriptTarget(url, maxheader);
    if (target == ScriptTarget::None || !m_browser) return target;
    // Arguments arrive last first: the frame, then its address.
    const VARIANT& frameArg = params.rgvarg[1];
    IDispatch* frame = frameArg.vt == VT_DISPATCH ? frameArg.pdispVal : nullptr;
    framework::ComPtr<IDispatch> document;
    IUnknown* control = m_browser->GetControlUnknown();
    if (target == ScriptTarget::LocalNetworkPage || SameObject(frame, control)) {
        document = m_browser->get_Document();
    } else if (frame != nullptr) {
        framework::ComPtr<IWebBrowser2> frameBrowser;
        if (SUCCEEDED(frame->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(frameBrowser.Put())))) {
            frameBrowser->get_Document(document.Put());
        }
    }
    if (document) m_page.BindDocument(document.Get());
    if (target == ScriptTarget::GameDocument) {
        m_browser->put_Width(m_rect.right - m_rect.left);
        m_browser->put_Height(m_rect.bottom - m_rect.top);
    }
    m_browser->SetRedraw(true);
    return target;
}

void GamePage::CallClient(int kind, const std::string& values) {
    std::string text = std::to_string(kind);
    if (!values.empty()) text += "," + values.substr(0, 63);
    // Digits and commas only: each byte is its own character.
    std::vector<wchar_t> buffer(text.begin(), text.end());
    buffer.push_back(L'\0');
    m_page.InvokeFunction(L"clientCallJs", nullptr, buffer.data());
}

void GamePage::SendMouse(int kind, PagePoint onPage, bool shift) {
    const std::string text = MouseCallText(kind, onPage, shift);
    CallClient(kind, text.substr(text.find(',') + 1));
    m_page.InvokeFunction(L"isReady");
}

}  // namespace game
