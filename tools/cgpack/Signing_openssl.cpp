#include "tools/cgpack/Signing.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>

#include <memory>
#include <vector>

namespace cgpack {
namespace {

template <auto Free>
struct Freer {
    template <typename T>
    void operator()(T* p) const noexcept {
        Free(p);
    }
};
using Key = std::unique_ptr<EVP_PKEY, Freer<EVP_PKEY_free>>;
using KeyContext = std::unique_ptr<EVP_PKEY_CTX, Freer<EVP_PKEY_CTX_free>>;
using DigestContext = std::unique_ptr<EVP_MD_CTX, Freer<EVP_MD_CTX_free>>;
using ParamBuilder = std::unique_ptr<OSSL_PARAM_BLD, Freer<OSSL_PARAM_BLD_free>>;
using Params = std::unique_ptr<OSSL_PARAM, Freer<OSSL_PARAM_free>>;
using Number = std::unique_ptr<BIGNUM, Freer<BN_clear_free>>;
using Signature = std::unique_ptr<ECDSA_SIG, Freer<ECDSA_SIG_free>>;

constexpr std::size_t kPointBytes = 65;
constexpr std::size_t kScalarBytes = 32;

// The point, and the scalar when given; OpenSSL refuses a point off the
// curve here.
Key ImportKey(const std::uint8_t* point, const std::uint8_t* scalar) {
    const ParamBuilder builder(OSSL_PARAM_BLD_new());
    const Number secret(scalar != nullptr ? BN_bin2bn(scalar, static_cast<int>(kScalarBytes), nullptr) : nullptr);
    if (!builder || (scalar != nullptr && !secret)) return Key();
    if (OSSL_PARAM_BLD_push_utf8_string(builder.get(), OSSL_PKEY_PARAM_GROUP_NAME, "prime256v1", 0) != 1 ||
        OSSL_PARAM_BLD_push_octet_string(builder.get(), OSSL_PKEY_PARAM_PUB_KEY, point, kPointBytes) != 1 ||
        (secret && OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_PRIV_KEY, secret.get()) != 1))
        return Key();
    const Params params(OSSL_PARAM_BLD_to_param(builder.get()));
    const KeyContext context(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
    EVP_PKEY* key = nullptr;
    if (!params || !context || EVP_PKEY_fromdata_init(context.get()) != 1 ||
        EVP_PKEY_fromdata(context.get(), &key, secret ? EVP_PKEY_KEYPAIR : EVP_PKEY_PUBLIC_KEY, params.get()) != 1)
        return Key();
    return Key(key);
}

}  // namespace

std::optional<UpdatePrivateKey> GenerateUpdateKey() {
    const Key key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
    if (!key) return std::nullopt;
    std::array<std::uint8_t, kPointBytes> point{};
    std::size_t pointSize = 0;
    BIGNUM* secret = nullptr;
    if (EVP_PKEY_get_octet_string_param(key.get(), OSSL_PKEY_PARAM_PUB_KEY, point.data(), point.size(), &pointSize) !=
            1 ||
        pointSize != point.size() || point[0] != 0x04 ||
        EVP_PKEY_get_bn_param(key.get(), OSSL_PKEY_PARAM_PRIV_KEY, &secret) != 1)
        return std::nullopt;
    const Number owned(secret);
    UpdatePrivateKey privateKey{};
    std::copy(point.begin() + 1, point.end(), privateKey.begin());
    if (BN_bn2binpad(owned.get(), privateKey.data() + 64, static_cast<int>(kScalarBytes)) !=
        static_cast<int>(kScalarBytes))
        return std::nullopt;
    return privateKey;
}

std::optional<ReleaseSignature> SignRelease(const UpdatePrivateKey& privateKey, std::string_view message) {
    std::array<std::uint8_t, kPointBytes> point{};
    point[0] = 0x04;
    std::copy(privateKey.begin(), privateKey.begin() + 64, point.begin() + 1);
    const Key key = ImportKey(point.data(), privateKey.data() + 64);
    const DigestContext context(EVP_MD_CTX_new());
    if (!key || !context || EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1)
        return std::nullopt;
    const auto* data = reinterpret_cast<const unsigned char*>(message.data());
    std::size_t size = 0;
    if (EVP_DigestSign(context.get(), nullptr, &size, data, message.size()) != 1) return std::nullopt;
    std::vector<unsigned char> der(size);
    if (EVP_DigestSign(context.get(), der.data(), &size, data, message.size()) != 1) return std::nullopt;
    // OpenSSL writes the DER sequence of r and s; the client reads them as
    // two 32-byte numbers.
    const unsigned char* at = der.data();
    const Signature signature(d2i_ECDSA_SIG(nullptr, &at, static_cast<long>(size)));
    if (!signature) return std::nullopt;
    const BIGNUM* r = nullptr;
    const BIGNUM* s = nullptr;
    ECDSA_SIG_get0(signature.get(), &r, &s);
    ReleaseSignature raw{};
    if (BN_bn2binpad(r, raw.data(), 32) != 32 || BN_bn2binpad(s, raw.data() + 32, 32) != 32) return std::nullopt;
    return raw;
}

bool VerifyRelease(const UpdatePublicKey& publicKey, std::string_view message, const ReleaseSignature& signature) {
    const Key key = ImportKey(publicKey.data(), nullptr);
    Signature parts(ECDSA_SIG_new());
    Number r(BN_bin2bn(signature.data(), 32, nullptr));
    Number s(BN_bin2bn(signature.data() + 32, 32, nullptr));
    if (!key || !parts || !r || !s || ECDSA_SIG_set0(parts.get(), r.get(), s.get()) != 1) return false;
    r.release();
    s.release();
    const int size = i2d_ECDSA_SIG(parts.get(), nullptr);
    if (size <= 0) return false;
    std::vector<unsigned char> der(static_cast<std::size_t>(size));
    unsigned char* at = der.data();
    i2d_ECDSA_SIG(parts.get(), &at);
    const DigestContext context(EVP_MD_CTX_new());
    return context && EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha256(), nullptr, key.get()) == 1 &&
           EVP_DigestVerify(context.get(), der.data(), der.size(), reinterpret_cast<const unsigned char*>(message.data()),
                            message.size()) == 1;
}

bool IsCurvePoint(const UpdatePublicKey& publicKey) {
    if (publicKey[0] != 0x04) return false;
    const Key key = ImportKey(publicKey.data(), nullptr);
    if (!key) return false;
    const KeyContext context(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
    return context && EVP_PKEY_public_check(context.get()) == 1;
}

update::Sha256 Sha256Of(std::string_view bytes) {
    update::Sha256 hash{};
    unsigned int size = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), hash.data(), &size, EVP_sha256(), nullptr) != 1 || size != hash.size())
        hash.fill(0);
    return hash;
}

}  // namespace cgpack
