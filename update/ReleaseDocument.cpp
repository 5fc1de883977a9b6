#include "update/ReleaseDocument.h"

#include <json/json.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <vector>

#include "update/ReleaseVersion.h"
#include "util/Base64.h"

namespace update {
namespace {

bool Refuse(std::string* why, const char* reason) {
    if (why != nullptr) *why = reason;
    return false;
}

// Strict JSON: no comments, no trailing text, no member written twice (the
// signature must cover the one value the client acts on), shallow nesting.
// The reader throws past its depth limit; that is a refusal like any other.
// Its error text is never asked for: working out the line and column of an
// error at a carriage return that ends the text reads one byte past it.
bool ParseStrict(std::string_view bytes, Json::Value& root, std::string* why) {
    Json::CharReaderBuilder builder;
    Json::CharReaderBuilder::strictMode(&builder.settings_);
    builder.settings_["stackLimit"] = 64;
    try {
        const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        if (reader->parse(bytes.data(), bytes.data() + bytes.size(), &root, nullptr)) return true;
    } catch (const std::exception&) {
        return Refuse(why, "not JSON the reader accepts (nested too deep)");
    }
    return Refuse(why, "not strict JSON");
}

// Member access on anything but an object throws in the reader's value
// type, so the kind is checked first.
const Json::Value* Member(const Json::Value& value, const char* name) {
    if (!value.isObject()) return nullptr;
    return value.find(name, name + std::strlen(name));
}

const Json::Value* StringMember(const Json::Value& value, const char* name) {
    const Json::Value* member = Member(value, name);
    return member != nullptr && member->isString() ? member : nullptr;
}

// A whole number written as one ("7", not "7.0" or "7e0"), from 0 up.
std::optional<std::uint64_t> WholeNumber(const Json::Value* value) {
    if (value == nullptr) return std::nullopt;
    if (value->type() != Json::intValue && value->type() != Json::uintValue) return std::nullopt;
    if (!value->isUInt64()) return std::nullopt;
    return value->asUInt64();
}

std::string_view View(const Json::Value& string) {
    const char* begin = nullptr;
    const char* end = nullptr;
    string.getString(&begin, &end);
    return begin == nullptr ? std::string_view() : std::string_view(begin, static_cast<std::size_t>(end - begin));
}

// Blanks, control characters and "\" (which some URL parsers read as "/")
// have no place in a release file's address.
bool PlainUrlText(std::string_view url) noexcept {
    for (const char c : url) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F || c == '\\') return false;
    }
    return true;
}

std::optional<ReleaseFile> ReadFile(const Json::Value& file, const char* name, std::string* why) {
    std::string reason = std::string(name) + ": ";
    const auto fail = [&](const char* what) -> std::optional<ReleaseFile> {
        if (why != nullptr) *why = reason + what;
        return std::nullopt;
    };
    if (!file.isObject()) return fail("not an object");
    ReleaseFile read;
    const Json::Value* url = StringMember(file, "url");
    if (url == nullptr) return fail("no url");
    read.url = std::string(View(*url));
    if (read.url.empty() || !PlainUrlText(read.url)) return fail("url empty or holding blanks, controls or \\");
    const std::optional<std::uint64_t> size = WholeNumber(Member(file, "size"));
    if (!size || *size == 0 || *size > kMaxReleaseFileBytes) return fail("size missing, 0 or too large");
    read.size = *size;
    const Json::Value* hash = StringMember(file, "sha256");
    const std::optional<Sha256> sha256 = hash == nullptr ? std::nullopt : ReadSha256Hex(View(*hash));
    if (!sha256) return fail("sha256 is not 64 hex digits");
    read.sha256 = *sha256;
    return read;
}

int HexValue(char c) noexcept {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A JSON string literal holding exactly `bytes` once read back.
void AppendJsonString(std::string& out, std::string_view bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            out += "\\u00";
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        } else {
            out += c;
        }
    }
    out += '"';
}

// An address split as RFC 3986's appendix B does.
struct UrlParts {
    std::string scheme;  // lowercase
    bool hasAuthority = false;
    std::string_view authority;
    std::string_view path;
    bool hasQuery = false;
    std::string_view query;
};

UrlParts SplitUrl(std::string_view url) {
    UrlParts parts;
    const std::size_t end = url.find('#');
    if (end != std::string_view::npos) url = url.substr(0, end);
    const std::size_t colon = url.find_first_of(":/?");
    if (colon != std::string_view::npos && colon > 0 && url[colon] == ':') {
        for (const char c : url.substr(0, colon))
            parts.scheme += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        url.remove_prefix(colon + 1);
    }
    if (url.substr(0, 2) == "//") {
        url.remove_prefix(2);
        const std::size_t authorityEnd = std::min(url.find_first_of("/?"), url.size());
        parts.hasAuthority = true;
        parts.authority = url.substr(0, authorityEnd);
        url.remove_prefix(authorityEnd);
    }
    const std::size_t question = url.find('?');
    parts.path = url.substr(0, question);
    if (question != std::string_view::npos) {
        parts.hasQuery = true;
        parts.query = url.substr(question + 1);
    }
    return parts;
}

bool WebScheme(const std::string& scheme) { return scheme == "http" || scheme == "https"; }

// The host named between any "user@" and any ":port".
bool NamesHost(std::string_view authority) {
    const std::size_t at = authority.rfind('@');
    if (at != std::string_view::npos) authority.remove_prefix(at + 1);
    return !authority.empty() && authority.front() != ':';
}

// RFC 3986 5.2.4: "." and ".." segments taken out; ".." never climbs above
// the root.
std::string RemoveDotSegments(std::string_view path) {
    std::vector<std::string_view> segments;
    const bool absolute = !path.empty() && path.front() == '/';
    if (absolute) path.remove_prefix(1);
    bool endsInFolder = false;
    while (true) {
        const std::size_t slash = path.find('/');
        const std::string_view segment = path.substr(0, slash);
        const bool lastSegment = slash == std::string_view::npos;
        endsInFolder = false;
        if (segment == ".") {
            endsInFolder = true;
        } else if (segment == "..") {
            if (!segments.empty()) segments.pop_back();
            endsInFolder = true;
        } else {
            segments.push_back(segment);
        }
        if (lastSegment) break;
        path.remove_prefix(slash + 1);
    }
    std::string out = absolute ? "/" : "";
    for (std::size_t i = 0; i < segments.size(); ++i) {
        if (i > 0) out += '/';
        out += segments[i];
    }
    if (endsInFolder && !segments.empty()) out += '/';
    return out;
}

}  // namespace

std::optional<SignedRelease> ReadVersionDocument(std::string_view bytes, std::string* why) {
    if (bytes.size() > kMaxVersionDocumentBytes) {
        Refuse(why, "larger than a version document may be");
        return std::nullopt;
    }
    Json::Value root;
    if (!ParseStrict(bytes, root, why)) return std::nullopt;
    if (!root.isObject()) {
        Refuse(why, "not a JSON object");
        return std::nullopt;
    }
    const Json::Value* release = StringMember(root, "release");
    const Json::Value* signature = StringMember(root, "signature");
    if (release == nullptr || signature == nullptr) {
        Refuse(why, "release or signature missing, or not a string");
        return std::nullopt;
    }
    const std::optional<std::vector<std::uint8_t>> signatureBytes = util::DecodeBase64(View(*signature));
    SignedRelease read;
    if (!signatureBytes || signatureBytes->size() != read.signature.size()) {
        Refuse(why, "signature is not base64 of 64 bytes");
        return std::nullopt;
    }
    std::memcpy(read.signature.data(), signatureBytes->data(), read.signature.size());
    read.releaseBytes = std::string(View(*release));
    return read;
}

std::optional<Release> ReadRelease(std::string_view releaseBytes, std::string* why) {
    Json::Value root;
    if (!ParseStrict(releaseBytes, root, why)) return std::nullopt;
    if (!root.isObject()) {
        Refuse(why, "release: not a JSON object");
        return std::nullopt;
    }
    Release read;
    const Json::Value* version = StringMember(root, "version");
    if (version == nullptr || !IsVersion(View(*version))) {
        Refuse(why, "release: version missing or not dotted numbers");
        return std::nullopt;
    }
    read.version = std::string(View(*version));
    const std::optional<std::uint64_t> sequence = WholeNumber(Member(root, "sequence"));
    if (!sequence || *sequence == 0) {
        Refuse(why, "release: sequence missing or not a whole number from 1");
        return std::nullopt;
    }
    read.sequence = *sequence;
    for (const char* name : {"program", "package"}) {
        const Json::Value* file = Member(root, name);
        if (file == nullptr) continue;
        std::optional<ReleaseFile> readFile = ReadFile(*file, name, why);
        if (!readFile) return std::nullopt;
        (std::strcmp(name, "program") == 0 ? read.program : read.package) = std::move(readFile);
    }
    if (!read.program && !read.package) {
        Refuse(why, "release: names neither a program nor a package");
        return std::nullopt;
    }
    return read;
}

std::string WriteRelease(const Release& release) {
    std::string out = "{\"version\": ";
    AppendJsonString(out, release.version);
    out += ", \"sequence\": " + std::to_string(release.sequence);
    const auto appendFile = [&out](const char* name, const ReleaseFile& file) {
        out += ", \"";
        out += name;
        out += "\": {\"url\": ";
        AppendJsonString(out, file.url);
        out += ", \"size\": " + std::to_string(file.size) + ", \"sha256\": \"" + WriteSha256Hex(file.sha256) + "\"}";
    };
    if (release.program) appendFile("program", *release.program);
    if (release.package) appendFile("package", *release.package);
    out += '}';
    return out;
}

std::optional<std::array<std::uint8_t, 65>> ReadUpdateKey(std::string_view text) {
    const std::optional<std::vector<std::uint8_t>> bytes = util::DecodeBase64(text);
    std::array<std::uint8_t, 65> key{};
    if (!bytes || bytes->size() != key.size() || bytes->front() != 0x04) return std::nullopt;
    std::memcpy(key.data(), bytes->data(), key.size());
    return key;
}

std::string WriteUpdateKey(const std::array<std::uint8_t, 65>& publicKey) {
    return util::EncodeBase64(publicKey.data(), publicKey.size());
}

std::string ResolveReleaseUrl(std::string_view versionUrl, std::string_view url) {
    if (!PlainUrlText(versionUrl) || !PlainUrlText(url)) return std::string();
    const UrlParts base = SplitUrl(versionUrl);
    if (!WebScheme(base.scheme) || !base.hasAuthority || !NamesHost(base.authority)) return std::string();
    const UrlParts reference = SplitUrl(url);

    std::string scheme = base.scheme;
    std::string_view authority = base.authority;
    std::string path;
    bool hasQuery = reference.hasQuery;
    std::string_view query = reference.query;
    if (!reference.scheme.empty()) {
        scheme = reference.scheme;
        if (!reference.hasAuthority) return std::string();
        authority = reference.authority;
        path = RemoveDotSegments(reference.path);
    } else if (reference.hasAuthority) {
        authority = reference.authority;
        path = RemoveDotSegments(reference.path);
    } else if (reference.path.empty()) {
        path = std::string(base.path);
        if (!hasQuery) {
            hasQuery = base.hasQuery;
            query = base.query;
        }
    } else if (reference.path.front() == '/') {
        path = RemoveDotSegments(reference.path);
    } else {
        const std::size_t slash = base.path.rfind('/');
        const std::string merged = slash == std::string_view::npos
                                       ? "/" + std::string(reference.path)
                                       : std::string(base.path.substr(0, slash + 1)) + std::string(reference.path);
        path = RemoveDotSegments(merged);
    }
    if (!WebScheme(scheme) || !NamesHost(authority)) return std::string();
    if (path.empty() || path.front() != '/') path.insert(path.begin(), '/');
    std::string resolved = scheme + "://" + std::string(authority) + path;
    if (hasQuery) resolved += "?" + std::string(query);
    return resolved;
}

std::string WriteVersionDocument(std::string_view releaseBytes, const std::array<std::uint8_t, 64>& signature) {
    std::string out = "{\"release\": ";
    AppendJsonString(out, releaseBytes);
    out += ", \"signature\": \"" + util::EncodeBase64(signature.data(), signature.size()) + "\"}\n";
    return out;
}

std::optional<Sha256> ReadSha256Hex(std::string_view text) {
    Sha256 hash{};
    if (text.size() != hash.size() * 2) return std::nullopt;
    for (std::size_t i = 0; i < hash.size(); ++i) {
        const int high = HexValue(text[2 * i]);
        const int low = HexValue(text[2 * i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        hash[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return hash;
}

std::string WriteSha256Hex(const Sha256& hash) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    for (const std::uint8_t byte : hash) {
        text += kHex[byte >> 4];
        text += kHex[byte & 15];
    }
    return text;
}

}  // namespace update
