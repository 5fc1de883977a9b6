#pragma once
// The update key's cryptography for cgpack keygen, publish and check: ECDSA
// P-256 over SHA-256 with signatures as the 64 bytes r || s, what the client
// verifies with CNG. Debian's OpenSSL in the Linux build, CNG (framework/
// Crypto) in cgpack.exe.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "update/ReleaseDocument.h"

namespace cgpack {

// A private key as X || Y || d: the public point and the secret scalar.
using UpdatePrivateKey = std::array<std::uint8_t, 96>;
// The public point 0x04 || X || Y, what updateKey= holds in base64.
using UpdatePublicKey = std::array<std::uint8_t, 65>;
using ReleaseSignature = std::array<std::uint8_t, 64>;

std::optional<UpdatePrivateKey> GenerateUpdateKey();
std::optional<ReleaseSignature> SignRelease(const UpdatePrivateKey& key, std::string_view message);
bool VerifyRelease(const UpdatePublicKey& key, std::string_view message, const ReleaseSignature& signature);
// Whether the point lies on the curve, so that clients can use it at all.
bool IsCurvePoint(const UpdatePublicKey& key);
update::Sha256 Sha256Of(std::string_view bytes);

}  // namespace cgpack
