#include "framework/Crypto.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "framework/SystemFunction.h"

namespace framework {
namespace {

// The system's CNG functions, looked up once; each null where bcrypt.dll
// could not be loaded, and every operation then fails.
struct Cng {
    decltype(&::BCryptOpenAlgorithmProvider) openAlgorithmProvider = nullptr;
    decltype(&::BCryptCloseAlgorithmProvider) closeAlgorithmProvider = nullptr;
    decltype(&::BCryptCreateHash) createHash = nullptr;
    decltype(&::BCryptDestroyHash) destroyHash = nullptr;
    decltype(&::BCryptDestroyKey) destroyKey = nullptr;
    decltype(&::BCryptExportKey) exportKey = nullptr;
    decltype(&::BCryptFinalizeKeyPair) finalizeKeyPair = nullptr;
    decltype(&::BCryptFinishHash) finishHash = nullptr;
    decltype(&::BCryptGenerateKeyPair) generateKeyPair = nullptr;
    decltype(&::BCryptGetProperty) getProperty = nullptr;
    decltype(&::BCryptHashData) hashData = nullptr;
    decltype(&::BCryptImportKeyPair) importKeyPair = nullptr;
    decltype(&::BCryptSignHash) signHash = nullptr;
    decltype(&::BCryptVerifySignature) verifySignature = nullptr;

    Cng() noexcept {
        const HMODULE module = LoadSystemLibrary(L"bcrypt.dll");
        openAlgorithmProvider = ModuleFunction<decltype(openAlgorithmProvider)>(module, "BCryptOpenAlgorithmProvider");
        closeAlgorithmProvider = ModuleFunction<decltype(closeAlgorithmProvider)>(module, "BCryptCloseAlgorithmProvider");
        createHash = ModuleFunction<decltype(createHash)>(module, "BCryptCreateHash");
        destroyHash = ModuleFunction<decltype(destroyHash)>(module, "BCryptDestroyHash");
        destroyKey = ModuleFunction<decltype(destroyKey)>(module, "BCryptDestroyKey");
        exportKey = ModuleFunction<decltype(exportKey)>(module, "BCryptExportKey");
        finalizeKeyPair = ModuleFunction<decltype(finalizeKeyPair)>(module, "BCryptFinalizeKeyPair");
        finishHash = ModuleFunction<decltype(finishHash)>(module, "BCryptFinishHash");
        generateKeyPair = ModuleFunction<decltype(generateKeyPair)>(module, "BCryptGenerateKeyPair");
        getProperty = ModuleFunction<decltype(getProperty)>(module, "BCryptGetProperty");
        hashData = ModuleFunction<decltype(hashData)>(module, "BCryptHashData");
        importKeyPair = ModuleFunction<decltype(importKeyPair)>(module, "BCryptImportKeyPair");
        signHash = ModuleFunction<decltype(signHash)>(module, "BCryptSignHash");
        verifySignature = ModuleFunction<decltype(verifySignature)>(module, "BCryptVerifySignature");
    }
    bool Complete() const noexcept {
        return openAlgorithmProvider != nullptr &&
               closeAlgorithmProvider != nullptr &&
               createHash != nullptr &&
               destroyHash != nullptr &&
               destroyKey != nullptr &&
               exportKey != nullptr &&
               finalizeKeyPair != nullptr &&
               finishHash != nullptr &&
               generateKeyPair != nullptr &&
               getProperty != nullptr &&
               hashData != nullptr &&
               importKeyPair != nullptr &&
               signHash != nullptr &&
               verifySignature != nullptr;
    }
};

const Cng* System() noexcept {
    static const Cng cng;
    return cng.Complete() ? &cng : nullptr;
}


constexpr ULONG kCoordinateBytes = 32;

bool Succeeded(NTSTATUS status) noexcept { return status >= 0; }

UniqueAlgorithm OpenProvider(LPCWSTR algorithm) noexcept {
    BCRYPT_ALG_HANDLE handle = nullptr;
    const Cng* cng = System();
    if (cng == nullptr || !Succeeded(cng->openAlgorithmProvider(&handle, algorithm, nullptr, 0))) return UniqueAlgorithm();
    return UniqueAlgorithm(handle);
}

std::optional<update::Sha256> HashOf(std::string_view message) noexcept {
    Sha256Hasher hasher;
    hasher.Update(message.data(), message.size());
    if (!hasher.Ok()) return std::nullopt;
    const update::Sha256 hash = hasher.Finish();
    if (!hasher.Ok()) return std::nullopt;
    return hash;
}

// A BCRYPT_ECCKEY_BLOB header and the key's bytes after it.
template <std::size_t N>
std::array<std::uint8_t, sizeof(BCRYPT_ECCKEY_BLOB) + N> KeyBlob(ULONG magic, const std::uint8_t* key) noexcept {
    std::array<std::uint8_t, sizeof(BCRYPT_ECCKEY_BLOB) + N> blob{};
    const BCRYPT_ECCKEY_BLOB header{magic, kCoordinateBytes};
    std::memcpy(blob.data(), &header, sizeof header);
    std::memcpy(blob.data() + sizeof header, key, N);
    return blob;
}

template <std::size_t N>
UniqueKey ImportKey(BCRYPT_ALG_HANDLE algorithm, LPCWSTR type, ULONG magic, const std::uint8_t* key) noexcept {
    auto blob = KeyBlob<N>(magic, key);
    BCRYPT_KEY_HANDLE handle = nullptr;
    const NTSTATUS status =
        System()->importKeyPair(algorithm, nullptr, type, &handle, blob.data(), static_cast<ULONG>(blob.size()), 0);
    SecureZeroMemory(blob.data(), blob.size());
    return Succeeded(status) ? UniqueKey(handle) : UniqueKey();
}

}  // namespace

// A handle exists only where the functions were found.
void AlgorithmTraits::Close(Type h) noexcept { System()->closeAlgorithmProvider(h, 0); }
void HashTraits::Close(Type h) noexcept { System()->destroyHash(h); }
void KeyTraits::Close(Type h) noexcept { System()->destroyKey(h); }

Sha256Hasher::Sha256Hasher() noexcept : m_algorithm(OpenProvider(BCRYPT_SHA256_ALGORITHM)) {
    if (!m_algorithm) return;
    DWORD objectSize = 0;
    ULONG written = 0;
    if (!Succeeded(System()->getProperty(m_algorithm.Get(), BCRYPT_OBJECT_LENGTH, reinterpret_cast<PUCHAR>(&objectSize),
                                       sizeof objectSize, &written, 0)))
        return;
    try {
        m_object.resize(objectSize);
    } catch (const std::bad_alloc&) {
        return;
    }
    BCRYPT_HASH_HANDLE hash = nullptr;
    if (!Succeeded(System()->createHash(m_algorithm.Get(), &hash, m_object.data(), static_cast<ULONG>(m_object.size()),
                                      nullptr, 0, 0)))
        return;
    m_hash.Reset(hash);
    m_ok = true;
}

void Sha256Hasher::Update(const void* data, std::size_t size) noexcept {
    auto* bytes = static_cast<PUCHAR>(const_cast<void*>(data));
    while (m_ok && size > 0) {
        const ULONG piece = static_cast<ULONG>(std::min<std::size_t>(size, ULONG_MAX));
        m_ok = Succeeded(System()->hashData(m_hash.Get(), bytes, piece, 0));
        bytes += piece;
        size -= piece;
    }
}

update::Sha256 Sha256Hasher::Finish() noexcept {
    update::Sha256 hash{};
    if (m_ok) m_ok = Succeeded(System()->finishHash(m_hash.Get(), hash.data(), static_cast<ULONG>(hash.size()), 0));
    if (!m_ok) hash.fill(0);
    // A finished hash takes nothing more; an Update after this fails.
    m_hash.Reset();
    return hash;
}

Verdict VerifyEcdsaP256(const std::array<std::uint8_t, 65>& publicKey, std::string_view message,
                        const std::array<std::uint8_t, 64>& signature) noexcept {
    if (publicKey[0] != 0x04) return Verdict::Unavailable;
    const UniqueAlgorithm algorithm = OpenProvider(BCRYPT_ECDSA_P256_ALGORITHM);
    if (!algorithm) return Verdict::Unavailable;
    const UniqueKey key = ImportKey<64>(algorithm.Get(), BCRYPT_ECCPUBLIC_BLOB, BCRYPT_ECDSA_PUBLIC_P256_MAGIC,
                                        publicKey.data() + 1);
    if (!key) return Verdict::Unavailable;
    std::optional<update::Sha256> hash = HashOf(message);
    if (!hash) return Verdict::Unavailable;
    auto signatureCopy = signature;
    const NTSTATUS status = System()->verifySignature(key.Get(), nullptr, hash->data(), static_cast<ULONG>(hash->size()),
                                                    signatureCopy.data(), static_cast<ULONG>(signatureCopy.size()), 0);
    if (Succeeded(status)) return Verdict::Valid;
    // Only a signature that does not verify counts as Invalid; any other
    // failure says nothing about the signature.
    return status == static_cast<NTSTATUS>(0xC000A000L) /* STATUS_INVALID_SIGNATURE */ ? Verdict::Invalid
                                                                                       : Verdict::Unavailable;
}

bool IsEcdsaP256PublicKey(const std::array<std::uint8_t, 65>& publicKey) noexcept {
    if (publicKey[0] != 0x04) return false;
    const UniqueAlgorithm algorithm = OpenProvider(BCRYPT_ECDSA_P256_ALGORITHM);
    return algorithm && ImportKey<64>(algorithm.Get(), BCRYPT_ECCPUBLIC_BLOB, BCRYPT_ECDSA_PUBLIC_P256_MAGIC,
                                      publicKey.data() + 1);
}

std::optional<EcdsaP256PrivateKey> GenerateEcdsaP256Key() noexcept {
    const UniqueAlgorithm algorithm = OpenProvider(BCRYPT_ECDSA_P256_ALGORITHM);
    if (!algorithm) return std::nullopt;
    BCRYPT_KEY_HANDLE handle = nullptr;
    if (!Succeeded(System()->generateKeyPair(algorithm.Get(), &handle, 256, 0))) return std::nullopt;
    const UniqueKey key(handle);
    if (!Succeeded(System()->finalizeKeyPair(key.Get(), 0))) return std::nullopt;
    std::array<std::uint8_t, sizeof(BCRYPT_ECCKEY_BLOB) + 96> blob{};
    ULONG written = 0;
    const NTSTATUS status = System()->exportKey(key.Get(), nullptr, BCRYPT_ECCPRIVATE_BLOB, blob.data(),
                                              static_cast<ULONG>(blob.size()), &written, 0);
    BCRYPT_ECCKEY_BLOB header{};
    std::memcpy(&header, blob.data(), sizeof header);
    std::optional<EcdsaP256PrivateKey> privateKey;
    if (Succeeded(status) && written == blob.size() && header.cbKey == kCoordinateBytes) {
        privateKey.emplace();
        std::memcpy(privateKey->data(), blob.data() + sizeof header, privateKey->size());
    }
    SecureZeroMemory(blob.data(), blob.size());
    return privateKey;
}

std::array<std::uint8_t, 65> PublicKeyOf(const EcdsaP256PrivateKey& privateKey) noexcept {
    std::array<std::uint8_t, 65> publicKey{};
    publicKey[0] = 0x04;
    std::memcpy(publicKey.data() + 1, privateKey.data(), 64);
    return publicKey;
}

std::optional<std::array<std::uint8_t, 64>> SignEcdsaP256(const EcdsaP256PrivateKey& privateKey,
                                                         std::string_view message) noexcept {
    const UniqueAlgorithm algorithm = OpenProvider(BCRYPT_ECDSA_P256_ALGORITHM);
    if (!algorithm) return std::nullopt;
    const UniqueKey key = ImportKey<96>(algorithm.Get(), BCRYPT_ECCPRIVATE_BLOB, BCRYPT_ECDSA_PRIVATE_P256_MAGIC,
                                        privateKey.data());
    if (!key) return std::nullopt;
    std::optional<update::Sha256> hash = HashOf(message);
    if (!hash) return std::nullopt;
    std::array<std::uint8_t, 64> signature{};
    ULONG written = 0;
    if (!Succeeded(System()->signHash(key.Get(), nullptr, hash->data(), static_cast<ULONG>(hash->size()),
                                    signature.data(), static_cast<ULONG>(signature.size()), &written, 0)) ||
        written != signature.size())
        return std::nullopt;
    return signature;
}

}  // namespace framework
