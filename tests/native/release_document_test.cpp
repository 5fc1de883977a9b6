#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "update/ReleaseDocument.h"
#include "util/Base64.h"

namespace {

using namespace update;

std::array<std::uint8_t, 64> SomeSignature() {
    std::array<std::uint8_t, 64> signature{};
    for (std::size_t i = 0; i < signature.size(); ++i) signature[i] = static_cast<std::uint8_t>(i * 7 + 1);
    return signature;
}

const std::string kSignature = util::EncodeBase64(SomeSignature().data(), 64);

TEST(VersionDocument, GivesBackTheExactReleaseBytesItWasWrittenWith) {
    // Quotes, backslashes, controls, NUL and UTF-8: the bytes signed are the
    // bytes read back, whatever they hold.
    const std::string release =
        std::string("{\"version\": \"1.2\"}\"\\\n\t\x01\x1f\x7f\xe4\xb8\xad") + std::string(1, '\0') + "end";
    const std::string document = WriteVersionDocument(release, SomeSignature());
    std::string why;
    const auto read = ReadVersionDocument(document, &why);
    ASSERT_TRUE(read) << why;
    EXPECT_EQ(read->releaseBytes, release);
    EXPECT_EQ(read->signature, SomeSignature());
}

TEST(VersionDocument, RefusesHostileEnvelopes) {
    const std::string good = "{\"release\": \"{}\", \"signature\": \"" + kSignature + "\"}";
    const std::string shortSignature = util::EncodeBase64(SomeSignature().data(), 63);
    const std::string longSignature = util::EncodeBase64(std::string(65, 'x').data(), 65);
    std::string deep;
    for (int i = 0; i < 5000; ++i) deep += '[';
    struct Case {
        const char* name;
        std::string document;
    } cases[] = {
        {"empty", ""},
        {"not JSON", "release=1"},
        {"an array", "[" + good + "]"},
        {"a string", "\"" + kSignature + "\""},
        {"release missing", "{\"signature\": \"" + kSignature + "\"}"},
        {"signature missing", "{\"release\": \"{}\"}"},
        {"release an object", "{\"release\": {}, \"signature\": \"" + kSignature + "\"}"},
        {"release null", "{\"release\": null, \"signature\": \"" + kSignature + "\"}"},
        {"signature a number", "{\"release\": \"{}\", \"signature\": 1}"},
        {"signature of 63 bytes", "{\"release\": \"{}\", \"signature\": \"" + shortSignature + "\"}"},
        {"signature of 65 bytes", "{\"release\": \"{}\", \"signature\": \"" + longSignature + "\"}"},
        {"signature not base64", "{\"release\": \"{}\", \"signature\": \"" + std::string(88, '*') + "\"}"},
        {"signature with a line break",
         "{\"release\": \"{}\", \"signature\": \"" + kSignature.substr(0, 44) + "\\n" + kSignature.substr(44) + "\"}"},
        {"release twice", "{\"release\": \"{}\", \"release\": \"{\\\"x\\\":1}\", \"signature\": \"" + kSignature + "\"}"},
        {"signature twice", "{\"release\": \"{}\", \"signature\": \"" + kSignature + "\", \"signature\": \"" +
                                kSignature + "\"}"},
        {"trailing text", good + " {}"},
        {"a comment", "/* x */" + good},
        {"a trailing comma", "{\"release\": \"{}\", \"signature\": \"" + kSignature + "\",}"},
        {"nested deeper than the reader goes", "{\"x\": " + deep + ", " + good.substr(1)},
        {"over 64 KiB", good.substr(0, good.size() - 1) + ", \"pad\": \"" + std::string(kMaxVersionDocumentBytes, 'p') +
                            "\"}"},
        // Where the reader's error text would be placed after a line end at the very end.
        {"a carriage return alone", "\r"},
        {"a carriage return at the end", "{\"release\": \r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // In a buffer of its exact size, so that reading past its end is caught.
        const std::vector<char> exact(c.document.begin(), c.document.end());
        std::string why;
        EXPECT_FALSE(ReadVersionDocument(std::string_view(exact.data(), exact.size()), &why));
        EXPECT_FALSE(why.empty());
    }
    ASSERT_TRUE(ReadVersionDocument(good));
    // Members a later release may add are no reason to refuse; 64 KiB is
    // still a version document.
    const std::string withMore = good.substr(0, good.size() - 1) + ", \"mirror\": [1, {\"a\": null}]}";
    EXPECT_TRUE(ReadVersionDocument(withMore));
    std::string largest = good.substr(0, good.size() - 1) + ", \"pad\": \"\"}";
    largest.insert(largest.size() - 2, kMaxVersionDocumentBytes - largest.size(), 'p');
    ASSERT_EQ(largest.size(), kMaxVersionDocumentBytes);
    EXPECT_TRUE(ReadVersionDocument(largest));
}

const std::string kHash(64, 'a');

std::string File(const std::string& url, const std::string& size, const std::string& hash = "\"" + kHash + "\"") {
    return "{\"url\": " + url + ", \"size\": " + size + ", \"sha256\": " + hash + "}";
}

std::string ReleaseText(const std::string& members) {
    return "{\"version\": \"1.2.0\", \"sequence\": 7" + members + "}";
}

TEST(ReleaseText, ReadsTheNewestReleaseAndIgnoresWhatItDoesNotKnow) {
    const std::string text =
        "{\"notes\": {\"zh\": [1, 2]}, \"version\": \"1.10\", \"sequence\": 18446744073709551615, "
        "\"program\": {\"url\": \"GameClient-1.10.exe\", \"size\": 1548288, \"sha256\": \"" +
        std::string(62, '0') + "fF\", \"signedBy\": \"ops\"}, "
        "\"package\": {\"url\": \"https://cdn.example/config-1.10.zip\", \"size\": 268435456, \"sha256\": \"" + kHash +
        "\"}}";
    std::string why;
    const auto release = ReadRelease(text, &why);
    ASSERT_TRUE(release) << why;
    EXPECT_EQ(release->version, "1.10");
    EXPECT_EQ(release->sequence, 18446744073709551615u);
    ASSERT_TRUE(release->program && release->package);
    EXPECT_EQ(release->program->url, "GameClient-1.10.exe");
    EXPECT_EQ(release->program->size, 1548288u);
    EXPECT_EQ(release->program->sha256[31], 0xFF);
    EXPECT_EQ(release->program->sha256[0], 0);
    EXPECT_EQ(release->package->url, "https://cdn.example/config-1.10.zip");
    EXPECT_EQ(release->package->size, kMaxReleaseFileBytes);
    EXPECT_EQ(release->package->sha256[0], 0xAA);

    // Either file alone is a release.
    EXPECT_TRUE(ReadRelease(ReleaseText(", \"program\": " + File("\"a.exe\"", "1"))));
    const auto packageOnly = ReadRelease(ReleaseText(", \"package\": " + File("\"a.zip\"", "1")));
    ASSERT_TRUE(packageOnly);
    EXPECT_FALSE(packageOnly->program);
}

TEST(ReleaseText, RefusesHostileReleases) {
    const std::string file = File("\"a.zip\"", "10");
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"not JSON", "version=1.2"},
        {"an array", "[" + ReleaseText(", \"package\": " + file) + "]"},
        {"neither file", ReleaseText("")},
        {"version missing", "{\"sequence\": 7, \"package\": " + file + "}"},
        {"version a number", "{\"version\": 1.2, \"sequence\": 7, \"package\": " + file + "}"},
        {"version not dotted numbers", "{\"version\": \"1.2-beta\", \"sequence\": 7, \"package\": " + file + "}"},
        {"version empty", "{\"version\": \"\", \"sequence\": 7, \"package\": " + file + "}"},
        {"version twice",
         "{\"version\": \"1.2\", \"version\": \"9.9\", \"sequence\": 7, \"package\": " + file + "}"},
        {"sequence missing", "{\"version\": \"1.2\", \"package\": " + file + "}"},
        {"sequence 0", "{\"version\": \"1.2\", \"sequence\": 0, \"package\": " + file + "}"},
        {"sequence negative", "{\"version\": \"1.2\", \"sequence\": -7, \"package\": " + file + "}"},
        {"sequence a fraction", "{\"version\": \"1.2\", \"sequence\": 7.5, \"package\": " + file + "}"},
        {"sequence written as a real", "{\"version\": \"1.2\", \"sequence\": 7.0, \"package\": " + file + "}"},
        {"sequence with an exponent", "{\"version\": \"1.2\", \"sequence\": 7e0, \"package\": " + file + "}"},
        {"sequence a string", "{\"version\": \"1.2\", \"sequence\": \"7\", \"package\": " + file + "}"},
        {"sequence beyond 64 bits",
         "{\"version\": \"1.2\", \"sequence\": 18446744073709551616, \"package\": " + file + "}"},
        {"package twice", ReleaseText(", \"package\": " + file + ", \"package\": " + File("\"b.zip\"", "10"))},
        {"package null", ReleaseText(", \"package\": null, \"program\": " + File("\"a.exe\"", "10"))},
        {"package an array", ReleaseText(", \"package\": [" + file + "]")},
        {"program a string", ReleaseText(", \"program\": \"a.exe\", \"package\": " + file)},
        {"url missing", ReleaseText(", \"package\": {\"size\": 10, \"sha256\": \"" + kHash + "\"}")},
        {"url a number", ReleaseText(", \"package\": " + File("1", "10"))},
        {"url empty", ReleaseText(", \"package\": " + File("\"\"", "10"))},
        {"url with a blank", ReleaseText(", \"package\": " + File("\"a b.zip\"", "10"))},
        {"url with a backslash", ReleaseText(", \"package\": " + File("\"..\\\\a.zip\"", "10"))},
        {"url with a line break", ReleaseText(", \"package\": " + File("\"a.zip\\nHost: x\"", "10"))},
        {"url with NUL", ReleaseText(", \"package\": " + File("\"a.zip\\u0000.exe\"", "10"))},
        {"size missing", ReleaseText(", \"package\": {\"url\": \"a.zip\", \"sha256\": \"" + kHash + "\"}")},
        {"size 0", ReleaseText(", \"package\": " + File("\"a.zip\"", "0"))},
        {"size negative", ReleaseText(", \"package\": " + File("\"a.zip\"", "-10"))},
        {"size a string", ReleaseText(", \"package\": " + File("\"a.zip\"", "\"10\""))},
        {"size a fraction", ReleaseText(", \"package\": " + File("\"a.zip\"", "10.5"))},
        {"size above the bound", ReleaseText(", \"package\": " + File("\"a.zip\"", "268435457"))},
        {"size above 4 GB", ReleaseText(", \"package\": " + File("\"a.zip\"", "4294967306"))},
        {"size beyond 64 bits", ReleaseText(", \"package\": " + File("\"a.zip\"", "18446744073709551626"))},
        {"sha256 missing", ReleaseText(", \"package\": {\"url\": \"a.zip\", \"size\": 10}")},
        {"sha256 of 63 digits", ReleaseText(", \"package\": " + File("\"a.zip\"", "10", "\"" + kHash.substr(1) + "\""))},
        {"sha256 of 65 digits", ReleaseText(", \"package\": " + File("\"a.zip\"", "10", "\"" + kHash + "a\""))},
        {"sha256 not hex", ReleaseText(", \"package\": " + File("\"a.zip\"", "10", "\"" + std::string(64, 'g') + "\""))},
        {"sha256 base64", ReleaseText(", \"package\": " + File("\"a.zip\"", "10", "\"" + kSignature.substr(0, 44) + "\""))},
        {"a good package beside a bad program", ReleaseText(", \"package\": " + file + ", \"program\": " +
                                                         File("\"a.exe\"", "0"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string why;
        EXPECT_FALSE(ReadRelease(c.text, &why));
        EXPECT_FALSE(why.empty());
    }
}

TEST(ReleaseText, IsReadBackAsWritten) {
    update::Release release;
    release.version = "2.0.1";
    release.sequence = 42;
    release.program = ReleaseFile{"GameClient-2.0.1.exe", 1234, {}};
    release.program->sha256.fill(0xC3);
    const std::string text = WriteRelease(release);
    const auto read = ReadRelease(text);
    ASSERT_TRUE(read) << text;
    EXPECT_EQ(read->version, release.version);
    EXPECT_EQ(read->sequence, release.sequence);
    ASSERT_TRUE(read->program);
    EXPECT_FALSE(read->package);
    EXPECT_EQ(read->program->url, release.program->url);
    EXPECT_EQ(read->program->size, release.program->size);
    EXPECT_EQ(read->program->sha256, release.program->sha256);
    EXPECT_NE(text.find("\"c3c3"), std::string::npos) << "hashes are lowercase: " << text;
}

TEST(UpdateKey, IsThe65BytePointInBase64AndNothingElse) {
    std::array<std::uint8_t, 65> point{};
    point[0] = 0x04;
    for (std::size_t i = 1; i < point.size(); ++i) point[i] = static_cast<std::uint8_t>(i);
    const std::string text = WriteUpdateKey(point);
    ASSERT_EQ(text.size(), 88u);
    const auto read = ReadUpdateKey(text);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, point);

    std::array<std::uint8_t, 65> compressed = point;
    compressed[0] = 0x02;
    for (const std::string& bad : {std::string(), text.substr(0, 87), text + "=", text + "\n", " " + text,
                                   text.substr(0, 40) + " " + text.substr(41), WriteUpdateKey(compressed),
                                   util::EncodeBase64(point.data(), 64), util::EncodeBase64(point.data(), 33)}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(ReadUpdateKey(bad));
    }
}

TEST(Base64, DecodesOnlyTheOneSpellingOfEachByteString) {
    EXPECT_EQ(util::EncodeBase64("", 0), "");
    EXPECT_EQ(util::EncodeBase64("f", 1), "Zg==");
    EXPECT_EQ(util::EncodeBase64("fo", 2), "Zm8=");
    EXPECT_EQ(util::EncodeBase64("foobar", 6), "Zm9vYmFy");
    const auto read = util::DecodeBase64("Zm9vYg==");
    ASSERT_TRUE(read);
    EXPECT_EQ(std::string(read->begin(), read->end()), "foob");
    for (const char* bad : {"Zg=", "Zh==", "Zm9=", "Z===", "Zg==Zg==", "=Zg=", "Zm9vY", "Zm9v\nYmFy", "Zm-_", "Zg=A"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(util::DecodeBase64(bad));
    }
}

TEST(ReleaseUrl, ResolvesAgainstTheVersionDocumentIntoWebAddressesOnly) {
    const char* base = "https://cdn.example/game/version.json";
    struct Case {
        const char* versionUrl;
        const char* url;
        const char* resolved;
    } cases[] = {
        {base, "GameClient-1.2.0.exe", "https://cdn.example/game/GameClient-1.2.0.exe"},
        {base, "files/config.zip?v=2#part", "https://cdn.example/game/files/config.zip?v=2"},
        {base, "./a/./b/../c.zip", "https://cdn.example/game/a/c.zip"},
        {base, "../x.zip", "https://cdn.example/x.zip"},
        {base, "../../../../x.zip", "https://cdn.example/x.zip"},
        {base, "/root.zip", "https://cdn.example/root.zip"},
        {base, "//mirror.example/a.zip", "https://mirror.example/a.zip"},
        {base, "http://mirror.example:8080/a.zip", "http://mirror.example:8080/a.zip"},
        {base, "HTTPS://Mirror.example/a/../b.zip", "https://Mirror.example/b.zip"},
        {"https://cdn.example/v.json?token=1", "x.zip", "https://cdn.example/x.zip"},
        {"http://cdn.example", "x.zip", "http://cdn.example/x.zip"},
        {"HTTP://127.0.0.1:8000/demo/version.json", "a.zip", "http://127.0.0.1:8000/demo/a.zip"},
        // Nothing but http and https, and never without a host.
        {base, "ftp://mirror.example/a.zip", ""},
        {base, "file:///C:/Windows/a.exe", ""},
        {base, "javascript:alert(1)", ""},
        {base, "c:/a.exe", ""},
        {base, "http:a.exe", ""},
        {base, "http:///a.exe", ""},
        {base, "//", ""},
        {base, "a b.exe", ""},
        {base, "..\\a.exe", ""},
        {base, "a.exe\r\nHost: evil", ""},
        {"file:///C:/game/version.json", "a.zip", ""},
        {"https:///version.json", "a.zip", ""},
        {"cdn.example/version.json", "a.zip", ""},
        {"", "https://cdn.example/a.zip", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.versionUrl) + " + " + c.url);
        EXPECT_EQ(ResolveReleaseUrl(c.versionUrl, c.url), c.resolved);
    }
}

}  // namespace
