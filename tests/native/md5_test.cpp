#include <gtest/gtest.h>

#include <string>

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

TEST(Md5Hex, EachDigestIsTheCallersOwn) {
    const Ccommon common;
    const std::string first = common.Md5Hex("abc");
    const std::string second = common.Md5Hex("a");
    EXPECT_EQ(first, "900150983cd24fb0d6963f7d28e17f72") << "a later call leaves an earlier digest as it was";
    EXPECT_EQ(second, "0cc175b9c0f1b6a831c399e269772661");
}

}  // namespace
