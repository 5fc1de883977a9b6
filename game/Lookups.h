#pragma once
// The account lookups over HTTP: one GET each, the replies' UTF-8 names kept
// as they come (as UTF-16). A lookup that fails leaves its fields as they were.
// Each may run on any thread: it touches only what it is given, and
// `abort`, when given, ends it early from another thread.
#include <string>

#include "config/LauncherConfig.h"
#include "framework/Http.h"

namespace game {

// A status failure carries the text to tell the player; failures of the
// connection itself stay quiet.
struct FetchResult {
    bool ok = false;
    std::string body;
    const wchar_t* failureText = nullptr;
};

FetchResult FetchText(const std::string& url, const wchar_t* failureText,
                      const framework::HttpLimits& limits = framework::HttpLimits(),
                      framework::HttpAbort* abort = nullptr);

struct LookupOutcome {
    bool taken = false;                    // the fields were filled
    const wchar_t* failureText = nullptr;  // set only for a refused status
};

// The longest user and server names the window keeps (util::FieldLength).
constexpr std::size_t kMaxNameLength = 254;

// Fills `userName` from the signed lookup of type 1.
LookupOutcome LookupUserName(const config::GlobalSettings& settings, std::u16string& userName,
                             const framework::HttpLimits& limits = framework::HttpLimits(),
                             framework::HttpAbort* abort = nullptr);

// Fills `serverName` and appends it to the title, cut at a whole character
// where the title would grow beyond its length.
LookupOutcome LookupServerName(const config::GlobalSettings& settings, const std::string& serverNumber,
                               std::u16string& serverName, std::u16string& titleText,
                               const framework::HttpLimits& limits = framework::HttpLimits(),
                               framework::HttpAbort* abort = nullptr);

// The chat page address from the signed lookup of type 2; `chatUrl` is set
// only when the reply names a non-empty one.
LookupOutcome LookupChatUrl(const config::GlobalSettings& settings, std::u16string& chatUrl,
                            const framework::HttpLimits& limits = framework::HttpLimits(),
                            framework::HttpAbort* abort = nullptr);

}  // namespace game
