#pragma once
// cgpack keygen and publish: the operator's update key, and a release made
// ready to upload (the version document, signed, and the files it names).
//
// The key file is text: the line kKeyFileHeader, then base64 of the 96 bytes
// X || Y || d (the public point's coordinates and the secret scalar, each
// 32 bytes, big-endian): what OpenSSL and CNG's BCRYPT_ECCPRIVATE_BLOB both
// take, so a key made by either build signs in the other.
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include "tools/cgpack/Signing.h"

namespace cgpack {

extern const char kKeyFileHeader[];

std::string WriteKeyFile(const UpdatePrivateKey& key);
// None for anything but a key file (line ends \n or \r\n, a last line break
// or not); the point is not checked against the scalar here.
std::optional<UpdatePrivateKey> ReadKeyFile(std::string_view text);
UpdatePublicKey PublicKeyOf(const UpdatePrivateKey& key);

// cgpack keygen KEYFILE: a new key written to a file that did not exist
// (readable by its owner alone on Linux), and on `out` the one line that
// goes after updateKey=. 0, or 2 with the reason on `err`.
int Keygen(const std::string& keyFile, std::ostream& out, std::ostream& err);

struct PublishRequest {
    std::string keyFile;
    std::string package;  // config.zip, already checked as cgpack check does
    std::string exe;      // GameClient.exe; empty: the release keeps the program
    std::string outDir;
};

// cgpack publish after the package's check: reads the release's version from
// the package, checks its updateKey against the key file, copies the files
// into outDir under versioned names and writes outDir/version.json last,
// with the sequence one above the one already there (or 1). 0, or 2 with the
// reason on `err`; version.json stays as it was on any failure.
int Publish(const PublishRequest& request, std::ostream& out, std::ostream& err);

}  // namespace cgpack
