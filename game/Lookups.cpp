#include "game/Lookups.h"

#include <windows.h>

#include <cstring>
#include <utility>

#include "game/AccountLookup.h"
#include "util/Ccommon.h"

namespace game {
namespace {

constexpr wchar_t kUserNameFailure[] = L"访问用户名url失败";
constexpr wchar_t kServerNameFailure[] = L"访问当前服务器名失败";
constexpr wchar_t kChatFailure[] = L"获取GS聊天接口";

// Bytes of `text` that fit `room` without splitting a double-byte character.
std::size_t WholeCharactersWithin(const char* text, std::size_t room) {
    std::size_t taken = 0;
    while (text[taken] != '\0') {
        const bool lead = ::IsDBCSLeadByteEx(CP_OEMCP, static_cast<BYTE>(text[taken])) && text[taken + 1] != '\0';
        const std::size_t step = lead ? 2 : 1;
        if (taken + step > room) break;
        taken += step;
    }
    return taken;
}

// An address is converted whole: a cut one would open another page.
std::string Utf8ToOemWhole(const std::string& text) {
    const int units = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (units <= 0) return std::string();
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), units);
    const int bytes = ::WideCharToMultiByte(CP_OEMCP, 0, wide.data(), units, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return std::string();
    std::string oem(static_cast<std::size_t>(bytes), '\0');
    ::WideCharToMultiByte(CP_OEMCP, 0, wide.data(), units, oem.data(), bytes, nullptr, nullptr);
    // A NUL inside the reply ends the address, as it would in a C string.
    oem.resize(std::strlen(oem.c_str()));
    return oem;
}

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

LookupOutcome LookupUserName(const config::GlobalSettings& settings, char (&userName)[256],
                             const framework::HttpLimits& limits, framework::HttpAbort* abort) {
    const FetchResult fetched = FetchText(BuildSignedUrl(settings, '1'), kUserNameFailure, limits, abort);
    if (!fetched.ok) return {false, fetched.failureText};
    const std::optional<std::string> name = UserNameFromReply(fetched.body);
    if (!name) return {};
    std::memset(userName, 0, sizeof userName);
    Utf8ToOem(name->c_str(), userName);
    return {true, nullptr};
}

LookupOutcome LookupServerName(const config::GlobalSettings& settings, const std::string& serverNumber,
                               char (&serverName)[256], char (&titleText)[256], int& titleLength,
                               const framework::HttpLimits& limits, framework::HttpAbort* abort) {
    const FetchResult fetched =
        FetchText(ServerNameUrl(settings, serverNumber), kServerNameFailure, limits, abort);
    if (!fetched.ok) return {false, fetched.failureText};
    const std::optional<std::string> name = ServerNameFromReply(fetched.body);
    if (!name) return {};
    Utf8ToOem(name->c_str(), serverName);

    // A long title and a long server name together need more than the
    // title's 256 bytes: the name is cut, never the memory after the title.
    const std::size_t length = ::strnlen(titleText, sizeof titleText - 1);
    const std::size_t appended = WholeCharactersWithin(serverName, sizeof titleText - 1 - length);
    std::memcpy(titleText + length, serverName, appended);
    titleText[length + appended] = '\0';
    titleLength = static_cast<int>(length + appended);
    return {true, nullptr};
}

LookupOutcome LookupChatUrl(const config::GlobalSettings& settings, std::string& chatUrl,
                            const framework::HttpLimits& limits, framework::HttpAbort* abort) {
    const FetchResult fetched = FetchText(BuildSignedUrl(settings, '2'), kChatFailure, limits, abort);
    if (!fetched.ok) return {false, fetched.failureText};
    const std::optional<std::string> url = ChatUrlFromReply(fetched.body);
    if (!url) return {};
    std::string converted = Utf8ToOemWhole(*url);
    if (converted.empty()) return {};
    chatUrl = std::move(converted);
    return {true, nullptr};
}

}  // namespace game
