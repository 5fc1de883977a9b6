// The client's texts on systems of every language its players have: ctest
// runs this suite once in each of the locales of Simplified-Chinese (936),
// Western (1252), Japanese (932) and Traditional-Chinese (950) systems
// (GC_LOCALE; Wine takes the system code page from it). With a package in
// GBK, in UTF-8 with and without a byte-order mark, and in Big5 named by
// codepage=950, every text reads back exactly as written, and the title band
// with the service's server and user names looks on the screen exactly as it
// does on a Chinese system: the run in 936 keeps its pictures of the band,
// the runs in the other locales compare theirs with them.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "chat/GmChatWnd.h"
#include "framework/Gdi.h"
#include "framework/Text.h"
#include "framework/WinApp.h"
#include "game/GameDialog.h"
#include "tests/support/PngWriter.h"
#include "tests/support/ZipWriter.h"
#include "tests/win/support/FakeWebBrowser.h"
#include "tests/win/support/GameWindowHarness.h"
#include "tests/win/support/MessageBoxProbe.h"
#include "tests/win/support/TempDir.h"
#include "tests/win/support/TestHttpServer.h"
#include "util/TextCodec.h"

namespace {

using namespace testing_support;
using namespace fakeie;


// What the package says, as the player must read it.
struct Texts {
    std::wstring title, closeMsg, clearFlashTitle, clearFlashMsg, notityTitle;
};

const Texts kSimplified{L"龙城霸业", L"确定要退出游戏吗？", L"清除缓存", L"清除缓存后需要重新登录，确定吗？",
                        L"龙城霸业（双击恢复）"};
const Texts kTraditional{L"龍城霸業", L"確定要退出遊戲嗎？", L"清除快取", L"清除快取後需要重新登入，確定嗎？",
                         L"龍城霸業（按兩下還原）"};

std::string Utf8(const std::wstring& text) { return util::Utf16ToUtf8(framework::FromWide(text)); }

struct PackageCase {
    const char* name;
    std::string prefix;  // before [global]
    std::string extraGlobal;
    // The texts' bytes as an operator's editor wrote them.
    std::string title, closeMsg, clearFlashTitle, clearFlashMsg, notityTitle;
    const Texts* texts;
};

const PackageCase kPackages[] = {
    {"gbk", "", "", "\xC1\xFA\xB3\xC7\xB0\xD4\xD2\xB5",
     "\xC8\xB7\xB6\xA8\xD2\xAA\xCD\xCB\xB3\xF6\xD3\xCE\xCF\xB7\xC2\xF0\xA3\xBF", "\xC7\xE5\xB3\xFD\xBB\xBA\xB4\xE6",
     "\xC7\xE5\xB3\xFD\xBB\xBA\xB4\xE6\xBA\xF3\xD0\xE8\xD2\xAA\xD6\xD8\xD0\xC2\xB5\xC7\xC2\xBC\xA3\xAC\xC8\xB7\xB6\xA8"
     "\xC2\xF0\xA3\xBF",
     "\xC1\xFA\xB3\xC7\xB0\xD4\xD2\xB5\xA3\xA8\xCB\xAB\xBB\xF7\xBB\xD6\xB8\xB4\xA3\xA9", &kSimplified},
    {"utf8", "", "", Utf8(kSimplified.title), Utf8(kSimplified.closeMsg), Utf8(kSimplified.clearFlashTitle),
     Utf8(kSimplified.clearFlashMsg), Utf8(kSimplified.notityTitle), &kSimplified},
    {"utf8-bom", "\xEF\xBB\xBF", "", Utf8(kSimplified.title), Utf8(kSimplified.closeMsg),
     Utf8(kSimplified.clearFlashTitle), Utf8(kSimplified.clearFlashMsg), Utf8(kSimplified.notityTitle), &kSimplified},
    {"big5", "", "codepage=950\r\n", "\xC0\x73\xAB\xB0\xC5\x51\xB7\x7E",
     "\xBD\x54\xA9\x77\xAD\x6E\xB0\x68\xA5\x58\xB9\x43\xC0\xB8\xB6\xDC\xA1\x48", "\xB2\x4D\xB0\xA3\xA7\xD6\xA8\xFA",
     "\xB2\x4D\xB0\xA3\xA7\xD6\xA8\xFA\xAB\xE1\xBB\xDD\xAD\x6E\xAD\xAB\xB7\x73\xB5\x6E\xA4\x4A\xA1\x41\xBD\x54\xA9\x77"
     "\xB6\xDC\xA1\x48",
     "\xC0\x73\xAB\xB0\xC5\x51\xB7\x7E\xA1\x5D\xAB\xF6\xA8\xE2\xA4\x55\xC1\xD9\xAD\xEC\xA1\x5E", &kTraditional},
};

void PrintTo(const PackageCase& p, std::ostream* out) { *out << p.name; }

// From the platform service, in UTF-8: 双 has no form in Big5, 剑 none in
// Shift-JIS.
const std::wstring kUserName = L"逍遥剑客";
const std::wstring kServerName = L"双线3服";
const std::wstring kGmName = L"客服小龙女";

std::string Document(const PackageCase& p, unsigned short port, const std::string& firstUrl = "") {
    const std::string base = "http://127.0.0.1:" + std::to_string(port);
    std::string s = p.prefix + "[global]\r\n" + p.extraGlobal + "linkCount=1\r\ntitle=" + p.title +
                    "\r\ncloseMsg=" + p.closeMsg + "\r\nclearFlashTitle=" + p.clearFlashTitle +
                    "\r\nclearFlashMsg=" + p.clearFlashMsg + "\r\nnotityTitle=" + p.notityTitle +
                    "\r\nurlplatform=" + base + "/platform/\r\nplatform=p\r\ngkey=g\r\nsign=k\r\n"
                    "maxheader=game.html\r\ntitlex=70\r\ntitley=4\r\ntitleWidth=260\r\ntitleHeight=20\r\n"
                    "titleColor=16777215\r\npicCount=2\r\ngameButtonCount=3\r\n";
    if (!firstUrl.empty()) s += "firstUrl=" + firstUrl + "\r\n";
    for (int i = 1; i <= 8; ++i) s += "edgeImage" + std::to_string(i) + "=1\r\n";
    s += "[link1]\r\ntype=4\r\n"
         "[gamePic1]\r\nwidth=8\r\nheight=28\r\n"
         "[gamePic2]\r\nx=8\r\nwidth=20\r\nheight=12\r\ninterval=2\r\n"
         "[gamebutton1]\r\ntype=5\r\nx=-30\r\ny=4\r\nimage=2\r\n"
         "[gamebutton2]\r\ntype=13\r\nx=700\r\ny=4\r\nimage=2\r\n"
         "[gamebutton3]\r\ntype=14\r\nx=-200\r\ny=4\r\nimage=2\r\n";
    return s;
}

std::string Package(const std::string& document) {
    return BuildZipString({{"config/cg.txt", document},
                           {"config/main1.png", SolidPng(20, 20, 0x000000ff)},
                           {"config/style.png", SolidPng(64, 64, 0x402010ff)},
                           {"config/logo.png", SolidPng(16, 16, 0x102030ff)}});
}

std::wstring WindowText(HWND window) {
    wchar_t text[256] = L"";
    ::GetWindowTextW(window, text, 256);
    return text;
}

// A rectangle of the screen as the player sees it.
struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    bool operator==(const Picture& other) const {
        return width == other.width && height == other.height && pixels == other.pixels;
    }
};

Picture ReadScreen(const RECT& r) {
    Picture picture;
    picture.width = r.right - r.left;
    picture.height = r.bottom - r.top;
    const HDC screen = ::GetDC(nullptr);
    const HDC memory = ::CreateCompatibleDC(screen);
    BITMAPINFO info = framework::TopDownBgra32(picture.width, picture.height);
    void* bits = nullptr;
    const HBITMAP bitmap = ::CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const HGDIOBJ old = ::SelectObject(memory, bitmap);
    ::BitBlt(memory, 0, 0, picture.width, picture.height, screen, r.left, r.top, SRCCOPY);
    ::GdiFlush();
    const auto* p = static_cast<const std::uint32_t*>(bits);
    picture.pixels.assign(p, p + picture.width * picture.height);
    for (std::uint32_t& pixel : picture.pixels) pixel &= 0x00FFFFFF;
    ::SelectObject(memory, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screen);
    return picture;
}

// Pixels of the text colour (white) and of the band's own colour.
int Count(const Picture& picture, std::uint32_t rgb) {
    int n = 0;
    for (std::uint32_t pixel : picture.pixels) n += pixel == rgb ? 1 : 0;
    return n;
}

// The band as a Chinese system shows it, kept by the run in code page 936.
std::wstring ReferencePath(const char* package) {
    std::wstring folder = TestProgramFolder() + L"\\text-locale";
    ::CreateDirectoryW(folder.c_str(), nullptr);
    return folder + L"\\band-" + std::wstring(package, package + std::char_traits<char>::length(package)) + L".raw";
}

// The title's rectangle and the user name's.
struct Band {
    Picture title, name;
    bool operator==(const Band& other) const { return title == other.title && name == other.name; }
};

void Write(std::ofstream& out, const Picture& picture) {
    out.write(reinterpret_cast<const char*>(&picture.width), sizeof picture.width);
    out.write(reinterpret_cast<const char*>(&picture.height), sizeof picture.height);
    out.write(reinterpret_cast<const char*>(picture.pixels.data()),
              static_cast<std::streamsize>(picture.pixels.size() * sizeof(std::uint32_t)));
}

void Save(const std::wstring& path, const Band& band) {
    std::ofstream out(path.c_str(), std::ios::binary | std::ios::trunc);
    Write(out, band.title);
    Write(out, band.name);
}

bool Read(std::ifstream& in, Picture& picture) {
    if (!in.read(reinterpret_cast<char*>(&picture.width), sizeof picture.width) ||
        !in.read(reinterpret_cast<char*>(&picture.height), sizeof picture.height) || picture.width <= 0 ||
        picture.height <= 0 || picture.width * picture.height > (1 << 22)) {
        return false;
    }
    picture.pixels.resize(static_cast<std::size_t>(picture.width) * picture.height);
    return static_cast<bool>(in.read(reinterpret_cast<char*>(picture.pixels.data()),
                                     static_cast<std::streamsize>(picture.pixels.size() * sizeof(std::uint32_t))));
}

bool Load(const std::wstring& path, Band& band) {
    std::ifstream in(path.c_str(), std::ios::binary);
    return Read(in, band.title) && Read(in, band.name);
}

class TextLocale : public ::testing::TestWithParam<PackageCase> {
protected:
    void SetUp() override {
        // The locale the table runs in is the one ctest asked for.
        if (const char* expected = std::getenv("GC_EXPECT_ACP")) {
            ASSERT_EQ(::GetACP(), static_cast<UINT>(std::atoi(expected)));
        }
        ASSERT_TRUE(m_fake.Registered());
        CannedReply account;
        account.body = "{\"errno\":\"0\",\"data\":{\"user_name\":\"" + Utf8(kUserName) + "\",\"gsurl\":\"http://127.0.0.1:" +
                       std::to_string(m_server.Port()) + "/chat.html\"}}";
        m_server.Serve("/platform/", account);
        CannedReply server;
        server.body = "{\"servername\":\"" + Utf8(kServerName) + "\"}";
        m_server.Serve("/platform/7", server);
    }

    void Write(const std::string& document) {
        m_dir.Write(L"config.zip", Package(document));
        ASSERT_TRUE(m_config.OpenPackage());
        ASSERT_TRUE(m_config.LoadDocument("config/cg.txt"));
        ASSERT_TRUE(m_config.ParseSettings());
    }

    void Run(const std::function<void(TestGameWindow&)>& check) {
        const std::string url = "http://127.0.0.1:" + std::to_string(m_server.Port()) + "/game.html?skey=7&x=1";
        EXPECT_TRUE(RunGameWindow(m_app, m_config, std::u16string(url.begin(), url.end()), check));
    }

    framework::WinApp m_app;
    FakeWebBrowserRegistration m_fake;
    TestHttpServer m_server;
    TempDir m_dir;
    CurrentDirectoryScope m_cwd{m_dir.Path()};
    config::ConfigStore m_config;
};

void CallExternal(IDispatch* external, const wchar_t* name, const std::vector<std::wstring>& texts) {
    DISPID id = 0;
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    ASSERT_EQ(external->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
    std::vector<VARIANT> args;
    for (auto it = texts.rbegin(); it != texts.rend(); ++it) {  // last first
        VARIANT v;
        ::VariantInit(&v);
        v.vt = VT_BSTR;
        v.bstrVal = ::SysAllocString(it->c_str());
        args.push_back(v);
    }
    DISPPARAMS params{args.data(), nullptr, static_cast<UINT>(args.size()), 0};
    external->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
    for (VARIANT& v : args) ::VariantClear(&v);
}

TEST_P(TextLocale, EveryTextReadsAsWrittenAndTheBandLooksAsOnAChineseSystem) {
    const PackageCase& p = GetParam();
    const Texts& t = *p.texts;
    Write(Document(p, m_server.Port()));
    MessageBoxWatcher boxes(IDCANCEL);
    Run([&](TestGameWindow& w) {
        PumpUntil([&] { return LookupsDone(w); });
        ASSERT_TRUE(LookupsDone(w));
        EXPECT_EQ(WindowText(w.Hwnd()), t.title);
        EXPECT_EQ(w.Frame().UserName(), std::u16string(kUserName.begin(), kUserName.end()));
        const std::wstring band = t.title + kServerName;
        EXPECT_EQ(w.Frame().Title(), std::u16string(band.begin(), band.end()));

        // The title band on the screen: the title with the server name, and
        // the user name left of its anchor.
        ::RedrawWindow(w.Hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        PumpUntil([] { return false; }, 300);
        RECT title = w.Frame().BandRect();
        RECT name{600, title.top, 700, title.bottom};
        for (RECT* r : {&title, &name}) ::MapWindowPoints(w.Hwnd(), nullptr, reinterpret_cast<POINT*>(r), 2);
        const Band shown{ReadScreen(title), ReadScreen(name)};
        EXPECT_GT(Count(shown.title, 0xFFFFFF), 40) << "the title is drawn in white";
        EXPECT_GT(Count(shown.name, 0xFFFFFF), 20) << "so is the user name";
        if (::GetACP() == 936) {
            Save(ReferencePath(p.name), shown);
        } else {
            Band chinese;
            ASSERT_TRUE(Load(ReferencePath(p.name), chinese)) << "no picture of the band from the run in code page 936";
            EXPECT_TRUE(shown == chinese) << "the band differs from the one a Chinese system shows";
        }
        // The same texts look the same whichever encoding the package was saved in.
        Band gbk;
        if (p.texts == &kSimplified && Load(ReferencePath("gbk"), gbk)) {
            EXPECT_TRUE(shown == gbk);
        }

        // The questions and the notification-area tip.
        ::SendMessageW(w.Hwnd(), WM_COMMAND, CGameDialog::kCommandClose, 0);
        ::SendMessageW(w.Hwnd(), WM_COMMAND, CGameDialog::kCommandClearCache, 0);
        w.HideToTray();
        EXPECT_EQ(std::wstring(w.Tray().Icon().Tip()), t.notityTitle);
        ::SendMessageW(w.Hwnd(), game::kTrayMessage, game::kTrayIconId, WM_LBUTTONUP);

        // A page sets the title; the chat page names its window and the GM button.
        FakeWebBrowser* page = FakeWebBrowser::ForHost(w.Browser()->Hwnd());
        ASSERT_NE(page, nullptr);
        IDispatch* external = nullptr;
        ASSERT_TRUE(SUCCEEDED(w.Browser()->UIController().GetExternal(&external)));
        CallExternal(external, L"JsCallClient", {L"6", L"二区·風雲"});
        const std::wstring pageTitle = t.title + L"-二区·風雲";
        EXPECT_EQ(w.Frame().Title(), std::u16string(pageTitle.begin(), pageTitle.end()));
        CGmChatWnd* chat = w.ChatWindow();
        ASSERT_NE(chat, nullptr);
        IDispatch* chatExternal = nullptr;
        ASSERT_TRUE(SUCCEEDED(chat->Browser()->UIController().GetExternal(&chatExternal)));
        CallExternal(chatExternal, L"getGsName", {kGmName});
        EXPECT_EQ(WindowText(chat->Hwnd()), kGmName);
        EXPECT_EQ(WindowText(w.FindButtonByType(14)->Hwnd()), kGmName);
    });
    const std::vector<SeenMessageBox> seen = boxes.Seen();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].caption, t.title);
    EXPECT_EQ(seen[0].text, t.closeMsg);
    EXPECT_EQ(seen[1].caption, t.clearFlashTitle);
    EXPECT_EQ(seen[1].text, t.clearFlashMsg);
}

TEST_P(TextLocale, RefusalsAreToldUnderTheTitle) {
    const PackageCase& p = GetParam();
    m_server.Serve("/platform/", {CannedReply::Kind::Normal, 500, "{}"});
    m_server.Serve("/platform/7", {CannedReply::Kind::Normal, 503, "{}"});
    Write(Document(p, m_server.Port()));
    MessageBoxWatcher boxes(IDOK);
    // The boxes may still be open when the check ends (it can run inside the
    // first one's loop); both have been shown once the window is gone.
    Run([&](TestGameWindow& w) { PumpUntil([&] { return LookupsDone(w); }); });
    std::vector<std::wstring> texts;
    for (const SeenMessageBox& box : boxes.Seen()) {
        EXPECT_EQ(box.caption, p.texts->title);
        texts.push_back(box.text);
    }
    std::sort(texts.begin(), texts.end());
    std::vector<std::wstring> expected{L"访问用户名url失败", L"访问当前服务器名失败"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(texts, expected);
}

INSTANTIATE_TEST_SUITE_P(Packages, TextLocale, ::testing::ValuesIn(kPackages),
                         [](const ::testing::TestParamInfo<PackageCase>& info) {
                             std::string name = info.param.name;
                             for (char& c : name) c = c == '-' ? '_' : c;
                             return name;
                         });

// The whole program, started in the same locale: the package an editor
// saved as UTF-8 with a byte-order mark, which once kept the client from
// starting at all.
TEST(TextLocaleProgram, AUtf8PackageWithAByteOrderMarkOpensWithItsTitleAndQuestion) {
    TestHttpServer server;
    CannedReply account;
    account.body = "{\"errno\":\"0\",\"data\":{\"user_name\":\"" + Utf8(kUserName) + "\"}}";
    server.Serve("/platform/", account);
    CannedReply serverName;
    serverName.body = "{\"servername\":\"" + Utf8(kServerName) + "\"}";
    server.Serve("/platform/7", serverName);
    TempDir dir;
    const PackageCase& p = kPackages[2];
    const std::string url = "http://127.0.0.1:" + std::to_string(server.Port()) + "/game.html?skey=7&x=1";
    dir.Write(L"config.zip", Package(Document(p, server.Port(), url)));
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(StartClient(dir.Path(), process));
    HWND window = nullptr;
    for (int i = 0; i < 600 && window == nullptr; ++i) {
        HWND candidate = ::FindWindowW(nullptr, kSimplified.title.c_str());
        DWORD pid = 0;
        if (candidate != nullptr) ::GetWindowThreadProcessId(candidate, &pid);
        if (pid == process.dwProcessId && ::GetDlgItem(candidate, 170) != nullptr) {
            window = candidate;
        } else {
            ::Sleep(50);
        }
    }
    EXPECT_NE(window, nullptr) << "no game window titled with the package's title";
    if (window != nullptr) {
        wchar_t title[64] = L"";
        ::InternalGetWindowText(window, title, 64);
        EXPECT_EQ(std::wstring(title), kSimplified.title);
        ::PostMessageW(window, WM_COMMAND, CGameDialog::kCommandClose, 0);
        SeenMessageBox box;
        ASSERT_TRUE(CloseNextMessageBox(process.dwProcessId, 10000, box, IDCANCEL));
        EXPECT_EQ(box.caption, kSimplified.title);
        EXPECT_EQ(box.text, kSimplified.closeMsg);
    }
    ::TerminateProcess(process.hProcess, 0);
    ::WaitForSingleObject(process.hProcess, 10000);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
}

}  // namespace
