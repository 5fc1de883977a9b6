// The system's cryptography through framework/Crypto: SHA-256 and ECDSA
// P-256 against published vectors (RFC 6979 A.2.5, FIPS 180-2), and keys and
// signatures made by CNG itself. Under Wine, ECDSA runs through GnuTLS.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "framework/Crypto.h"
#include "update/ReleaseDocument.h"

namespace {

using framework::Verdict;
using framework::VerifyEcdsaP256;

template <std::size_t N>
std::array<std::uint8_t, N> Hex(std::string_view text) {
    std::array<std::uint8_t, N> bytes{};
    for (std::size_t i = 0; i < N; ++i)
        bytes[i] = static_cast<std::uint8_t>(std::stoi(std::string(text.substr(2 * i, 2)), nullptr, 16));
    return bytes;
}

// RFC 6979 A.2.5: the P-256 key and its deterministic SHA-256 signatures.
const auto kRfcPublicKey = Hex<65>(
    "04"
    "60FED4BA255A9D31C961EB74C6356D68C049B8923B61FA6CE669622E60F29FB6"
    "7903FE1008B8BC99A41AE9E95628BC64F2F1B20C2D7E9F5177A3C294D4462299");
const auto kRfcPrivateKey = Hex<96>(
    "60FED4BA255A9D31C961EB74C6356D68C049B8923B61FA6CE669622E60F29FB6"
    "7903FE1008B8BC99A41AE9E95628BC64F2F1B20C2D7E9F5177A3C294D4462299"
    "C9AFA9D845BA75166B5C215767B1D6934E50C3DB36E89B127B8A622B120F6721");
const auto kSampleSignature = Hex<64>(
    "EFD48B2AACB6A8FD1140DD9CD45E81D69D2C877B56AAF991C34D0EA84EAF3716"
    "F7CB1C942D657C41D436C7A1B6E29F65F3E900DBB9AFF4064DC4AB2F843ACDA8");
const auto kTestSignature = Hex<64>(
    "F1ABB023518351CD71D881567B1EA663ED3EFCF6C5132B354F28D3B0B7D38367"
    "019F4113742A2B14BD25926B49C649155F267E60D3814B4C0CC84250E46F0083");
// The curve's generator: a valid point, and a key that signed neither.
const auto kOtherPublicKey = Hex<65>(
    "04"
    "6B17D1F2E12C4247F8BCE6E563A440F277037D812DEB33A0F4A13945D898C296"
    "4FE342E2FE1A7F9B8EE7EB4A7C0F9E162BCE33576B315ECECBB6406837BF51F5");

TEST(Crypto, Sha256MatchesThePublishedDigestsInAnyPieces) {
    struct Case {
        std::string message;
        const char* digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.substr(0, 16));
        framework::Sha256Hasher whole;
        ASSERT_TRUE(whole.Ok());
        whole.Update(c.message.data(), c.message.size());
        EXPECT_EQ(update::WriteSha256Hex(whole.Finish()), c.digest);
        EXPECT_TRUE(whole.Ok());
        // Pieces of odd sizes, an empty one among them.
        framework::Sha256Hasher pieces;
        std::size_t at = 0;
        for (std::size_t piece = 0; at < c.message.size(); piece = piece * 3 + 1) {
            const std::size_t size = std::min(piece, c.message.size() - at);
            pieces.Update(c.message.data() + at, size);
            at += size;
        }
        EXPECT_EQ(update::WriteSha256Hex(pieces.Finish()), c.digest);
    }
}

TEST(Crypto, VerifiesThePublishedSignaturesAndNothingAltered) {
    EXPECT_EQ(VerifyEcdsaP256(kRfcPublicKey, "sample", kSampleSignature), Verdict::Valid);
    EXPECT_EQ(VerifyEcdsaP256(kRfcPublicKey, "test", kTestSignature), Verdict::Valid);

    EXPECT_EQ(VerifyEcdsaP256(kRfcPublicKey, "test", kSampleSignature), Verdict::Invalid);
    EXPECT_EQ(VerifyEcdsaP256(kRfcPublicKey, "samplf", kSampleSignature), Verdict::Invalid);
    EXPECT_EQ(VerifyEcdsaP256(kRfcPublicKey, "sample ", kSampleSignature), Verdict::Invalid);
    EXPECT_EQ(VerifyEcdsaP256(kOtherPublicKey, "sample", kSampleSignature), Verdict::Invalid);
    // One bit flipped anywhere in r or s.
    for (const std::size_t bit : {0u, 7u, 200u, 255u, 256u, 300u, 511u}) {
        SCOPED_TRACE(bit);
        auto flipped = kSampleSignature;
        flipped[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
        EXPECT_EQ(VerifyEcdsaP256(kRfcPublicKey, "sample", flipped), Verdict::Invalid);
    }
    // r or s of zero, and all ones (beyond the group order): never valid.
    std::array<std::uint8_t, 64> zeroR = kSampleSignature;
    std::fill(zeroR.begin(), zeroR.begin() + 32, std::uint8_t{0});
    std::array<std::uint8_t, 64> zeros{};
    std::array<std::uint8_t, 64> ones{};
    ones.fill(0xFF);
    for (const auto& signature : {zeroR, zeros, ones})
        EXPECT_NE(VerifyEcdsaP256(kRfcPublicKey, "sample", signature), Verdict::Valid);
    // A point off the curve is no key; nothing is valid with it.
    auto offCurve = kRfcPublicKey;
    offCurve[64] ^= 1;
    EXPECT_NE(VerifyEcdsaP256(offCurve, "sample", kSampleSignature), Verdict::Valid);
    auto compressed = kRfcPublicKey;
    compressed[0] = 0x02;
    EXPECT_EQ(VerifyEcdsaP256(compressed, "sample", kSampleSignature), Verdict::Unavailable);
}

TEST(Crypto, SignsWhatItVerifiesWithImportedAndNewKeys) {
    const std::string message = "{\"version\": \"1.2.0\", \"sequence\": 7}";
    const auto signature = framework::SignEcdsaP256(kRfcPrivateKey, message);
    ASSERT_TRUE(signature);
    EXPECT_EQ(VerifyEcdsaP256(kRfcPublicKey, message, *signature), Verdict::Valid);
    EXPECT_EQ(VerifyEcdsaP256(kRfcPublicKey, message + " ", *signature), Verdict::Invalid);

    const auto key = framework::GenerateEcdsaP256Key();
    ASSERT_TRUE(key);
    const auto other = framework::GenerateEcdsaP256Key();
    ASSERT_TRUE(other);
    EXPECT_NE(*key, *other);
    const auto publicKey = framework::PublicKeyOf(*key);
    EXPECT_EQ(publicKey[0], 0x04);
    const auto own = framework::SignEcdsaP256(*key, message);
    ASSERT_TRUE(own);
    EXPECT_EQ(VerifyEcdsaP256(publicKey, message, *own), Verdict::Valid);
    EXPECT_EQ(VerifyEcdsaP256(framework::PublicKeyOf(*other), message, *own), Verdict::Invalid);
}

// Run by tests/win/without_gnutls.sh, in a Wine that finds a GnuTLS without
// its functions: Wine's ECDSA has nothing to work with, and nothing counts as
// verified; SHA-256, Wine's own, still works.
TEST(Crypto, WithoutGnuTlsNothingVerifies) {
    if (::GetEnvironmentVariableW(L"GC_WITHOUT_GNUTLS", nullptr, 0) == 0)
        GTEST_SKIP() << "tests/win/without_gnutls.sh runs this in a Wine without GnuTLS";
    EXPECT_EQ(VerifyEcdsaP256(kRfcPublicKey, "sample", kSampleSignature), Verdict::Unavailable);
    EXPECT_EQ(VerifyEcdsaP256(kOtherPublicKey, "sample", kSampleSignature), Verdict::Unavailable);
    EXPECT_FALSE(framework::IsEcdsaP256PublicKey(kRfcPublicKey));
    EXPECT_FALSE(framework::SignEcdsaP256(kRfcPrivateKey, "sample"));
    framework::Sha256Hasher hasher;
    hasher.Update("abc", 3);
    EXPECT_EQ(update::WriteSha256Hex(hasher.Finish()),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}  // namespace
