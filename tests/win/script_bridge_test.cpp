// window.external as the page's script engine calls it: by name, then by
// dispatch id with the arguments last first.
#include <gtest/gtest.h>
#include <windows.h>
#include <oleauto.h>

#include <functional>
#include <string>
#include <vector>

#include "game/GameDialogCallback.h"
#include "util/TextCodec.h"

namespace {

class RecordingHost : public IGameScriptHost {
public:
    void EndGameFromPage(bool relaunch) override { calls.push_back(relaunch ? "end+relaunch" : "end"); }
    void SetPageLink(const std::u16string& link) override { calls.push_back("link:" + util::Utf16ToUtf8(link)); }
    void SetPageTitle(const std::u16string& text) override { calls.push_back("title:" + util::Utf16ToUtf8(text)); }
    void ShowChatButtonAgain() override { calls.push_back("show chat button"); }
    void ForwardChatCall(DISPID id, DISPPARAMS* params) override {
        calls.push_back("chat:" + std::to_string(id) + ":" + std::to_string(params != nullptr ? params->cArgs : 0));
    }
    void RelayoutIfRestored() override { calls.push_back("relayout"); }
    void SetSoundOffFromPage(bool off) override { calls.push_back(off ? "sound off" : "sound on"); }
    void TakeScreenshotFromPage() override { calls.push_back("screenshot"); }

    std::vector<std::string> calls;
};

RecordingHost* g_host = nullptr;
IGameScriptHost* CurrentHost() { return g_host; }

// Variants that free their strings.
struct Args {
    std::vector<VARIANT> slots;
    ~Args() {
        for (VARIANT& v : slots) ::VariantClear(&v);
    }
    // Given in written order; stored last first as script engines do.
    Args& Text(const wchar_t* text) {
        VARIANT v;
        ::VariantInit(&v);
        v.vt = VT_BSTR;
        v.bstrVal = ::SysAllocString(text);
        slots.insert(slots.begin(), v);
        return *this;
    }
    Args& Int(VARTYPE type, int value) {
        VARIANT v;
        ::VariantInit(&v);
        v.vt = type;
        v.intVal = value;
        slots.insert(slots.begin(), v);
        return *this;
    }
    DISPPARAMS Params() { return DISPPARAMS{slots.data(), nullptr, static_cast<UINT>(slots.size()), 0}; }
};

class ScriptBridge : public ::testing::Test {
protected:
    void SetUp() override { g_host = &m_host; }
    void TearDown() override { g_host = nullptr; }

    HRESULT Call(DISPID id, Args& args) {
        DISPPARAMS params = args.Params();
        return m_object.Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
    }

    RecordingHost m_host;
    GameDialogCallback m_object{&CurrentHost};
};

TEST_F(ScriptBridge, NamesAreExactAndCaseSensitive) {
    struct Case {
        const wchar_t* name;
        HRESULT hr;
        DISPID id;
    } cases[] = {
        {L"JsCallClient", S_OK, 100}, {L"getGsName", S_OK, 101},     {L"getNewMsg", S_OK, 102},
        {L"Is360Game", S_OK, 103},    {L"jscallclient", E_NOTIMPL, -7}, {L"JsCallClient ", E_NOTIMPL, -7},
    };
    for (const Case& c : cases) {
        DISPID id = -7;
        LPOLESTR names[] = {const_cast<LPOLESTR>(c.name), const_cast<LPOLESTR>(L"ignored")};
        EXPECT_EQ(m_object.GetIDsOfNames(IID_NULL, names, 2, 0, &id), c.hr);
        EXPECT_EQ(id, c.id);
    }
}

TEST_F(ScriptBridge, ActionsAreReadFromIntegersAndTextsOnly) {
    struct Case {
        const char* what;
        std::function<void(Args&)> build;
        std::vector<std::string> expected;
    } cases[] = {
        {"VT_I4 6 does nothing", [](Args& a) { a.Int(VT_I4, 6).Text(L"S1"); }, {}},
        {"text 6 sets the title", [](Args& a) { a.Text(L"6").Text(L"S1"); }, {"title:S1"}},
        {"VT_INT 6 sets the title", [](Args& a) { a.Int(VT_INT, 6).Text(L"S2"); }, {"title:S2"}},
        {"VT_UINT 4 sets the link", [](Args& a) { a.Int(VT_UINT, 4).Text(L"http://x/?a=1"); }, {"link:http://x/?a=1"}},
        {"text 1 ends", [](Args& a) { a.Text(L"1"); }, {"end"}},
        {"text 2 relaunches", [](Args& a) { a.Text(L"2abc"); }, {"end+relaunch"}},
        {"text 12 is no action", [](Args& a) { a.Text(L"12").Text(L"x"); }, {}},
        {"6 without text", [](Args& a) { a.Text(L"6"); }, {}},
        {"6 with a number", [](Args& a) { a.Text(L"6").Int(VT_INT, 5); }, {}},
        {"no arguments", [](Args&) {}, {}},
        {"Chinese title", [](Args& a) { a.Text(L" 6").Text(L"服务器"); }, {"title:服务器"}},
        // Texts come as the page gave them, characters of no code page included.
        {"title beyond GBK", [](Args& a) { a.Text(L"6").Text(L"é😀雙"); }, {"title:é😀雙"}},
        {"a full-width 6 is no digit", [](Args& a) { a.Text(L"\uFF16").Text(L"x"); }, {}},
        // At most what the 256 bytes of a Chinese system held: 255, a Chinese character counting 2.
        {"longest title", [](Args& a) { a.Text(L"6").Text((L"a" + std::wstring(127, L'\u670D')).c_str()); },
         {"title:a" + [] {
              std::string s;
              for (int i = 0; i < 127; ++i) s += "服";
              return s;
          }()}},
        {"title too long", [](Args& a) { a.Text(L"6").Text(std::wstring(128, L'\u670D').c_str()); }, {}},
        {"link too long", [](Args& a) { a.Text(L"4").Text((L"http://x/" + std::wstring(247, L'y')).c_str()); }, {}},
        {"7 with 1 turns the sound off", [](Args& a) { a.Text(L"7").Text(L"1"); }, {"sound off"}},
        {"7 with 0 turns it on", [](Args& a) { a.Int(VT_INT, 7).Text(L"0"); }, {"sound on"}},
        {"7 with another text", [](Args& a) { a.Text(L"7").Text(L"on"); }, {}},
        {"7 with a number", [](Args& a) { a.Text(L"7").Int(VT_I4, 1); }, {}},
        {"7 alone", [](Args& a) { a.Text(L"7"); }, {}},
        {"8 takes a screenshot", [](Args& a) { a.Text(L"8"); }, {"screenshot"}},
        {"8 with more arguments", [](Args& a) { a.Text(L"8").Text(L"x").Int(VT_I4, 3); }, {"screenshot"}},
    };
    for (const Case& c : cases) {
        m_host.calls.clear();
        Args args;
        c.build(args);
        EXPECT_EQ(Call(100, args), S_OK) << c.what;
        EXPECT_EQ(m_host.calls, c.expected) << c.what;
    }
}

TEST_F(ScriptBridge, HostileArgumentsDoNothingAndNeverFail) {
    const std::wstring huge(1 << 20, L'9');
    struct Case {
        const char* what;
        std::function<void(Args&)> build;
    } cases[] = {
        {"VT_EMPTY", [](Args& a) { a.Int(VT_EMPTY, 0); }},
        {"VT_NULL action", [](Args& a) { a.Int(VT_NULL, 0).Text(L"x"); }},
        {"VT_NULL text", [](Args& a) { a.Text(L"6").Int(VT_NULL, 0); }},
        {"1 MB action text", [&](Args& a) { a.Text(huge.c_str()); }},
        {"1 MB title", [&](Args& a) { a.Text(L"6").Text(huge.c_str()); }},
        {"VT_R8 action", [](Args& a) { a.Int(VT_R8, 0); }},
    };
    for (DISPID id : {100, 101, 102, 103, 104, -1}) {
        for (const Case& c : cases) {
            m_host.calls.clear();
            Args args;
            c.build(args);
            EXPECT_EQ(Call(id, args), S_OK) << c.what << ' ' << id;
            for (const std::string& call : m_host.calls) {
                EXPECT_TRUE(call.rfind("chat:", 0) == 0 || call == "show chat button" || call == "relayout")
                    << c.what << ' ' << call;
            }
        }
    }
}

TEST_F(ScriptBridge, ATitleTooLongForItsBufferIsDropped) {
    const std::wstring longText(300, L'x');
    Args args;
    args.Text(L"6").Text(longText.c_str());
    Call(100, args);
    EXPECT_TRUE(m_host.calls.empty());
}

TEST_F(ScriptBridge, ChatCallsGoToTheChatWindow) {
    Args name;
    name.Text(L"GM");
    EXPECT_EQ(Call(101, name), S_OK);
    Args none;
    EXPECT_EQ(Call(102, none), S_OK);
    EXPECT_EQ(Call(103, none), S_OK);
    EXPECT_EQ(Call(999, none), S_OK);
    EXPECT_EQ(m_host.calls, (std::vector<std::string>{"show chat button", "chat:101:1", "chat:102:0", "relayout"}));
}

TEST_F(ScriptBridge, WithoutAGameWindowChatCallsAnswerFalse) {
    g_host = nullptr;
    Args args;
    args.Text(L"1");
    EXPECT_EQ(Call(100, args), S_OK);
    EXPECT_EQ(Call(101, args), S_FALSE);
    EXPECT_EQ(Call(102, args), S_FALSE);
    EXPECT_EQ(Call(103, args), S_FALSE);
}

TEST_F(ScriptBridge, ReferenceCountNeverFreesAndNeverGoesBelowZero) {
    EXPECT_EQ(m_object.AddRef(), 2u);
    EXPECT_EQ(m_object.Release(), 1u);
    EXPECT_EQ(m_object.Release(), 0u);
    EXPECT_EQ(m_object.Release(), 0u);
    IUnknown* unknown = nullptr;
    EXPECT_EQ(m_object.QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
    EXPECT_EQ(unknown, static_cast<IUnknown*>(static_cast<IDispatch*>(&m_object)));
    void* other = reinterpret_cast<void*>(1);
    EXPECT_EQ(m_object.QueryInterface(IID_IClassFactory, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
    UINT count = 7;
    EXPECT_EQ(m_object.GetTypeInfoCount(&count), E_NOTIMPL);
}

}  // namespace
