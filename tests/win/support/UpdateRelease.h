#pragma once
// Releases signed and served as an operator publishes them, and snapshots
// of an installation's folder to compare byte for byte.
#include <windows.h>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "framework/Crypto.h"
#include "tests/win/support/TestHttpServer.h"

namespace testing_support {

// The bytes of a file, shared with whoever writes it; "<unreadable>" when it cannot be read.
std::string FileBytes(const std::wstring& path);

// `size` bytes that differ with `seed`.
std::string SomeBytes(std::size_t size, unsigned seed);

// An operator with a key of its own.
class TestPublisher {
public:
    TestPublisher();
    std::array<std::uint8_t, 65> PublicKey() const;
    // updateKey= of a package that trusts this publisher.
    std::string UpdateKeyLine() const;

    // Signs a release of `version` and serves it under /game on `server`:
    // version.json, GameClient-<version>.exe and config-<version>.zip (each
    // file only when given). The version document, as served.
    std::string Publish(TestHttpServer& server, const std::string& version, std::uint64_t sequence,
                        const std::optional<std::string>& program, const std::optional<std::string>& package);
    // The last document again, one byte of its signature changed.
    void ServeTampered(TestHttpServer& server) const;

private:
    framework::EcdsaP256PrivateKey m_key{};
    std::string m_release;
    std::array<std::uint8_t, 64> m_signature{};
};

// Every file under a folder, by its path below it, with its bytes.
class FolderSnapshot {
public:
    explicit FolderSnapshot(const std::wstring& folder);
    const std::map<std::wstring, std::string>& Files() const noexcept { return m_files; }

private:
    void Add(const std::wstring& folder, const std::wstring& below);
    std::map<std::wstring, std::string> m_files;
};

}  // namespace testing_support
