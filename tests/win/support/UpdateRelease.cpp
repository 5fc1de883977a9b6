#include "tests/win/support/UpdateRelease.h"

#include <gtest/gtest.h>


#include "update/ReleaseDocument.h"

namespace testing_support {
namespace {

update::ReleaseFile FileFor(const std::string& url, const std::string& bytes) {
    framework::Sha256Hasher hasher;
    hasher.Update(bytes.data(), bytes.size());
    update::ReleaseFile file;
    file.url = url;
    file.size = bytes.size();
    file.sha256 = hasher.Finish();
    return file;
}

}  // namespace

std::string FileBytes(const std::wstring& path) {
    const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return "<unreadable>";
    std::string bytes;
    char piece[65536];
    DWORD got = 0;
    while (::ReadFile(file, piece, sizeof piece, &got, nullptr) && got > 0) bytes.append(piece, got);
    ::CloseHandle(file);
    return bytes;
}

std::string SomeBytes(std::size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    std::uint32_t state = 2463534242u ^ (seed * 2654435761u);
    for (char& byte : bytes) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = static_cast<char>(state);
    }
    return bytes;
}

TestPublisher::TestPublisher() {
    const std::optional<framework::EcdsaP256PrivateKey> key = framework::GenerateEcdsaP256Key();
    EXPECT_TRUE(key) << "no ECDSA P-256 here: the Wine set-up lacks GnuTLS";
    if (key) m_key = *key;
}

std::array<std::uint8_t, 65> TestPublisher::PublicKey() const { return framework::PublicKeyOf(m_key); }

std::string TestPublisher::UpdateKeyLine() const { return "updateKey=" + update::WriteUpdateKey(PublicKey()); }

std::string TestPublisher::Publish(TestHttpServer& server, const std::string& version, std::uint64_t sequence,
                                   const std::optional<std::string>& program,
                                   const std::optional<std::string>& package) {
    update::Release release;
    release.version = version;
    release.sequence = sequence;
    const std::string programName = "GameClient-" + version + ".exe";
    const std::string packageName = "config-" + version + ".zip";
    if (program) {
        release.program = FileFor(programName, *program);
        server.Serve("/game/" + programName, {CannedReply::Kind::Normal, 200, *program});
    }
    if (package) {
        release.package = FileFor(packageName, *package);
        server.Serve("/game/" + packageName, {CannedReply::Kind::Normal, 200, *package});
    }
    m_release = update::WriteRelease(release);
    const std::optional<std::array<std::uint8_t, 64>> signature = framework::SignEcdsaP256(m_key, m_release);
    EXPECT_TRUE(signature);
    if (signature) m_signature = *signature;
    const std::string document = update::WriteVersionDocument(m_release, m_signature);
    server.Serve("/game/version.json", {CannedReply::Kind::Normal, 200, document});
    return document;
}

void TestPublisher::ServeTampered(TestHttpServer& server) const {
    std::array<std::uint8_t, 64> signature = m_signature;
    signature[10] ^= 0x40;
    server.Serve("/game/version.json",
                 {CannedReply::Kind::Normal, 200, update::WriteVersionDocument(m_release, signature)});
}

FolderSnapshot::FolderSnapshot(const std::wstring& folder) { Add(folder, L""); }

void FolderSnapshot::Add(const std::wstring& folder, const std::wstring& below) {
    WIN32_FIND_DATAW found{};
    const HANDLE find = ::FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        const std::wstring path = below.empty() ? name : below + L"\\" + name;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            m_files[path + L"\\"] = "<folder>";
            Add(folder + L"\\" + name, path);
            continue;
        }
        m_files[path] = FileBytes(folder + L"\\" + name);
    } while (::FindNextFileW(find, &found));
    ::FindClose(find);
}

}  // namespace testing_support
