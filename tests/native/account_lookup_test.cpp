// The account lookups apart from the transport: server key, signed
// addresses and the rules that accept or refuse a reply.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "config/LauncherConfig.h"
#include "config/SettingsDocument.h"
#include "game/AccountLookup.h"

namespace {

config::GlobalSettings Settings(const char* urlplatform, const char* platform, const char* gkey, const char* skey,
                                const char* sign) {
    config::GlobalSettings g{};
    g.codepage = 936;
    config::CopyField(g.urlplatform, urlplatform);
    config::CopyField(g.platform, platform);
    config::CopyField(g.gkey, gkey);
    config::CopyField(g.skey, skey);
    config::CopyField(g.sign, sign);
    return g;
}

TEST(ServerKey, TakesTheParameterOnlyWhenAnAmpersandFollows) {
    struct Case {
        const char16_t* gameUrl;
        std::optional<std::u16string> number;
        const char* skeyAfter;  // configured "s999999"
    } cases[] = {
        {u"http://g.example/index.html?id=7&skey=12&t=3", u"12", "s12"},
        {u"http://g.example/index.html?id=7&skey=12", std::nullopt, "s999999"},
        {u"http://g.example/index.html?skey=&t=3", u"", "s"},
        {u"http://g.example/index.html?id=7", std::nullopt, "s999999"},
        {u"", std::nullopt, "s999999"},
        // An "&" before the parameter does not count.
        {u"http://g.example/a&b?skey=5", std::nullopt, "s999999"},
        // The first occurrence wins, and any name ending in skey matches.
        {u"?skey=1&skey=2&", u"1", "s1"},
        {u"?myskey=9&x=1", u"9", "s9"},
        {u"?skey=a%20b c&", u"a%20b c", "sa%20b c"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(game::ServerNumberOf(c.gameUrl), c.number);
        config::GlobalSettings g = Settings("http://p.example/", "qq", "g1", "s999999", "SECRET");
        const std::u16string number = c.number.value_or(u"");
        EXPECT_EQ(game::ApplyServerKey(c.gameUrl, g), std::string(number.begin(), number.end()));
        EXPECT_STREQ(g.skey, c.skeyAfter);
    }
}

// The service hashes the bytes it is sent. A package's keys go out as the
// document holds them, and a server number from the game address in the
// document's own encoding: what a Chinese system has always sent.
TEST(SignedUrl, NonAsciiKeysGoOutAndAreSignedAsThePackageHoldsThem) {
    struct Case {
        const char* what;
        std::string document;
        std::string skey;   // s + the server number 一区, as sent
        std::string url;    // everything before "&sign="
        const char* sign;
    };
    const std::string gbkKeys = "platform=\xc6\xbd\xcc\xa8\ngkey=\xd3\xce\xcf\xb7\nsign=\xc3\xdc\xd4\xbf\n";
    const std::string utf8Keys = "platform=平台\ngkey=游戏\nsign=密钥\n";
    const Case cases[] = {
        {"GBK", "[global]\nlinkCount=1\nurlplatform=http://p/\n" + gbkKeys, "s\xd2\xbb\xc7\xf8",
         "http://p/?platform=\xc6\xbd\xcc\xa8&gkey=\xd3\xce\xcf\xb7&skey=s\xd2\xbb\xc7\xf8&type=1",
         "fa0ad9bc8a40eba42c4ce1b3a80bfa41"},
        {"UTF-8", "[global]\nlinkCount=1\nurlplatform=http://p/\n" + utf8Keys, "s一区",
         "http://p/?platform=平台&gkey=游戏&skey=s一区&type=1", "4a4037acbf95959a2e545de1103fa75c"},
        {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF[global]\nlinkCount=1\nurlplatform=http://p/\n" + utf8Keys,
         "s一区", "http://p/?platform=平台&gkey=游戏&skey=s一区&type=1", "4a4037acbf95959a2e545de1103fa75c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        config::SettingsDocument document;
        ASSERT_TRUE(document.Load(c.document.data(), c.document.size()));
        config::LauncherConfig settings{};
        ASSERT_TRUE(config::ParseSettings(document, settings));
        config::GlobalSettings& g = settings.global;
        EXPECT_EQ(game::ApplyServerKey(u"http://g/game.html?skey=\u4e00\u533a&t=1", g), c.skey.substr(1));
        EXPECT_EQ(std::string(g.skey), c.skey);
        EXPECT_EQ(game::BuildSignedUrl(g, '1'), c.url + "&sign=" + c.sign);
        EXPECT_EQ(game::ServerNameUrl(g, c.skey.substr(1)), "http://p/" + c.skey.substr(1));
    }
}

TEST(SignedUrl, SignsPlatformKeysTypeAndSignKeyInOrder) {
    config::GlobalSettings g = Settings("http://p.example/api", "qq", "g1", "s999999", "SECRET");
    game::ApplyServerKey(u"index.html?id=7&skey=12&t=3", g);

    EXPECT_EQ(game::SignedText(g, '1'), "qqg1s121#SECRET");
    EXPECT_EQ(game::BuildSignedUrl(g, '1'),
              "http://p.example/api?platform=qq&gkey=g1&skey=s12&type=1&sign=77cc4a9cec411a871fb879c56a731b5c");
    EXPECT_EQ(game::SignedText(g, '2'), "qqg1s122#SECRET");
    EXPECT_EQ(game::BuildSignedUrl(g, '2'),
              "http://p.example/api?platform=qq&gkey=g1&skey=s12&type=2&sign=f15d1c5065a121e479dbdbf58d74b008");
}

TEST(SignedUrl, EmptySettingsSignTheTypeAndHashAlone) {
    const config::GlobalSettings g = Settings("", "", "", "", "");
    EXPECT_EQ(game::SignedText(g, '1'), "1#");
    EXPECT_EQ(game::BuildSignedUrl(g, '1'), "?platform=&gkey=&skey=&type=1&sign=8e9046f423a377b95ffcc66909f666fb");
    EXPECT_EQ(game::BuildSignedUrl(g, '2'), "?platform=&gkey=&skey=&type=2&sign=7788a16e2193b04eaaee5ea73b6324ae");
}

// The user-name and chat lookups run on threads of their own and sign at the
// same time: each address must carry its own signature, however the threads
// interleave. Several signers with different keys, each checking every
// address it builds against the one built before the threads started.
TEST(SignedUrl, LookupsSigningAtOnceEachGetTheirOwnSignature) {
    constexpr int kSigners = 4;
    constexpr int kRounds = 20000;
    std::vector<config::GlobalSettings> settings;
    std::vector<std::string> expected;
    for (int i = 0; i < kSigners; ++i) {
        const std::string key = "K" + std::to_string(i);
        settings.push_back(Settings("http://p.example/api", "qq", "g1", "s12", key.c_str()));
        expected.push_back(game::BuildSignedUrl(settings.back(), i % 2 ? '2' : '1'));
    }
    std::atomic<int> ready{0};
    std::vector<int> wrong(kSigners, 0);
    std::vector<std::thread> signers;
    for (int i = 0; i < kSigners; ++i) {
        signers.emplace_back([&, i] {
            // All start together, so that the signing overlaps from the first round.
            ++ready;
            while (ready.load() < kSigners) std::this_thread::yield();
            for (int round = 0; round < kRounds; ++round) {
                if (game::BuildSignedUrl(settings[i], i % 2 ? '2' : '1') != expected[i]) ++wrong[i];
            }
        });
    }
    for (std::thread& signer : signers) signer.join();
    for (int i = 0; i < kSigners; ++i) EXPECT_EQ(wrong[i], 0) << "signer " << i << " of " << kRounds << " rounds";
}

TEST(SignedUrl, LongSettingsGiveTheWholeAddressAndNeverTheSignKey) {
    const std::string longValue(254, 'v');
    const std::string sign(254, 'K');
    const config::GlobalSettings g = Settings(("http://p.example/" + std::string(237, 'p')).c_str(),
                                              longValue.c_str(), longValue.c_str(), longValue.c_str(), sign.c_str());
    const std::string signedText = game::SignedText(g, '1');
    EXPECT_EQ(signedText, longValue + longValue + longValue + "1#" + sign);

    const std::string url = game::BuildSignedUrl(g, '1');
    const std::string expectedHead = std::string(g.urlplatform) + "?platform=" + longValue + "&gkey=" + longValue +
                                     "&skey=" + longValue + "&type=1&sign=";
    ASSERT_EQ(url.size(), expectedHead.size() + 32);
    EXPECT_EQ(url.substr(0, expectedHead.size()), expectedHead);
    EXPECT_EQ(url.find("KKKK"), std::string::npos);

    // Values go in as they are: no escaping, no cutting.
    const config::GlobalSettings odd = Settings("http://p.example/x", "a b&c", "g=1", "s#2", "K");
    EXPECT_EQ(game::BuildSignedUrl(odd, '1').substr(0, 56), "http://p.example/x?platform=a b&c&gkey=g=1&skey=s#2&type");
}

TEST(ServerNameUrl, AppendsTheServerNumberWithNothingBetween) {
    const config::GlobalSettings g = Settings("http://p.example/server/", "qq", "g1", "s1", "SECRET");
    EXPECT_EQ(game::ServerNameUrl(g, "12"), "http://p.example/server/12");
    EXPECT_EQ(game::ServerNameUrl(g, ""), "http://p.example/server/");
}

TEST(LookupStatus, OnlyTwoHundredsPass) {
    for (unsigned long status : {200ul, 201ul, 204ul, 299ul}) EXPECT_TRUE(game::StatusAccepted(status)) << status;
    for (unsigned long status : {0ul, 100ul, 199ul, 300ul, 302ul, 404ul, 500ul})
        EXPECT_FALSE(game::StatusAccepted(status)) << status;
}

TEST(ErrorNumber, ReadsAsZeroLikeADecimalReading) {
    struct Case {
        const char* text;
        bool zero;
    } cases[] = {
        {"0", true},       {"", true},          {"  0", true},     {" \t\r\n0", true},
        {"+0", true},      {"-0", true},        {"000", true},     {"0abc", true},
        {"abc", true},     {"0 1", true},       {"-", true},       {"1", false},
        {" 1", false},     {"01", false},       {"-1", false},     {"+7x", false},
        {"4294967296", false}, {"99999999999999999999999", false}, {"x1", true},
    };
    for (const Case& c : cases) EXPECT_EQ(game::ReadsAsZero(c.text), c.zero) << '"' << c.text << '"';
}

TEST(UserNameReply, NeedsErrnoStringZeroAndAStringName) {
    struct Case {
        const char* what;
        std::string body;
        std::optional<std::string> name;
    } cases[] = {
        {"plain", R"({"errno":"0","data":{"user_name":"player_01"}})", "player_01"},
        {"escaped chinese", R"({"errno":"0","data":{"user_name":"\u73a9\u5bb6"}})", "\xe7\x8e\xa9\xe5\xae\xb6"},
        {"raw utf-8", "{\"errno\":\"0\",\"data\":{\"user_name\":\"\xe7\x8e\xa9\"}}", "\xe7\x8e\xa9"},
        {"errno text reads 0", R"({"errno":"0k","data":{"user_name":"a"},"msg":"x"})", "a"},
        {"errno empty text", R"({"errno":"","data":{"user_name":"a"}})", "a"},
        {"comments", "/* lead */ {\"errno\":\"0\", // why\n\"data\":{\"user_name\":\"a\"}}", "a"},
        {"empty name", R"({"errno":"0","data":{"user_name":""}})", ""},
        {"errno number 0", R"({"errno":0,"data":{"user_name":"a"}})", std::nullopt},
        {"errno 1", R"({"errno":"1","data":{"user_name":"a"}})", std::nullopt},
        {"errno missing", R"({"data":{"user_name":"a"}})", std::nullopt},
        {"errno null", R"({"errno":null,"data":{"user_name":"a"}})", std::nullopt},
        {"name number", R"({"errno":"0","data":{"user_name":5}})", std::nullopt},
        {"name missing", R"({"errno":"0","data":{}})", std::nullopt},
        {"data text", R"({"errno":"0","data":"user_name"})", std::nullopt},
        {"data array", R"({"errno":"0","data":["a"]})", std::nullopt},
        {"root array", R"([{"errno":"0"}])", std::nullopt},
        {"root string", R"("errno")", std::nullopt},
        {"not json", "<html>502 Bad Gateway</html>", std::nullopt},
        {"empty", "", std::nullopt},
        {"cut short", R"({"errno":"0","data":{"user_na)", std::nullopt},
        {"deep nesting", R"({"errno":"0","data":)" + std::string(100000, '['), std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(game::UserNameFromReply(c.body), c.name) << c.what;
}

TEST(ServerNameReply, NeedsAStringServerName) {
    struct Case {
        const char* what;
        std::string body;
        std::optional<std::string> name;
    } cases[] = {
        {"plain", R"({"servername":"S12"})", "S12"},
        {"others ignored", R"({"errno":"1","servername":"S12","data":5})", "S12"},
        {"number", R"({"servername":12})", std::nullopt},
        {"missing", R"({"name":"S12"})", std::nullopt},
        {"root array", R"(["servername"])", std::nullopt},
        {"not json", "servername=S12", std::nullopt},
        {"deep nesting", std::string(100000, '{'), std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(game::ServerNameFromReply(c.body), c.name) << c.what;
}

TEST(ChatUrlReply, NeedsDataGsurlAndIgnoresErrno) {
    struct Case {
        const char* what;
        std::string body;
        std::optional<std::string> url;
    } cases[] = {
        {"plain", R"({"data":{"gsurl":"http://gs.example/chat"}})", "http://gs.example/chat"},
        {"errno 1 not read", R"({"errno":"1","data":{"gsurl":"http://gs.example/chat"}})", "http://gs.example/chat"},
        {"empty", R"({"data":{"gsurl":""}})", ""},
        {"data array", R"({"data":[{"gsurl":"http://gs.example/chat"}]})", std::nullopt},
        {"gsurl number", R"({"data":{"gsurl":5}})", std::nullopt},
        {"no data", R"({"gsurl":"http://gs.example/chat"})", std::nullopt},
        {"not json", "", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(game::ChatUrlFromReply(c.body), c.url) << c.what;
}

}  // namespace
