#include "tools/cgpack/Signing.h"

#include "framework/Crypto.h"

namespace cgpack {

std::optional<UpdatePrivateKey> GenerateUpdateKey() { return framework::GenerateEcdsaP256Key(); }

std::optional<ReleaseSignature> SignRelease(const UpdatePrivateKey& key, std::string_view message) {
    return framework::SignEcdsaP256(key, message);
}

bool VerifyRelease(const UpdatePublicKey& key, std::string_view message, const ReleaseSignature& signature) {
    return framework::VerifyEcdsaP256(key, message, signature) == framework::Verdict::Valid;
}

bool IsCurvePoint(const UpdatePublicKey& key) { return framework::IsEcdsaP256PublicKey(key); }

update::Sha256 Sha256Of(std::string_view bytes) {
    framework::Sha256Hasher hasher;
    hasher.Update(bytes.data(), bytes.size());
    return hasher.Finish();
}

}  // namespace cgpack
