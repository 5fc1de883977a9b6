// The account lookups end to end against a server of the test's own: the
// exact addresses sent, the status rule, the reply rules and the fields
// left alone by every failure.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "config/LauncherConfig.h"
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
        std::memset(&m_settings, 0, sizeof m_settings);
        config::CopyField(m_settings.urlplatform, m_server.Url("/api").c_str());
        config::CopyField(m_settings.platform, "qq");
        config::CopyField(m_settings.gkey, "g1");
        config::CopyField(m_settings.skey, "s999999");
        config::CopyField(m_settings.sign, "SECRET");
        m_serverNumber = game::ApplyServerKey("http://g.example/index.html?id=7&skey=12&t=3", m_settings);
        std::memset(m_userName, 'u', sizeof m_userName);
        std::memset(m_serverName, 'n', sizeof m_serverName);
        config::CopyField(m_titleText, "AB");
        m_titleLength = 2;
    }

    std::string LastRequestLine() const {
        const auto requests = m_server.Requests();
        return requests.empty() ? std::string() : requests.back().line;
    }
    bool UserNameUntouched() const { return std::string(m_userName, sizeof m_userName) == std::string(256, 'u'); }
    bool ServerNameUntouched() const {
        return std::string(m_serverName, sizeof m_serverName) == std::string(256, 'n');
    }

    TestHttpServer m_server;
    config::GlobalSettings m_settings;
    std::string m_serverNumber;
    char m_userName[256];
    char m_serverName[256];
    char m_titleText[256];
    int m_titleLength = 0;
};

TEST_F(AccountLookups, UserNameLookupSendsTheSignedAddressAndTakesTheName) {
    m_server.Serve("/api", {Kind::Normal, 200, R"({"errno":"0","data":{"user_name":"player_01"}})"});
    const game::LookupOutcome outcome = game::LookupUserName(m_settings, m_userName);
    EXPECT_TRUE(outcome.taken);
    EXPECT_EQ(outcome.failureText, nullptr);
    EXPECT_EQ(LastRequestLine(),
              "GET /api?platform=qq&gkey=g1&skey=s12&type=1&sign=77cc4a9cec411a871fb879c56a731b5c HTTP/1.1");
    EXPECT_EQ(std::string(m_userName, sizeof m_userName), "player_01" + std::string(256 - 9, '\0'));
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
    EXPECT_STREQ(m_userName, "a");
    m_server.Serve("/api12", {Kind::Normal, 200, "{\"servername\":\"C\"}\r\n\r"});
    EXPECT_TRUE(
        game::LookupServerName(m_settings, m_serverNumber, m_serverName, m_titleText, m_titleLength, ShortLimits())
            .taken);
    EXPECT_STREQ(m_titleText, "ABC");
}

TEST_F(AccountLookups, ServerNameLookupAppendsTheNameToTheTitle) {
    m_server.Serve("/api12", {Kind::Normal, 200, R"({"servername":"C","errno":"5"})"});
    const game::LookupOutcome outcome =
        game::LookupServerName(m_settings, m_serverNumber, m_serverName, m_titleText, m_titleLength);
    EXPECT_TRUE(outcome.taken);
    EXPECT_EQ(LastRequestLine(), "GET /api12 HTTP/1.1");
    EXPECT_STREQ(m_serverName, "C");
    EXPECT_STREQ(m_titleText, "ABC");
    EXPECT_EQ(m_titleLength, 3);

    // With no server number the address is the platform's alone.
    m_server.Serve("/api", {Kind::Normal, 200, R"({"servername":"D"})"});
    EXPECT_TRUE(game::LookupServerName(m_settings, "", m_serverName, m_titleText, m_titleLength).taken);
    EXPECT_EQ(LastRequestLine(), "GET /api HTTP/1.1");
    EXPECT_STREQ(m_titleText, "ABCD");
    EXPECT_EQ(m_titleLength, 4);
}

TEST_F(AccountLookups, ALongServerNameIsCutToTheTitleNotPastIt) {
    const std::string longName(200, 'N');
    m_server.Serve("/api12", {Kind::Normal, 200, R"({"servername":")" + longName + R"("})"});
    config::CopyField(m_titleText, std::string(100, 'T').c_str());
    m_titleLength = 100;
    ASSERT_TRUE(game::LookupServerName(m_settings, m_serverNumber, m_serverName, m_titleText, m_titleLength).taken);
    EXPECT_EQ(std::string(m_serverName), longName);
    EXPECT_EQ(std::string(m_titleText), std::string(100, 'T') + std::string(155, 'N'));
    EXPECT_EQ(m_titleLength, 255);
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
            game::LookupServerName(m_settings, m_serverNumber, m_serverName, m_titleText, m_titleLength, ShortLimits());
        EXPECT_FALSE(outcome.taken);
        if (c.failureText != nullptr) {
            ASSERT_NE(outcome.failureText, nullptr);
            EXPECT_STREQ(outcome.failureText, c.failureText);
        }
        EXPECT_TRUE(ServerNameUntouched());
        EXPECT_STREQ(m_titleText, "AB");
        EXPECT_EQ(m_titleLength, 2);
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
        std::string chatUrl = "untouched";
        const game::LookupOutcome outcome = game::LookupChatUrl(m_settings, chatUrl, ShortLimits());
        EXPECT_EQ(LastRequestLine(),
                  "GET /api?platform=qq&gkey=g1&skey=s12&type=2&sign=f15d1c5065a121e479dbdbf58d74b008 HTTP/1.1");
        EXPECT_EQ(outcome.taken, c.taken);
        EXPECT_EQ(chatUrl, c.taken ? "http://gs.example/chat?a=1" : "untouched");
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
    std::string chatUrl;
    ASSERT_TRUE(game::LookupChatUrl(m_settings, chatUrl).taken);
    EXPECT_EQ(chatUrl, chatPage);
    const std::string url = game::BuildSignedUrl(m_settings, '2');
    ASSERT_EQ(url.compare(0, m_server.Url("").size(), m_server.Url("")), 0);
    EXPECT_EQ(LastRequestLine(), "GET " + url.substr(m_server.Url("").size()) + " HTTP/1.1");
    EXPECT_NE(LastRequestLine().find("&gkey=" + longKey + "&skey=s12&type=2&sign="), std::string::npos);
}

class ChineseLookups : public AccountLookups {
protected:
    void SetUp() override {
        if (::GetOEMCP() != 936) GTEST_SKIP() << "needs the Chinese code page, OEM code page is " << ::GetOEMCP();
        AccountLookups::SetUp();
    }
};

TEST_F(ChineseLookups, NamesArriveInTheOemCodePageAndTheTitleIsCutAtAWholeCharacter) {
    m_server.Serve("/api", {Kind::Normal, 200, R"({"errno":"0","data":{"user_name":"\u73a9\u5bb6"}})"});
    ASSERT_TRUE(game::LookupUserName(m_settings, m_userName).taken);
    EXPECT_STREQ(m_userName, "\xcd\xe6\xbc\xd2");  // 玩家

    // One byte of room left: half of 服 would not be a character.
    m_server.Serve("/api12", {Kind::Normal, 200, "{\"servername\":\"\xe6\x9c\x8d\xe5\x8a\xa1\"}"});
    config::CopyField(m_titleText, std::string(254, 'T').c_str());
    m_titleLength = 254;
    ASSERT_TRUE(game::LookupServerName(m_settings, m_serverNumber, m_serverName, m_titleText, m_titleLength).taken);
    EXPECT_STREQ(m_serverName, "\xb7\xfe\xce\xf1");  // 服务
    EXPECT_EQ(std::string(m_titleText), std::string(254, 'T'));
    EXPECT_EQ(m_titleLength, 254);

    config::CopyField(m_titleText, std::string(252, 'T').c_str());
    m_titleLength = 252;
    ASSERT_TRUE(game::LookupServerName(m_settings, m_serverNumber, m_serverName, m_titleText, m_titleLength).taken);
    EXPECT_EQ(std::string(m_titleText), std::string(252, 'T') + "\xb7\xfe");
    EXPECT_EQ(m_titleLength, 254);
}

}  // namespace
