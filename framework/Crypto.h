#pragma once
// The system's own cryptography (CNG, bcrypt.dll, Windows 7 and later):
// SHA-256, and ECDSA P-256 over SHA-256 with signatures as the 64 bytes
// r || s. bcrypt.dll is loaded from the system folder the first time it is
// needed, never imported: a start that verifies nothing never loads it, and
// under the 32-bit Wine a bcrypt.dll loaded with the program kept the
// display driver and FreeType from loading at all. Wine implements ECDSA through GnuTLS; without it the provider or
// the key import fails, and the answer is Unavailable, never Valid.
#include <windows.h>
#include <bcrypt.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "framework/Handles.h"
#include "update/ReleaseDocument.h"

namespace framework {

struct AlgorithmTraits {
    using Type = BCRYPT_ALG_HANDLE;
    static Type Invalid() noexcept { return nullptr; }
    static bool IsValid(Type h) noexcept { return h != nullptr; }
    static void Close(Type h) noexcept;
};
using UniqueAlgorithm = UniqueHandle<AlgorithmTraits>;

struct HashTraits {
    using Type = BCRYPT_HASH_HANDLE;
    static Type Invalid() noexcept { return nullptr; }
    static bool IsValid(Type h) noexcept { return h != nullptr; }
    static void Close(Type h) noexcept;
};
using UniqueHash = UniqueHandle<HashTraits>;

struct KeyTraits {
    using Type = BCRYPT_KEY_HANDLE;
    static Type Invalid() noexcept { return nullptr; }
    static bool IsValid(Type h) noexcept { return h != nullptr; }
    static void Close(Type h) noexcept;
};
using UniqueKey = UniqueHandle<KeyTraits>;

// SHA-256 of bytes given in any number of pieces. Not Ok when the provider
// failed to open or a step failed; Finish then answers all zeros.
class Sha256Hasher {
public:
    Sha256Hasher() noexcept;
    bool Ok() const noexcept { return m_ok; }
    void Update(const void* data, std::size_t size) noexcept;
    update::Sha256 Finish() noexcept;

private:
    UniqueAlgorithm m_algorithm;
    // Windows 7 wants the caller to hold the hash object's memory; declared
    // before the hash, so destroyed after it.
    std::vector<std::uint8_t> m_object;
    UniqueHash m_hash;
    bool m_ok = false;
};

enum class Verdict { Valid, Invalid, Unavailable };

// Unavailable: the provider or the key import failed (for example a Wine
// without GnuTLS, or a point not on the curve); the caller then trusts
// nothing it was going to check.
Verdict VerifyEcdsaP256(const std::array<std::uint8_t, 65>& publicKey, std::string_view message,
                        const std::array<std::uint8_t, 64>& signature) noexcept;

// Whether CNG takes the point as a P-256 public key (it lies on the curve).
bool IsEcdsaP256PublicKey(const std::array<std::uint8_t, 65>& publicKey) noexcept;

// The signing side, for cgpack.exe and the tests. A private key travels as
// X || Y || d (96 bytes), what BCRYPT_ECCPRIVATE_BLOB holds after its header
// and what OpenSSL reads as the point and the scalar.
using EcdsaP256PrivateKey = std::array<std::uint8_t, 96>;
std::optional<EcdsaP256PrivateKey> GenerateEcdsaP256Key() noexcept;
// The public key (0x04 || X || Y) of a private one.
std::array<std::uint8_t, 65> PublicKeyOf(const EcdsaP256PrivateKey& privateKey) noexcept;
std::optional<std::array<std::uint8_t, 64>> SignEcdsaP256(const EcdsaP256PrivateKey& privateKey,
                                                         std::string_view message) noexcept;

}  // namespace framework
