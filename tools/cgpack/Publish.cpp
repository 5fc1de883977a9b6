#include "tools/cgpack/Publish.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <limits>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include "config/LauncherConfig.h"
#include "config/PackageArchive.h"
#include "config/SettingsDocument.h"
#include "update/ReleaseVersion.h"
#include "util/Base64.h"
#include "util/TextCodec.h"

namespace cgpack {
namespace {

namespace fs = std::filesystem;

constexpr char kVersionDocument[] = "version.json";

std::optional<std::string> ReadWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

// Written beside its place and renamed over it, so the old file or the new
// one is there, never half of one.
bool WriteReplacing(const fs::path& path, std::string_view bytes) {
    fs::path temporary = path;
    temporary += ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            std::error_code ignored;
            fs::remove(temporary, ignored);
            return false;
        }
    }
    std::error_code failed;
    fs::rename(temporary, path, failed);
    if (failed) fs::remove(temporary, failed);
    return !failed;
}

// A file that did not exist before, readable by its owner alone where the
// file system says who may read (a Windows user's own folders are private
// already).
bool WriteNewSecret(const std::string& path, std::string_view bytes, std::string& why) {
#ifdef _WIN32
    const std::wstring wide = fs::u8path(path).wstring();
    const HANDLE file = ::CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        why = ::GetLastError() == ERROR_FILE_EXISTS ? "exists already; a key file is never overwritten"
                                                   : "cannot be created";
        return false;
    }
    DWORD written = 0;
    const bool ok = ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                    written == bytes.size() && ::FlushFileBuffers(file);
    ::CloseHandle(file);
    if (!ok) ::DeleteFileW(wide.c_str());
#else
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (file < 0) {
        why = errno == EEXIST ? "exists already; a key file is never overwritten" : std::strerror(errno);
        return false;
    }
    bool ok = true;
    for (std::size_t at = 0; ok && at < bytes.size();) {
        const ssize_t written = ::write(file, bytes.data() + at, bytes.size() - at);
        ok = written > 0;
        if (ok) at += static_cast<std::size_t>(written);
    }
    ok = ::fsync(file) == 0 && ok;
    ok = ::close(file) == 0 && ok;
    if (!ok) ::unlink(path.c_str());
#endif
    if (!ok) why = "cannot be written";
    return ok;
}

struct PackageSettings {
    std::string version, updateKey, versionUrl, exeUrl;
};

std::optional<PackageSettings> ReadPackageSettings(const std::string& bytes) {
    config::PackageArchive archive;
    std::vector<std::uint8_t> text;
    config::SettingsDocument document;
    if (!archive.Open(bytes.data(), bytes.size()) ||
        archive.ReadEntry("config/cg.txt", text) != config::EntryStatus::Ok ||
        !document.Load(text.data(), text.size()))
        return std::nullopt;
    config::LauncherConfig settings{};
    config::ParseSettings(document, settings);
    const config::GlobalSettings& g = settings.global;
    return PackageSettings{util::Utf16ToUtf8(g.version), util::Utf16ToUtf8(g.updateKey),
                           util::Utf16ToUtf8(g.versionUrl), util::Utf16ToUtf8(g.exeUrl)};
}

// The release already in the folder: its sequence and version, read only
// from a document this key signed.
struct Previous {
    std::uint64_t sequence = 0;
    std::string version;
};

std::optional<Previous> ReadPrevious(const fs::path& document, const UpdatePublicKey& key, std::string& why) {
    std::error_code failed;
    if (!fs::exists(document, failed)) return Previous{};
    const std::optional<std::string> bytes = ReadWhole(document);
    if (!bytes) {
        why = "cannot be read";
        return std::nullopt;
    }
    const std::optional<update::SignedRelease> signedRelease = update::ReadVersionDocument(*bytes, &why);
    if (!signedRelease) return std::nullopt;
    if (!VerifyRelease(key, signedRelease->releaseBytes, signedRelease->signature)) {
        why = "is not signed with this key";
        return std::nullopt;
    }
    const std::optional<update::Release> release = update::ReadRelease(signedRelease->releaseBytes, &why);
    if (!release) return std::nullopt;
    return Previous{release->sequence, release->version};
}

int Refuse(std::ostream& err, const std::string& why) {
    err << "cgpack: " << why << "\n";
    return 2;
}

}  // namespace

const char kKeyFileHeader[] = "cgpack update key (ECDSA P-256, X || Y || d in base64): secret, keep it offline and backed up";

std::string WriteKeyFile(const UpdatePrivateKey& key) {
    return std::string(kKeyFileHeader) + "\n" + util::EncodeBase64(key.data(), key.size()) + "\n";
}

std::optional<UpdatePrivateKey> ReadKeyFile(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    if (lines.size() != 2 || lines[0] != kKeyFileHeader) return std::nullopt;
    const std::optional<std::vector<std::uint8_t>> bytes = util::DecodeBase64(lines[1]);
    UpdatePrivateKey key{};
    if (!bytes || bytes->size() != key.size()) return std::nullopt;
    std::copy(bytes->begin(), bytes->end(), key.begin());
    return key;
}

UpdatePublicKey PublicKeyOf(const UpdatePrivateKey& key) {
    UpdatePublicKey point{};
    point[0] = 0x04;
    std::copy(key.begin(), key.begin() + 64, point.begin() + 1);
    return point;
}

int Keygen(const std::string& keyFile, std::ostream& out, std::ostream& err) {
    std::error_code failed;
    if (fs::exists(fs::u8path(keyFile), failed))
        return Refuse(err, keyFile + ": exists already; a key file is never overwritten");
    std::optional<UpdatePrivateKey> key = GenerateUpdateKey();
    if (!key) return Refuse(err, "no key could be made (the system's cryptography failed)");
    std::string why;
    std::string text = WriteKeyFile(*key);
    const bool written = WriteNewSecret(keyFile, text, why);
    std::fill(text.begin(), text.end(), '\0');
    const UpdatePublicKey publicKey = PublicKeyOf(*key);
    key->fill(0);
    if (!written) return Refuse(err, keyFile + ": " + why);
    out << update::WriteUpdateKey(publicKey) << "\n";
    err << "cgpack: wrote the private key to " << keyFile
        << ". Keep it offline and backed up: without it, no client that has its public key can ever be updated "
           "again. Put the line above after updateKey= in [global] of config/cg.txt.\n";
    return 0;
}

int Publish(const PublishRequest& request, std::ostream& out, std::ostream& err) {
    const std::optional<std::string> keyText = ReadWhole(fs::u8path(request.keyFile));
    if (!keyText) return Refuse(err, request.keyFile + ": cannot be read");
    const std::optional<UpdatePrivateKey> key = ReadKeyFile(*keyText);
    if (!key) return Refuse(err, request.keyFile + ": not a key file of cgpack keygen");
    const UpdatePublicKey publicKey = PublicKeyOf(*key);

    const std::optional<std::string> package = ReadWhole(fs::u8path(request.package));
    if (!package) return Refuse(err, request.package + ": cannot be read");
    const std::optional<PackageSettings> settings = ReadPackageSettings(*package);
    if (!settings) return Refuse(err, request.package + ": no readable config/cg.txt (run cgpack check)");
    if (!update::IsVersion(settings->version)) {
        return Refuse(err, request.package + ": version in [global] is '" + settings->version +
                               "', not dotted numbers such as 1.2.0: clients could not tell this release is newer");
    }
    const auto packageKey = update::ReadUpdateKey(settings->updateKey);
    if (settings->updateKey.empty()) {
        return Refuse(err, request.package + ": no updateKey in [global]: clients of this release could never be "
                                             "updated; put the line cgpack keygen printed after updateKey=");
    }
    if (!packageKey || *packageKey != publicKey) {
        return Refuse(err, request.package + ": updateKey is not the public key of " + request.keyFile +
                               ": clients would refuse this release and every later one");
    }

    std::optional<std::string> program;
    if (!request.exe.empty()) {
        program = ReadWhole(fs::u8path(request.exe));
        if (!program) return Refuse(err, request.exe + ": cannot be read");
        if (program->size() < 64 || program->compare(0, 2, "MZ") != 0)
            return Refuse(err, request.exe + ": not a Windows program");
    }
    if (package->size() > update::kMaxReleaseFileBytes || (program && program->size() > update::kMaxReleaseFileBytes))
        return Refuse(err, "a file above " + std::to_string(update::kMaxReleaseFileBytes >> 20) +
                               " MiB cannot be part of a release");

    const fs::path folder = fs::u8path(request.outDir);
    std::error_code failed;
    fs::create_directories(folder, failed);
    if (failed) return Refuse(err, request.outDir + ": cannot be made");
    const fs::path documentPath = folder / kVersionDocument;
    std::string why;
    const std::optional<Previous> previous = ReadPrevious(documentPath, publicKey, why);
    if (!previous) {
        return Refuse(err, documentPath.u8string() + ": " + why +
                               "; the sequence cannot continue from it (move it away, or publish into the folder "
                               "that holds the release clients have now)");
    }
    if (!previous->version.empty() && update::CompareVersions(settings->version, previous->version) <= 0) {
        return Refuse(err, "version " + settings->version + " is not above " + previous->version +
                               ", the release already in " + request.outDir +
                               ": clients that took it would not take this one; raise version in the package");
    }
    if (previous->sequence == std::numeric_limits<std::uint64_t>::max())
        return Refuse(err, documentPath.u8string() + ": its sequence cannot grow any more");

    update::Release release;
    release.version = settings->version;
    release.sequence = previous->sequence + 1;
    const auto place = [&](const std::string& bytes, const std::string& name) -> std::optional<update::ReleaseFile> {
        if (!WriteReplacing(folder / name, bytes)) return std::nullopt;
        out << "wrote " << (folder / name).u8string() << " (" << bytes.size() << " bytes)\n";
        return update::ReleaseFile{name, bytes.size(), Sha256Of(bytes)};
    };
    if (program) {
        release.program = place(*program, "GameClient-" + release.version + ".exe");
        if (!release.program) return Refuse(err, request.outDir + ": the program cannot be written there");
    }
    release.package = place(*package, "config-" + release.version + ".zip");
    if (!release.package) return Refuse(err, request.outDir + ": the package cannot be written there");

    const std::string releaseText = update::WriteRelease(release);
    const std::optional<ReleaseSignature> signature = SignRelease(*key, releaseText);
    // Checked as a client checks it: a damaged key file signs nothing.
    if (!signature || !VerifyRelease(*packageKey, releaseText, *signature))
        return Refuse(err, request.keyFile + ": its secret does not sign for its public key (the file is damaged)");
    if (!WriteReplacing(documentPath, update::WriteVersionDocument(releaseText, *signature)))
        return Refuse(err, documentPath.u8string() + ": cannot be written");
    out << "wrote " << documentPath.u8string() << ": release " << release.version << ", sequence "
        << release.sequence << "\n";
    out << "upload the files of " << request.outDir << " to the folder of versionUrl"
        << (settings->versionUrl.empty() ? std::string(" (the package sets none!)") : " (" + settings->versionUrl + ")")
        << ", " << kVersionDocument << " last\n";
    if (program && !settings->exeUrl.empty())
        out << "exeUrl is set: clients download the program from " << settings->exeUrl << "; put "
            << release.program->url << " there\n";
    return 0;
}

}  // namespace cgpack
