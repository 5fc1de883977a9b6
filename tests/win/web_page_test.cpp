// Calls into page script through a stand-in document: argument splitting
// and order, results, and the recorded failures.
#include <gtest/gtest.h>
#include <windows.h>
#include <exdisp.h>

#include <string>
#include <vector>

#include "framework/ComPtr.h"
#include "tests/win/support/FakeWebBrowser.h"
#include "web/WebPage.h"

namespace {

using framework::ComPtr;

const std::wstring kPrefix = L"JSCall Error:\n";

class WebPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_registration.Registered());
        ASSERT_HRESULT_SUCCEEDED(::CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IWebBrowser2,
                                                    reinterpret_cast<void**>(m_browser.Put())));
        m_fake = fakeie::FakeWebBrowser::Find(m_browser.Get());
        ASSERT_NE(m_fake, nullptr);
        m_document = Load(L"http://game.example/game.html");
    }
    void TearDown() override {
        m_browser.Reset();
        EXPECT_EQ(fakeie::FakeWebBrowser::LiveCount(), 0u);
    }

    // A frame with a page that defines the client's two functions.
    fakeie::FakeDocument* Load(const wchar_t* url) {
        fakeie::FakeWebBrowser* frame = m_fake->AddFrame();
        if (!frame->Load(url)) return nullptr;
        frame->Document()->DefineFunction(L"clientCallJs");
        frame->Document()->DefineFunction(L"isReady");
        return frame->Document();
    }
    static std::vector<std::wstring> Texts(const fakeie::ScriptCall& call) {
        std::vector<std::wstring> texts;
        for (const auto& arg : call.args) {
            EXPECT_EQ(arg.Type(), VT_BSTR);
            texts.push_back(arg.Text());
        }
        return texts;
    }

    fakeie::FakeWebBrowserRegistration m_registration;
    ComPtr<IWebBrowser2> m_browser;
    fakeie::FakeWebBrowser* m_fake = nullptr;
    fakeie::FakeDocument* m_document = nullptr;
    CWebPage m_page;
};

TEST_F(WebPageTest, PiecesArriveAsStringsInWrittenOrder) {
    struct Case {
        const wchar_t* text;
        std::vector<std::wstring> pieces;
    };
    const Case cases[] = {
        {L"0,5,7,1", {L"0", L"5", L"7", L"1"}},
        {L"1,,2", {L"1", L"2"}},
        {L",a,", {L"a"}},
        {L"", {}},
        {L",,,", {}},
        {L"a b;c", {L"a b;c"}},
        {L"-1", {L"-1"}},
        // As the page gets them, whatever the system's code page.
        {L"\u670D,\u00E9\U0001F600", {L"\u670D", L"\u00E9\U0001F600"}},
        // More than eight: the first eight go, the rest is dropped.
        {L"1,2,3,4,5,6,7,8,9,10", {L"1", L"2", L"3", L"4", L"5", L"6", L"7", L"8"}},
    };
    ASSERT_TRUE(m_page.BindDocument(m_document->Dispatch()));
    for (const Case& c : cases) {
        std::wstring buffer = c.text;
        ASSERT_TRUE(m_page.InvokeFunction(L"clientCallJs", nullptr, &buffer[0]));
        const fakeie::ScriptCall& call = m_document->ScriptCalls().back();
        EXPECT_EQ(call.name, L"clientCallJs");
        EXPECT_EQ(call.flags, DISPATCH_METHOD);
        EXPECT_EQ(Texts(call), c.pieces);
        // Last-first in the argument array: slot 0 holds the last piece.
        if (!c.pieces.empty()) {
            EXPECT_EQ(call.rawTexts.front(), c.pieces.back());
        }
    }
    EXPECT_TRUE(m_page.LastError().empty());
}

TEST_F(WebPageTest, ArgumentTextIsSplitInPlace) {
    ASSERT_TRUE(m_page.BindDocument(m_document->Dispatch()));
    wchar_t buffer[] = L"0,5,7,1";
    ASSERT_TRUE(m_page.InvokeFunction(L"clientCallJs", nullptr, buffer));
    EXPECT_STREQ(buffer, L"0");
    EXPECT_STREQ(buffer + 4, L"7");
}

TEST_F(WebPageTest, AbsentTextCallsWithNoArgumentsAndResultIsHandedBack) {
    ASSERT_TRUE(m_page.BindDocument(m_document->Dispatch()));
    VARIANT result;
    ::VariantInit(&result);
    ASSERT_TRUE(m_page.InvokeFunction(L"isReady", &result));
    EXPECT_TRUE(m_document->ScriptCalls().back().args.empty());
    EXPECT_EQ(m_document->ScriptCalls().back().name, L"isReady");
    EXPECT_EQ(V_VT(&result), VT_I4);  // the stand-in answers its argument count
    EXPECT_EQ(V_I4(&result), 0);

    wchar_t two[] = L"a,b";
    ASSERT_TRUE(m_page.InvokeFunction(L"clientCallJs", &result, two));
    EXPECT_EQ(V_I4(&result), 2);
}

TEST_F(WebPageTest, UnknownFunctionRecordsTheSystemTextAndLaterSuccessKeepsIt) {
    ASSERT_TRUE(m_page.BindDocument(m_document->Dispatch()));
    wchar_t args[] = L"1,2";
    EXPECT_FALSE(m_page.InvokeFunction(L"noSuchFunction", nullptr, args));
    EXPECT_TRUE(m_document->ScriptCalls().empty());
    EXPECT_STREQ(args, L"1,2");  // resolving failed before any splitting

    // The system's text for the code where it has one (Windows), the fixed
    // fallback where it has none (Wine has no text for DISP_E_UNKNOWNNAME).
    wchar_t* text = nullptr;
    std::wstring systemText = L"FormatMessage Netive Error";
    if (::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                         nullptr, static_cast<DWORD>(DISP_E_UNKNOWNNAME), LANG_SYSTEM_DEFAULT,
                         reinterpret_cast<wchar_t*>(&text), 0, nullptr) != 0) {
        systemText = text;
    }
    if (text != nullptr) ::LocalFree(text);
    EXPECT_EQ(m_page.LastError(), kPrefix + systemText);

    EXPECT_TRUE(m_page.InvokeFunction(L"isReady"));
    EXPECT_EQ(m_page.LastError(), kPrefix + systemText);
}

TEST_F(WebPageTest, NothingBoundRecordsNullPointer) {
    EXPECT_FALSE(m_page.InvokeFunction(L"isReady"));
    EXPECT_EQ(m_page.LastError(), kPrefix + L"NULL pointer");
}

TEST_F(WebPageTest, BindingNullKeepsTheBoundDocument) {
    ASSERT_TRUE(m_page.BindDocument(m_document->Dispatch()));
    EXPECT_FALSE(m_page.BindDocument(nullptr));
    EXPECT_EQ(m_page.LastError(), kPrefix + L"NULL pointer");
    EXPECT_TRUE(m_page.InvokeFunction(L"isReady"));
    EXPECT_EQ(m_document->ScriptCalls().size(), 1u);
}

TEST_F(WebPageTest, BindingANonDocumentUnbindsSilently) {
    ASSERT_TRUE(m_page.BindDocument(m_document->Dispatch()));
    EXPECT_FALSE(m_page.BindDocument(m_fake->Dispatch()));
    EXPECT_TRUE(m_page.LastError().empty());
    EXPECT_FALSE(m_page.InvokeFunction(L"isReady"));
    EXPECT_EQ(m_page.LastError(), kPrefix + L"NULL pointer");
    EXPECT_TRUE(m_document->ScriptCalls().empty());
}

TEST_F(WebPageTest, CallsGoToTheLastBoundDocument) {
    fakeie::FakeDocument* second = Load(L"http://game.example/other.html");
    ASSERT_TRUE(m_page.BindDocument(m_document->Dispatch()));
    ASSERT_TRUE(m_page.BindDocument(second->Dispatch()));
    ASSERT_TRUE(m_page.InvokeFunction(L"isReady"));
    EXPECT_TRUE(m_document->ScriptCalls().empty());
    EXPECT_EQ(second->ScriptCalls().size(), 1u);
}

}  // namespace
