// HTTP GET over WinINet against a server of the test's own on 127.0.0.1.
#include <gtest/gtest.h>
#include <windows.h>
#include <wininet.h>

#include <memory>
#include <string>

#include "framework/Http.h"
#include "tests/win/support/TestHttpServer.h"

namespace {

using framework::HttpFailure;
using framework::HttpLimits;
using framework::HttpSession;
using testing_support::CannedReply;
using testing_support::TestHttpServer;

HttpLimits Short(DWORD operationMs, DWORD totalMs, std::size_t maxBody = 1 << 20) {
    HttpLimits limits;
    limits.operationTimeoutMs = operationMs;
    limits.totalTimeoutMs = totalMs;
    limits.maxBodyBytes = maxBody;
    return limits;
}

TEST(HttpGet, SendsTheAddressOnTheRequestLineAsGiven) {
    TestHttpServer server;
    server.Serve("/api", {CannedReply::Kind::Normal, 200, R"({"errno":"0"})"});
    server.Serve("/", {CannedReply::Kind::Normal, 200, "root"});
    struct Case {
        std::string target;
        std::string line;
        std::string body;
    } cases[] = {
        {"/api?platform=qq&gkey=g1&skey=s12&type=1&sign=77cc4a9cec411a871fb879c56a731b5c",
         "GET /api?platform=qq&gkey=g1&skey=s12&type=1&sign=77cc4a9cec411a871fb879c56a731b5c HTTP/1.1",
         R"({"errno":"0"})"},
        {"/api?platform=&gkey=&skey=s&type=2&sign=x", "GET /api?platform=&gkey=&skey=s&type=2&sign=x HTTP/1.1",
         R"({"errno":"0"})"},
        {"", "GET / HTTP/1.1", "root"},
        {"/", "GET / HTTP/1.1", "root"},
    };
    const HttpSession session;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        const framework::HttpResponse response = session.Get(server.Url(c.target));
        ASSERT_TRUE(response.Ok()) << static_cast<int>(response.failure) << " error " << response.error;
        EXPECT_EQ(response.status, 200u);
        EXPECT_EQ(response.body, c.body);
        const auto requests = server.Requests();
        ASSERT_FALSE(requests.empty());
        EXPECT_EQ(requests.back().line, c.line);
        EXPECT_EQ(requests.back().Header("User-Agent"), "GameClient");
        EXPECT_EQ(requests.back().Header("Host"), "127.0.0.1:" + std::to_string(server.Port()));
    }
    EXPECT_EQ(server.Requests().size(), 4u);  // nothing answered from a cache
}

TEST(HttpGet, ReportsTheStatusAndReadsTheBodyWhateverItIs) {
    TestHttpServer server;
    struct Case {
        const char* path;
        int status;
    } cases[] = {{"/ok", 200}, {"/created", 201}, {"/missing", 404}, {"/broken", 500}, {"/moved", 302}};
    for (const Case& c : cases) server.Serve(c.path, {CannedReply::Kind::Normal, c.status, std::string("body of ") + c.path});

    const HttpSession session;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const framework::HttpResponse response = session.Get(server.Url(c.path));
        ASSERT_TRUE(response.Ok()) << response.error;
        EXPECT_EQ(response.status, static_cast<DWORD>(c.status));
        EXPECT_EQ(response.body, std::string("body of ") + c.path);
    }
}

TEST(HttpGet, FollowsRedirectsUpToTheLimit) {
    TestHttpServer server;
    // /hop0 -> /hop1 -> ... -> /hopN, each hop written differently.
    const unsigned limit = HttpSession::kMaxRedirects;
    for (unsigned i = 0; i <= limit; ++i) {
        const std::string next = "hop" + std::to_string(i + 1);
        const std::string location = i % 3 == 0   ? "/" + next + "?from=" + std::to_string(i)
                                     : i % 3 == 1 ? next
                                                  : server.Url("/" + next);
        server.Serve("/hop" + std::to_string(i), {CannedReply::Kind::Normal, i % 2 ? 301 : 302, "",
                                                  "Location: " + location + "\r\n"});
    }
    server.Serve("/hop" + std::to_string(limit + 1), {CannedReply::Kind::Normal, 200, "arrived"});
    server.Serve("/nowhere", {CannedReply::Kind::Normal, 302, "no location"});
    server.Serve("/loop", {CannedReply::Kind::Normal, 302, "", "Location: /loop\r\n"});
    server.Serve("/elsewhere", {CannedReply::Kind::Normal, 307, "", "Location: ftp://127.0.0.1/x\r\n"});
    const HttpSession session(Short(2000, 20000));

    const framework::HttpResponse followed = session.Get(server.Url("/hop1"));
    ASSERT_TRUE(followed.Ok()) << followed.error;
    EXPECT_EQ(followed.status, 200u);
    EXPECT_EQ(followed.body, "arrived");
    EXPECT_EQ(server.Requests().size(), limit + 1);
    EXPECT_EQ(server.Requests()[3].line, "GET /hop4?from=3 HTTP/1.1");  // the query went along

    const framework::HttpResponse tooMany = session.Get(server.Url("/hop0"));
    EXPECT_EQ(tooMany.failure, HttpFailure::Open);
    EXPECT_EQ(tooMany.error, static_cast<DWORD>(ERROR_HTTP_REDIRECT_FAILED));

    const framework::HttpResponse loop = session.Get(server.Url("/loop"));
    EXPECT_EQ(loop.failure, HttpFailure::Open);
    EXPECT_TRUE(loop.body.empty());

    // A redirect that names nowhere is an answer like any other.
    const framework::HttpResponse nowhere = session.Get(server.Url("/nowhere"));
    ASSERT_TRUE(nowhere.Ok()) << nowhere.error;
    EXPECT_EQ(nowhere.status, 302u);
    EXPECT_EQ(nowhere.body, "no location");

    const framework::HttpResponse elsewhere = session.Get(server.Url("/elsewhere"));
    EXPECT_EQ(elsewhere.failure, HttpFailure::Open);
    EXPECT_EQ(elsewhere.error, static_cast<DWORD>(ERROR_INTERNET_UNRECOGNIZED_SCHEME));
}

TEST(HttpGet, ARedirectLoopEndsAtTheWholeRequestDeadline) {
    TestHttpServer server;
    CannedReply slowLoop{CannedReply::Kind::Normal, 302, "", "Location: /slow-loop\r\n"};
    slowLoop.delayMs = 100;  // each hop answers well inside the step timeout
    server.Serve("/slow-loop", slowLoop);
    const framework::HttpResponse response = HttpSession(Short(2000, 250)).Get(server.Url("/slow-loop"));
    EXPECT_EQ(response.failure, HttpFailure::Open);
    EXPECT_EQ(response.error, static_cast<DWORD>(ERROR_INTERNET_TIMEOUT));
    EXPECT_LT(server.Requests().size(), HttpSession::kMaxRedirects);
}

TEST(HttpGet, AddressesThatCannotBeOpenedFail) {
    std::string deadUrl;
    {
        TestHttpServer gone;
        deadUrl = gone.Url("/api");
    }
    for (const std::string& url : {std::string(), std::string("not an address"), std::string("ftp://127.0.0.1/x"),
                                   std::string("file:///c:/windows/win.ini"), deadUrl}) {
        SCOPED_TRACE(url);
        const framework::HttpResponse response = HttpSession(Short(2000, 4000)).Get(url);
        EXPECT_EQ(response.failure, HttpFailure::Open);
        EXPECT_TRUE(response.body.empty());
    }
}

TEST(HttpGet, AServerThatClosesEarlyOrHangsFails) {
    TestHttpServer server;
    server.Serve("/close", {CannedReply::Kind::CloseEarly});
    server.Serve("/hang", {CannedReply::Kind::Hang});
    server.Serve("/hang-in-body", {CannedReply::Kind::HangInBody, 200, R"({"errno":"0")"});
    const HttpSession session(Short(300, 60000));

    const framework::HttpResponse closed = session.Get(server.Url("/close"));
    EXPECT_EQ(closed.failure, HttpFailure::Open) << "status " << closed.status;
    EXPECT_TRUE(closed.body.empty());

    const framework::HttpResponse hung = session.Get(server.Url("/hang"));
    EXPECT_EQ(hung.failure, HttpFailure::Open);
    EXPECT_NE(hung.error, 0u);

    const framework::HttpResponse hungInBody = session.Get(server.Url("/hang-in-body"));
    EXPECT_EQ(hungInBody.failure, HttpFailure::Read);
    EXPECT_EQ(hungInBody.status, 200u);
    EXPECT_TRUE(hungInBody.body.empty());
}

TEST(HttpGet, ATricklingBodyIsCutOffByTheWholeRequestDeadline) {
    TestHttpServer server;
    CannedReply trickle{CannedReply::Kind::Trickle, 200, std::string(400, 'x')};
    trickle.trickleMs = 20;  // each byte well inside the receive timeout
    server.Serve("/slow", trickle);
    const framework::HttpResponse response = HttpSession(Short(5000, 300)).Get(server.Url("/slow"));
    EXPECT_EQ(response.failure, HttpFailure::Read);
    EXPECT_EQ(response.error, static_cast<DWORD>(ERROR_INTERNET_TIMEOUT));
}

TEST(HttpGet, BodiesBeyondTheLimitAreRefused) {
    TestHttpServer server;
    server.Serve("/at-limit", {CannedReply::Kind::Normal, 200, std::string(3000, 'a')});
    server.Serve("/over-limit", {CannedReply::Kind::Normal, 200, std::string(3001, 'a')});
    server.Serve("/huge", {CannedReply::Kind::Normal, 200, std::string((1 << 20) + 1, 'a')});
    server.Serve("/50mb", {CannedReply::Kind::Normal, 200, std::string(50 << 20, 'a')});

    const HttpSession small(Short(5000, 20000, 3000));
    const framework::HttpResponse atLimit = small.Get(server.Url("/at-limit"));
    ASSERT_TRUE(atLimit.Ok()) << atLimit.error;
    EXPECT_EQ(atLimit.body.size(), 3000u);
    const framework::HttpResponse overLimit = small.Get(server.Url("/over-limit"));
    EXPECT_EQ(overLimit.failure, HttpFailure::TooLarge);
    EXPECT_TRUE(overLimit.body.empty());

    for (const char* path : {"/huge", "/50mb"}) {
        const framework::HttpResponse huge = HttpSession().Get(server.Url(path));
        EXPECT_EQ(huge.failure, HttpFailure::TooLarge) << path;
        EXPECT_TRUE(huge.body.empty());
    }
}

}  // namespace

namespace {

// What a streamed GET handed over, piece by piece.
struct Collected {
    std::string bytes;
    std::size_t pieces = 0;
    framework::HttpBodySink Sink() {
        return [this](const char* data, std::size_t size) {
            bytes.append(data, size);
            ++pieces;
            return true;
        };
    }
};

TEST(HttpGetInto, HandsTheBodyOverPieceByPieceAndKeepsNone) {
    TestHttpServer server;
    std::string body(200000, '\0');
    for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 7 + i / 251);
    server.Serve("/file", {CannedReply::Kind::Normal, 200, body});
    server.Serve("/moved", {CannedReply::Kind::Normal, 302, "", "Location: /file\r\n"});

    for (const char* path : {"/file", "/moved"}) {
        Collected collected;
        const framework::HttpResponse response =
            HttpSession(Short(5000, 20000, body.size())).GetInto(server.Url(path), collected.Sink());
        ASSERT_TRUE(response.Ok()) << path << " " << response.error;
        EXPECT_EQ(response.status, 200u);
        EXPECT_TRUE(response.body.empty());
        EXPECT_TRUE(collected.bytes == body) << path;
        EXPECT_GT(collected.pieces, 1u);
    }
}

// An endless body is refused as soon as it passes the limit, not when it ends.
TEST(HttpGetInto, StopsAtTheLimitAtOnce) {
    TestHttpServer server;
    CannedReply longer{CannedReply::Kind::HangInBody, 200, std::string(5000, 'a')};
    server.Serve("/longer", longer);
    Collected collected;
    const framework::HttpResponse response =
        HttpSession(Short(60000, 60000, 4000)).GetInto(server.Url("/longer"), collected.Sink());
    EXPECT_EQ(response.failure, HttpFailure::TooLarge);
    EXPECT_LE(collected.bytes.size(), 4000u);
}

TEST(HttpGetInto, OtherStatusesAndARefusingSinkHandOverNothingMore) {
    TestHttpServer server;
    server.Serve("/missing", {CannedReply::Kind::Normal, 404, std::string(3000, 'n')});
    server.Serve("/file", {CannedReply::Kind::Normal, 200, std::string(30000, 'f')});
    const HttpSession session(Short(5000, 20000));

    Collected missing;
    const framework::HttpResponse notFound = session.GetInto(server.Url("/missing"), missing.Sink());
    EXPECT_TRUE(notFound.Ok());
    EXPECT_EQ(notFound.status, 404u);
    EXPECT_TRUE(missing.bytes.empty());

    std::size_t calls = 0;
    const framework::HttpResponse refused =
        session.GetInto(server.Url("/file"), [&calls](const char*, std::size_t) { return ++calls < 2; });
    EXPECT_EQ(refused.failure, HttpFailure::Refused);
    EXPECT_EQ(calls, 2u);
}

}  // namespace
