#pragma once
// The version document an operator publishes (cgpack publish) at the
// package's versionUrl, and the update key it is signed with.
//
// version.json is an envelope, at most kMaxVersionDocumentBytes of UTF-8
// JSON: {"release": "<JSON text>", "signature": "<base64>"}. The signature
// is ECDSA P-256 over SHA-256 of the exact bytes of the release text (the
// string's decoded value), as the 64 bytes r || s; nothing of the release is
// read before it verifies. The release text names the newest release:
//   {"version": "1.2.0", "sequence": 7,
//    "program": {"url": "GameClient-1.2.0.exe", "size": 1548288, "sha256": "<64 hex>"},
//    "package": {"url": "config-1.2.0.zip", "size": 123456, "sha256": "<64 hex>"}}
// with either file absent when it did not change; urls are relative to the
// document's own address, or absolute http/https ones. Members this reader
// does not know are ignored, so later releases may add some; a member
// written twice makes the whole document unreadable.
//
// Everything here may come from anyone on the player's network: each reader
// refuses what it does not fully understand, and says why in `why`.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace update {

using Sha256 = std::array<std::uint8_t, 32>;

struct ReleaseFile {
    std::string url;
    std::uint64_t size = 0;
    Sha256 sha256{};
};

struct Release {
    std::string version;
    std::uint64_t sequence = 0;
    std::optional<ReleaseFile> program, package;
};

struct SignedRelease {
    std::string releaseBytes;
    std::array<std::uint8_t, 64> signature{};
};

constexpr std::size_t kMaxVersionDocumentBytes = 64 * 1024;
// No program or package comes near this; a document naming a larger file is
// refused before anything is downloaded.
constexpr std::uint64_t kMaxReleaseFileBytes = 256u << 20;

// The envelope: the release text still unread, and its signature.
std::optional<SignedRelease> ReadVersionDocument(std::string_view bytes, std::string* why = nullptr);

// The release text, once its signature has verified. Refused: anything but
// a JSON object, a version that is not dotted numbers (IsVersion), a
// sequence that is not a whole number from 1, neither file, a file without
// a url, with a size of 0 or above kMaxReleaseFileBytes, or without 64 hex
// digits of SHA-256; a url holding blanks, control characters or "\".
std::optional<Release> ReadRelease(std::string_view releaseBytes, std::string* why = nullptr);

// The release text cgpack publish signs: members in a fixed order, hashes
// in lowercase hex.
std::string WriteRelease(const Release& release);

// updateKey= of the package: base64 of the 65-byte uncompressed point
// (0x04 || X || Y) of an ECDSA P-256 public key, 88 characters. Whether the
// point lies on the curve is for the cryptography to say.
std::optional<std::array<std::uint8_t, 65>> ReadUpdateKey(std::string_view text);
std::string WriteUpdateKey(const std::array<std::uint8_t, 65>& publicKey);

// `url` of a release file against the address of version.json, the way a
// browser resolves a link (dot segments removed, fragments dropped). Empty
// unless both the document's address and the result are http or https
// addresses with a host.
std::string ResolveReleaseUrl(std::string_view versionUrl, std::string_view url);

std::string WriteVersionDocument(std::string_view releaseBytes, const std::array<std::uint8_t, 64>& signature);

// 64 hex digits of a SHA-256 (either case); none for anything else.
std::optional<Sha256> ReadSha256Hex(std::string_view text);
std::string WriteSha256Hex(const Sha256& hash);

}  // namespace update
