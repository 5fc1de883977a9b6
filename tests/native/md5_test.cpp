#include <gtest/gtest.h>

#include <atomic>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "util/Ccommon.h"
#include "util/Md5.h"

namespace {

struct Vector {
    const char* text;
    const char* digest;
};

// RFC 1321, appendix A.5.
const Vector kRfc1321[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

TEST(Md5Hex, MatchesRfc1321Vectors) {
    for (const Vector& v : kRfc1321) {
        Ccommon common;
        EXPECT_EQ(common.Md5Hex(v.text), v.digest) << '"' << v.text << '"';
    }
}

TEST(Md5Hex, HashesTheBytesAsTheyAreAcrossBlockBoundaries) {
    // GBK bytes of a Chinese text are hashed unconverted.
    Ccommon common;
    EXPECT_EQ(common.Md5Hex("\xb7\xfe"), util::Md5HexOf("\xb7\xfe", 2));
    // Feeding in pieces gives the same digest as one update, whatever the split.
    const std::string text(200, 'x');
    for (std::size_t split : {0u, 1u, 55u, 56u, 63u, 64u, 65u, 128u, 199u}) {
        util::Md5 md5;
        md5.Update(text.data(), split);
        md5.Update(text.data() + split, text.size() - split);
        EXPECT_EQ(md5.Final(), util::Md5Of(text.data(), text.size())) << split;
    }
}

// The user-name and chat lookups sign on threads of their own at the same
// time. Each thread hashes its own text over and over, all starting together:
// a digest held anywhere the threads share would hand one thread another's
// digest now and then, and the thread sanitizer's run (md5_tsan) reports the
// shared writes on the first overlap.
TEST(Md5Hex, EachDigestIsTheCallersOwn) {
    const Ccommon common;
    constexpr int kRounds = 2000;
    std::atomic<int> waiting{static_cast<int>(std::size(kRfc1321))};
    std::vector<int> wrong(std::size(kRfc1321), 0);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < std::size(kRfc1321); ++t) {
        threads.emplace_back([&, t] {
            const Vector& v = kRfc1321[t];
            waiting.fetch_sub(1);
            while (waiting.load() > 0) std::this_thread::yield();
            for (int round = 0; round < kRounds; ++round) {
                if (common.Md5Hex(v.text) != v.digest) ++wrong[t];
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (std::size_t t = 0; t < std::size(kRfc1321); ++t) {
        EXPECT_EQ(wrong[t], 0) << "digests of \"" << kRfc1321[t].text << "\" that were another thread's";
    }
}

}  // namespace
