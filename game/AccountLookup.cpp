#include "game/AccountLookup.h"

#include <json/json.h>

#include <cstring>
#include <exception>

#include "util/Ccommon.h"

namespace game {
namespace {

// A reply the reader refuses, deep nesting included (the reader throws
// then), is no reply at all.
std::optional<Json::Value> ParseReply(const std::string& body) {
    Json::Value root;
    try {
        Json::Reader reader;
        if (!reader.parse(body.data(), body.data() + body.size(), root, true)) return std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return root;
}

// Member access on anything but an object (or null) throws in the reader's
// value type, so each step checks the kind first.
const Json::Value* Member(const Json::Value& value, const char* name) {
    if (!value.isObject()) return nullptr;
    return value.find(name, name + std::strlen(name));
}

std::optional<std::string> StringMember(const Json::Value& value, const char* name) {
    const Json::Value* member = Member(value, name);
    if (member == nullptr || !member->isString()) return std::nullopt;
    return member->asString();
}

}  // namespace

std::optional<std::string> ServerNumberOf(const char* gameUrl) {
    const char* key = std::strstr(gameUrl, "skey=");
    if (key == nullptr) return std::nullopt;
    const char* end = std::strchr(key, '&');
    if (end == nullptr) return std::nullopt;
    const char* start = key + 5;
    // The search for "&" starts at the key, so an "&" before it never ends it.
    return std::string(start, static_cast<std::size_t>(end - start));
}

std::string ApplyServerKey(const char* gameUrl, config::GlobalSettings& settings) {
    const std::optional<std::string> number = ServerNumberOf(gameUrl);
    if (!number) return std::string();
    // The game address is held in 256 bytes, so "s" and its number always
    // fit the 255-byte setting.
    config::CopyField(settings.skey, ("s" + *number).c_str());
    return *number;
}

std::string SignedText(const config::GlobalSettings& settings, char type) {
    std::string text;
    text += settings.platform;
    text += settings.gkey;
    text += settings.skey;
    text += type;
    text += '#';
    text += settings.sign;
    return text;
}

std::string BuildSignedUrl(const config::GlobalSettings& settings, char type) {
    Ccommon common;
    const std::string signature = common.Md5Hex(SignedText(settings, type).c_str());

    std::string url;
    url += settings.urlplatform;
    url += "?platform=";
    url += settings.platform;
    url += "&gkey=";
    url += settings.gkey;
    url += "&skey=";
    url += settings.skey;
    url += "&type=";
    url += type;
    url += "&sign=";
    url += signature;
    return url;
}

std::string ServerNameUrl(const config::GlobalSettings& settings, const std::string& serverNumber) {
    return std::string(settings.urlplatform) + serverNumber;
}

bool StatusAccepted(unsigned long status) noexcept { return status >= 200 && status <= 299; }

bool ReadsAsZero(const std::string& text) noexcept {
    std::size_t i = 0;
    // The blanks of the C locale's isspace.
    while (i < text.size() && std::strchr(" \t\n\v\f\r", text[i]) != nullptr && text[i] != '\0') ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    // Only a run of zeros is zero, however long the run: no overflow can
    // turn a large number into 0.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        if (text[i] != '0') return false;
    }
    return true;
}

std::optional<std::string> UserNameFromReply(const std::string& body) {
    const std::optional<Json::Value> root = ParseReply(body);
    if (!root) return std::nullopt;
    const std::optional<std::string> errorNumber = StringMember(*root, "errno");
    if (!errorNumber || !ReadsAsZero(*errorNumber)) return std::nullopt;
    const Json::Value* data = Member(*root, "data");
    if (data == nullptr) return std::nullopt;
    return StringMember(*data, "user_name");
}

std::optional<std::string> ServerNameFromReply(const std::string& body) {
    const std::optional<Json::Value> root = ParseReply(body);
    if (!root) return std::nullopt;
    return StringMember(*root, "servername");
}

std::optional<std::string> ChatUrlFromReply(const std::string& body) {
    const std::optional<Json::Value> root = ParseReply(body);
    if (!root) return std::nullopt;
    const Json::Value* data = Member(*root, "data");
    if (data == nullptr) return std::nullopt;
    return StringMember(*data, "gsurl");
}

}  // namespace game
