#include "game/AccountLookup.h"

#include <json/json.h>

#include <cstring>
#include <exception>

#include "util/Ccommon.h"
#include "util/TextCodec.h"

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

std::optional<std::u16string> ServerNumberOf(const std::u16string& gameUrl) {
    const std::u16string::size_type key = gameUrl.find(u"skey=");
    if (key == std::u16string::npos) return std::nullopt;
    // The search for "&" starts at the key, so an "&" before it never ends it.
    const std::u16string::size_type end = gameUrl.find(u'&', key);
    if (end == std::u16string::npos) return std::nullopt;
    return gameUrl.substr(key + 5, end - key - 5);
}

std::string LookupBytes(const config::GlobalSettings& settings, const std::u16string& text) {
    return util::EncodeCodePage(settings.utf8Document ? util::kUtf8CodePage : settings.codepage, text);
}

std::string ApplyServerKey(const std::u16string& gameUrl, config::GlobalSettings& settings) {
    const std::optional<std::u16string> number = ServerNumberOf(gameUrl);
    if (!number) return std::string();
    std::string bytes = LookupBytes(settings, *number);
    // A NUL would end the key early; the address never holds one anyway.
    bytes.resize(std::strlen(bytes.c_str()));
    // A server number longer than the setting holds is cut as the setting cuts it.
    config::CopyField(settings.skey, ("s" + bytes).c_str());
    return bytes;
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
