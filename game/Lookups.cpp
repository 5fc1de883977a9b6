#include "game/Lookups.h"

#include <windows.h>

#include <cstring>
#include <utility>

#include "game/AccountLookup.h"
#include "game/GameRules.h"
#include "util/TextCodec.h"

namespace game {
namespace {

constexpr wchar_t kUserNameFailure[] = L"访问用户名url失败";
constexpr wchar_t kServerNameFailure[] = L"访问当前服务器名失败";
constexpr wchar_t kChatFailure[] = L"获取GS聊天接口";

// A reply's UTF-8 text as the window keeps it: a NUL inside ends it, as it
// would in a C string.
std::u16string ReplyText(const std::string& utf8) { return util::Utf8ToUtf16(utf8.c_str()); }

}  // namespace

FetchResult FetchText(const std::string& url, const wchar_t* failureText, const framework::HttpLimits& limits,
                      framework::HttpAbort* abort) {
    const framework::HttpSession session(limits, abort);
    framework::HttpResponse response = session.Get(url);
    FetchResult result;
    switch (response.failure) {
    case framework::HttpFailure::Open:
        return result;
    case framework::HttpFailure::StatusQuery:
        result.failureText = failureText;
        return result;
    default:
        break;
    }
    // The status decides before the body does: a refused status is reported
    // even when its body was too large or broke off.
    if (!StatusAccepted(response.status)) {
        result.failureText = failureText;
        return result;
    }
    if (!response.Ok()) return result;
    result.ok = true;
    result.body = std::move(response.body);
    return result;
}

LookupOutcome LookupUserName(const config::GlobalSettings& settings, std::u16string& userName,
                             const framework::HttpLimits& limits, framework::HttpAbort* abort) {
    const FetchResult fetched = FetchText(BuildSignedUrl(settings, '1'), kUserNameFailure, limits, abort);
    if (!fetched.ok) return {false, fetched.failureText};
    const std::optional<std::string> name = UserNameFromReply(fetched.body);
    if (!name) return {};
    userName = util::CutToField(ReplyText(*name), kMaxNameLength);
    return {true, nullptr};
}

LookupOutcome LookupServerName(const config::GlobalSettings& settings, const std::string& serverNumber,
                               std::u16string& serverName, std::u16string& titleText,
                               const framework::HttpLimits& limits, framework::HttpAbort* abort) {
    const FetchResult fetched =
        FetchText(ServerNameUrl(settings, serverNumber), kServerNameFailure, limits, abort);
    if (!fetched.ok) return {false, fetched.failureText};
    const std::optional<std::string> name = ServerNameFromReply(fetched.body);
    if (!name) return {};
    serverName = util::CutToField(ReplyText(*name), kMaxNameLength);
    // A long title and a long server name together are longer than a title
    // is kept: the name is cut, at a whole character.
    titleText = util::CutToField(titleText + serverName, kMaxTitleLength);
    return {true, nullptr};
}

LookupOutcome LookupChatUrl(const config::GlobalSettings& settings, std::u16string& chatUrl,
                            const framework::HttpLimits& limits, framework::HttpAbort* abort) {
    const FetchResult fetched = FetchText(BuildSignedUrl(settings, '2'), kChatFailure, limits, abort);
    if (!fetched.ok) return {false, fetched.failureText};
    const std::optional<std::string> url = ChatUrlFromReply(fetched.body);
    if (!url) return {};
    // An address is kept whole: a cut one would open another page.
    std::u16string converted = ReplyText(*url);
    if (converted.empty()) return {};
    chatUrl = std::move(converted);
    return {true, nullptr};
}

}  // namespace game
