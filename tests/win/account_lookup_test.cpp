// The account lookups end to end against a server of the test's own: the
// exact addresses sent, the status rule, the reply rules and the fields
// left alone by every failure.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "config/LauncherConfig.h"
#include "config/SettingsDocument.h"
#include "framework/SystemFunction.h"
#include "game/AccountLookup.h"
#include "game/Lookups.h"
#include "tests/win/support/TestHttpServer.h"

namespace {

using testing_support::CannedReply;
using testing_support::TestHttpServer;
using Kind = CannedReply::Kind;

CannedReply ByteASecond(const std::string& body) {
    CannedReply reply{Kind::Trickle, 200, body};
    reply.trickleMs = 1000;
    return reply;
}

const wchar_t kUserNameFailure[] = L"访问用户名url失败";
const wchar_t kServerNameFailure[] = L"访问当前服务器名失败";
const wchar_t kChatFailure[] = L"获取GS聊天接口";

framework::HttpLimits ShortLimits() {
    framework::HttpLimits limits;
    limits.operationTimeoutMs = 300;
    limits.totalTimeoutMs = 1000;
    limits.maxBodyBytes = 4096;
    return limits;
}

class AccountLookups : public ::testing::Test {
protected:
    void SetUp() override {
        m_settings = config::GlobalSettings{};
        m_settings.codepage = 936;
        config::CopyField(m_settings.urlplatform, m_server.Url("/api").c_str());
        config::CopyField(m_settings.platform, "qq");
        config::CopyField(m_settings.gkey, "g1");
        config::CopyField(m_settings.skey, "s999999");
        config::CopyField(m_settings.sign, "SECRET");
        m_serverNumber = game::ApplyServerKey(u"http://g.example/index.html?id=7&skey=12&t=3", m_settings);
    }

    std::string LastRequestLine() const {
        const auto requests = m_server.Requests();
        return requests.empty() ? std::string() : requests.back().line;
    }
    bool UserNameUntouched() const { return m_userName == u"untouched user"; }
    bool ServerNameUntouched() const { return m_serverName == u"untouched server"; }

    TestHttpServer m_server;
    config::GlobalSettings m_settings;
    std::string m_serverNumber;
    std::u16string m_userName = u"untouched user";
    std::u16string m_serverName = u"untouched server";
    std::u16string m_titleText = u"AB";
};

TEST_F(AccountLookups, UserNameLookupSendsTheSignedAddressAndTakesTheName) {
    m_server.Serve("/api", {Kind::Normal, 200, R"({"errno":"0","data":{"user_name":"player_01"}})"});
    const game::LookupOutcome outcome = game::LookupUserName(m_settings, m_userName);
    EXPECT_TRUE(outcome.taken);
    EXPECT_EQ(outcome.failureText, nullptr);
    EXPECT_EQ(LastRequestLine(),
              "GET /api?platform=qq&gkey=g1&skey=s12&type=1&sign=77cc4a9cec411a871fb879c56a731b5c HTTP/1.1");
    EXPECT_EQ(m_userName, u"player_01");
    for (const auto& request : m_server.Requests()) {
        EXPECT_EQ(request.line.find("SECRET"), std::string::npos);
        for (const std::string& header : request.headers) EXPECT_EQ(header.find("SECRET"), std::string::npos);
    }
}

TEST_F(AccountLookups, UserNameFailuresLeaveTheNameAlone) {
    struct Case {
        const char* what;
        CannedReply reply;
        const wchar_t* failureText;
    } cases[] = {
        {"errno number", {Kind::Normal, 200, R"({"errno":0,"data":{"user_name":"a"}})"}, nullptr},
        {"errno 1", {Kind::Normal, 200, R"({"errno":"1","data":{"user_name":"a"}})"}, nullptr},
        {"name not text", {Kind::Normal, 200, R"({"errno":"0","data":{"user_name":7}})"}, nullptr},
        {"not json", {Kind::Normal, 200, "<html>oops</html>"}, nullptr},
        {"404", {Kind::Normal, 404, R"({"errno":"0","data":{"user_name":"a"}})"}, kUserNameFailure},
        {"500", {Kind::Normal, 500, R"({"errno":"0","data":{"user_name":"a"}})"}, kUserNameFailure},
        {"302 nowhere", {Kind::Normal, 302, R"({"errno":"0","data":{"user_name":"a"}})"}, kUserNameFailure},
        {"garbage", {Kind::Garbage, 200, "\x01\x02 not http at all"}, nullptr},
        {"closes early", {Kind::CloseEarly}, nullptr},
        {"hangs", {Kind::Hang}, nullptr},
        {"hangs in body", {Kind::HangInBody, 200, R"({"errno":"0","data":{"user_name":"a"}})"}, nullptr},
        {"too large", {Kind::Normal, 200, R"({"errno":"0","data":{"user_name":"a"}})" + std::string(5000, ' ')},
         nullptr},
        {"50 MB", {Kind::Normal, 200, std::string(50 << 20, '{')}, nullptr},
        {"a byte a second", ByteASecond(R"({"errno":"0","data":{"user_name":"a"}})"), nullptr},
        {"redirect loop", {Kind::Normal, 302, "", "Location: /api?again\r\n"}, nullptr},
        {"only a carriage return", {Kind::Normal, 200, "\r"}, nullptr},
        {"cut after a carriage return", {Kind::Normal, 200, "{\"errno\":\"0\",\r"}, nullptr},
        {"deep", {Kind::Normal, 200, std::string(100000, '[') + std::string(100000, ']')}, nullptr},
        {"wrong types everywhere", {Kind::Normal, 200, R"({"errno":[],"data":"user_name"})"}, nullptr},
        {"data not an object", {Kind::Normal, 200, R"({"errno":"0","data":["user_name","a"]})"}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_server.Serve("/api", c.reply);
        const game::LookupOutcome outcome = game::LookupUserName(m_settings, m_userName, ShortLimits());
        EXPECT_FALSE(outcome.taken);
        if (c.failureText != nullptr) {
            ASSERT_NE(outcome.failureText, nullptr);
            EXPECT_STREQ(outcome.failureText, c.failureText);
        }
        EXPECT_TRUE(UserNameUntouched());
    }
}

TEST_F(AccountLookups, ATrailingCarriageReturnIsOnlyABlank) {
    m_server.Serve("/api", {Kind::Normal, 200, "{\"errno\":\"0\",\"data\":{\"user_name\":\"a\"}}\r"});
    EXPECT_TRUE(game::LookupUserName(m_settings, m_userName, ShortLimits()).taken);
    EXPECT_EQ(m_userName, u"a");
    m_server.Serve("/api12", {Kind::Normal, 200, "{\"servername\":\"C\"}\r\n\r"});
    EXPECT_TRUE(game::LookupServerName(m_settings, m_serverNumber, m_serverName, m_titleText, ShortLimits()).taken);
    EXPECT_EQ(m_titleText, u"ABC");
}

TEST_F(AccountLookups, ServerNameLookupAppendsTheNameToTheTitle) {
    m_server.Serve("/api12", {Kind::Normal, 200, R"({"servername":"C","errno":"5"})"});
    const game::LookupOutcome outcome = game::LookupServerName(m_settings, m_serverNumber, m_serverName, m_titleText);
    EXPECT_TRUE(outcome.taken);
    EXPECT_EQ(LastRequestLine(), "GET /api12 HTTP/1.1");
    EXPECT_EQ(m_serverName, u"C");
    EXPECT_EQ(m_titleText, u"ABC");

    // With no server number the address is the platform's alone.
    m_server.Serve("/api", {Kind::Normal, 200, R"({"servername":"D"})"});
    EXPECT_TRUE(game::LookupServerName(m_settings, "", m_serverName, m_titleText).taken);
    EXPECT_EQ(LastRequestLine(), "GET /api HTTP/1.1");
    EXPECT_EQ(m_titleText, u"ABCD");
}

TEST_F(AccountLookups, ALongServerNameIsCutToTheTitleNotPastIt) {
    const std::string longName(200, 'N');
    m_server.Serve("/api12", {Kind::Normal, 200, R"({"servername":")" + longName + R"("})"});
    m_titleText = std::u16string(100, u'T');
    ASSERT_TRUE(game::LookupServerName(m_settings, m_serverNumber, m_serverName, m_titleText).taken);
    EXPECT_EQ(m_serverName, std::u16string(200, u'N'));
    EXPECT_EQ(m_titleText, std::u16string(100, u'T') + std::u16string(155, u'N'));
}

TEST_F(AccountLookups, ServerNameFailuresLeaveNameAndTitleAlone) {
    struct Case {
        const char* what;
        CannedReply reply;
        const wchar_t* failureText;
    } cases[] = {
        {"number", {Kind::Normal, 200, R"({"servername":12})"}, nullptr},
        {"absent", {Kind::Normal, 200, R"({"name":"C"})"}, nullptr},
        {"404", {Kind::Normal, 404, R"({"servername":"C"})"}, kServerNameFailure},
        {"500", {Kind::Normal, 500, R"({"servername":"C"})"}, kServerNameFailure},
        {"hangs", {Kind::Hang}, nullptr},
        {"a byte a second", ByteASecond(R"({"servername":"C"})"), nullptr},
        {"redirect loop", {Kind::Normal, 302, "", "Location: /api12\r\n"}, nullptr},
        {"only a carriage return", {Kind::Normal, 200, "\r"}, nullptr},
        {"wrong types", {Kind::Normal, 200, R"({"servername":{"servername":"C"}})"}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_server.Serve("/api12", c.reply);
        const game::LookupOutcome outcome =
            game::LookupServerName(m_settings, m_serverNumber, m_serverName, m_titleText, ShortLimits());
        EXPECT_FALSE(outcome.taken);
        if (c.failureText != nullptr) {
            ASSERT_NE(outcome.failureText, nullptr);
            EXPECT_STREQ(outcome.failureText, c.failureText);
        }
        EXPECT_TRUE(ServerNameUntouched());
        EXPECT_EQ(m_titleText, u"AB");
    }
}

TEST_F(AccountLookups, ChatLookupSignsTypeTwoAndIgnoresErrno) {
    struct Case {
        const char* what;
        CannedReply reply;
        bool taken;
        const wchar_t* failureText;
    } cases[] = {
        {"plain", {Kind::Normal, 200, R"({"data":{"gsurl":"http://gs.example/chat?a=1"}})"}, true, nullptr},
        {"errno 1", {Kind::Normal, 200, R"({"errno":"1","data":{"gsurl":"http://gs.example/chat?a=1"}})"}, true,
         nullptr},
        {"empty", {Kind::Normal, 200, R"({"data":{"gsurl":""}})"}, false, nullptr},
        {"data array", {Kind::Normal, 200, R"({"data":[{"gsurl":"http://gs.example/"}]})"}, false, nullptr},
        {"gsurl number", {Kind::Normal, 200, R"({"data":{"gsurl":5}})"}, false, nullptr},
        {"302 nowhere", {Kind::Normal, 302, R"({"data":{"gsurl":"http://gs.example/"}})"}, false, kChatFailure},
        {"500", {Kind::Normal, 500, R"({"data":{"gsurl":"http://gs.example/"}})"}, false, kChatFailure},
        {"redirect loop",
         {Kind::Normal, 302, "", "Location: /api?platform=qq&gkey=g1&skey=s12&type=2&sign=f15d1c5065a121e479dbdbf58d74b008\r\n"},
         false, nullptr},
        {"a byte a second", ByteASecond(R"({"data":{"gsurl":"http://gs.example/"}})"), false, nullptr},
        {"50 MB", {Kind::Normal, 200, std::string(50 << 20, ' ')}, false, nullptr},
        {"ends in a carriage return", {Kind::Normal, 200, "{\"data\":{\"gsurl\":\"http://gs.example/chat?a=1\"}}\r"},
         true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_server.Serve("/api", c.reply);
        std::u16string chatUrl = u"untouched";
        const game::LookupOutcome outcome = game::LookupChatUrl(m_settings, chatUrl, ShortLimits());
        EXPECT_EQ(LastRequestLine(),
                  "GET /api?platform=qq&gkey=g1&skey=s12&type=2&sign=f15d1c5065a121e479dbdbf58d74b008 HTTP/1.1");
        EXPECT_EQ(outcome.taken, c.taken);
        EXPECT_EQ(chatUrl, c.taken ? u"http://gs.example/chat?a=1" : u"untouched");
        if (c.failureText != nullptr) {
            ASSERT_NE(outcome.failureText, nullptr);
            EXPECT_STREQ(outcome.failureText, c.failureText);
        } else {
            EXPECT_EQ(outcome.failureText, nullptr);
        }
    }
}

TEST_F(AccountLookups, LongAddressesGoOutAndComeBackWhole) {
    // Far beyond the 250 characters an address was once held in.
    const std::string longKey(240, 'k');
    config::CopyField(m_settings.gkey, longKey.c_str());
    const std::string chatPage = "http://gs.example/chat?token=" + std::string(400, 't');
    m_server.Serve("/api", {Kind::Normal, 200, R"({"data":{"gsurl":")" + chatPage + R"("}})"});
    std::u16string chatUrl;
    ASSERT_TRUE(game::LookupChatUrl(m_settings, chatUrl).taken);
    EXPECT_EQ(chatUrl, std::u16string(chatPage.begin(), chatPage.end()));
    const std::string url = game::BuildSignedUrl(m_settings, '2');
    ASSERT_EQ(url.compare(0, m_server.Url("").size(), m_server.Url("")), 0);
    EXPECT_EQ(LastRequestLine(), "GET " + url.substr(m_server.Url("").size()) + " HTTP/1.1");
    EXPECT_NE(LastRequestLine().find("&gkey=" + longKey + "&skey=s12&type=2&sign="), std::string::npos);
}

// Names come as UTF-8 and stay whole, whatever the system's code page: a
// Chinese name on a Western or Japanese system, and characters no code page
// of the system has.
TEST_F(AccountLookups, NamesArriveWholeAndTheTitleIsCutAtAWholeCharacter) {
    m_server.Serve("/api", {Kind::Normal, 200, R"({"errno":"0","data":{"user_name":"\u73a9\u5bb6\u00e9\ud83d\ude00"}})"});
    ASSERT_TRUE(game::LookupUserName(m_settings, m_userName).taken);
    EXPECT_EQ(m_userName, u"\u73A9\u5BB6\u00E9\U0001F600");  // 玩家é😀

    // A title of 254 leaves room for half of 双 only: none of it is added.
    m_server.Serve("/api12", {Kind::Normal, 200, "{\"servername\":\"\xe5\x8f\x8c\xe7\xba\xbf\"}"});
    m_titleText = std::u16string(254, u'T');
    ASSERT_TRUE(game::LookupServerName(m_settings, m_serverNumber, m_serverName, m_titleText).taken);
    EXPECT_EQ(m_serverName, u"\u53CC\u7EBF");  // 双线, which code page 950 has no form for
    EXPECT_EQ(m_titleText, std::u16string(254, u'T'));

    m_titleText = std::u16string(252, u'T');
    ASSERT_TRUE(game::LookupServerName(m_settings, m_serverNumber, m_serverName, m_titleText).taken);
    EXPECT_EQ(m_titleText, std::u16string(252, u'T') + u"\u53CC");
}

// The request line as a service reading its query sees it: %XX decoded.
std::string Decoded(const std::string& line) {
    std::string out;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '%' && i + 2 < line.size()) {
            out.push_back(static_cast<char>(std::stoi(line.substr(i + 1, 2), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(line[i]);
        }
    }
    return out;
}

// The service hashes the bytes it is sent: a package's non-ASCII keys go out
// as the package holds them (GBK or UTF-8), and so does a server number from
// the game address, whatever the system's code page. Windows sends them raw;
// Wine's WinINet cannot send bytes that are no text of the system's code
// page, and gets them percent-escaped (framework/WineInternet.h): on a
// Chinese system a GBK package's line is raw there too, as it has always been.
TEST_F(AccountLookups, NonAsciiKeysReachTheServiceAsThePackageHoldsThem) {
    struct Case {
        const char* what;
        std::string keys;
        std::string line;
    } cases[] = {
        {"GBK", "platform=\xc6\xbd\xcc\xa8\ngkey=\xd3\xce\xcf\xb7\nsign=\xc3\xdc\xd4\xbf\n",
         "GET /api?platform=\xc6\xbd\xcc\xa8&gkey=\xd3\xce\xcf\xb7&skey=s\xd2\xbb\xc7\xf8&type=1"
         "&sign=fa0ad9bc8a40eba42c4ce1b3a80bfa41 HTTP/1.1"},
        {"UTF-8", "platform=\xe5\xb9\xb3\xe5\x8f\xb0\ngkey=\xe6\xb8\xb8\xe6\x88\x8f\nsign=\xe5\xaf\x86\xe9\x92\xa5\n",
         "GET /api?platform=\xe5\xb9\xb3\xe5\x8f\xb0&gkey=\xe6\xb8\xb8\xe6\x88\x8f&skey=s\xe4\xb8\x80\xe5\x8c\xba"
         "&type=1&sign=4a4037acbf95959a2e545de1103fa75c HTTP/1.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = "[global]\nlinkCount=1\nurlplatform=" + m_server.Url("/api") + "\n" + c.keys;
        config::SettingsDocument document;
        ASSERT_TRUE(document.Load(text.data(), text.size()));
        config::LauncherConfig settings{};
        ASSERT_TRUE(config::ParseSettings(document, settings));
        game::ApplyServerKey(u"http://g.example/game.html?skey=\u4E00\u533A&t=1", settings.global);  // 一区
        m_server.Serve("/api", {Kind::Normal, 200, R"({"errno":"0","data":{"user_name":"a"}})"});
        ASSERT_TRUE(game::LookupUserName(settings.global, m_userName).taken);
        EXPECT_EQ(Decoded(LastRequestLine()), c.line);
        if (!framework::RunningUnderWine() || (::GetACP() == 936 && std::string(c.what) == "GBK")) {
            EXPECT_EQ(LastRequestLine(), c.line);
        }
    }
}

}  // namespace
