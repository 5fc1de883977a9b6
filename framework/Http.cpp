#include "framework/Http.h"

#include <utility>

namespace framework {
namespace {

constexpr wchar_t kUserAgent[] = L"GameClient";

// Bounds every blocking step of WinINet on this handle and the ones opened
// from it; set on each level because not every WinINet passes them down.
void SetTimeouts(HINTERNET handle, DWORD ms) noexcept {
    for (DWORD option : {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT, INTERNET_OPTION_RECEIVE_TIMEOUT,
                         INTERNET_OPTION_DATA_SEND_TIMEOUT, INTERNET_OPTION_DATA_RECEIVE_TIMEOUT}) {
        DWORD value = ms;
        ::InternetSetOptionW(handle, option, &value, sizeof value);
    }
}

HttpResponse Failed(HttpFailure failure, DWORD error, HttpResponse response = HttpResponse()) {
    response.failure = failure;
    response.error = error;
    response.body.clear();
    return response;
}

std::string Piece(const char* text, DWORD length) { return text == nullptr ? std::string() : std::string(text, length); }

}  // namespace

HttpSession::HttpSession(const HttpLimits& limits) noexcept
    : m_limits(limits), m_internet(::InternetOpenW(kUserAgent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0)) {
    if (m_internet) SetTimeouts(m_internet.Get(), m_limits.operationTimeoutMs);
}

HttpResponse HttpSession::Get(const std::string& url) const {
    if (!m_internet) return Failed(HttpFailure::Open, ::GetLastError());

    // Lengths of 1 and no buffers: the parts come back as pointers into `url`.
    URL_COMPONENTSA parts{};
    parts.dwStructSize = sizeof parts;
    parts.dwSchemeLength = parts.dwHostNameLength = parts.dwUserNameLength = parts.dwPasswordLength =
        parts.dwUrlPathLength = parts.dwExtraInfoLength = 1;
    if (url.empty() || !::InternetCrackUrlA(url.c_str(), static_cast<DWORD>(url.size()), 0, &parts))
        return Failed(HttpFailure::Open, ::GetLastError());
    if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS)
        return Failed(HttpFailure::Open, ERROR_INTERNET_UNRECOGNIZED_SCHEME);

    const std::string host = Piece(parts.lpszHostName, parts.dwHostNameLength);
    const std::string user = Piece(parts.lpszUserName, parts.dwUserNameLength);
    const std::string password = Piece(parts.lpszPassword, parts.dwPasswordLength);
    std::string target =
        Piece(parts.lpszUrlPath, parts.dwUrlPathLength) + Piece(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    if (target.empty() || target[0] != '/') target.insert(0, "/");

    const ULONGLONG start = ::GetTickCount64();
    UniqueInternetHandle connection(::InternetConnectA(m_internet.Get(), host.c_str(), parts.nPort,
                                                       user.empty() ? nullptr : user.c_str(),
                                                       password.empty() ? nullptr : password.c_str(),
                                                       INTERNET_SERVICE_HTTP, 0, 1));
    if (!connection) return Failed(HttpFailure::Open, ::GetLastError());
    SetTimeouts(connection.Get(), m_limits.operationTimeoutMs);

    DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_NO_UI;
    if (parts.nScheme == INTERNET_SCHEME_HTTPS) flags |= INTERNET_FLAG_SECURE;
    UniqueInternetHandle request(
        ::HttpOpenRequestA(connection.Get(), "GET", target.c_str(), nullptr, nullptr, nullptr, flags, 1));
    if (!request) return Failed(HttpFailure::Open, ::GetLastError());
    SetTimeouts(request.Get(), m_limits.operationTimeoutMs);
    if (!::HttpSendRequestA(request.Get(), nullptr, 0, nullptr, 0)) return Failed(HttpFailure::Open, ::GetLastError());

    HttpResponse response;
    DWORD size = sizeof response.status;
    if (!::HttpQueryInfoA(request.Get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &response.status, &size,
                          nullptr)) {
        return Failed(HttpFailure::StatusQuery, ::GetLastError());
    }
    // Some WinINets take a connection closed before any answer for an
    // answer of status 0: that server never answered.
    if (response.status == 0) return Failed(HttpFailure::Open, ERROR_HTTP_INVALID_SERVER_RESPONSE);

    // A synchronous read waits until its whole piece has come, and a server
    // that trickles never trips the receive timeout: read only what has
    // arrived, and hold the whole request to a deadline between pieces.
    char piece[1023];
    for (;;) {
        DWORD available = 0;
        if (!::InternetQueryDataAvailable(request.Get(), &available, 0, 0))
            return Failed(HttpFailure::Read, ::GetLastError(), std::move(response));
        if (available == 0) break;
        DWORD got = 0;
        const DWORD want = available < sizeof piece ? available : static_cast<DWORD>(sizeof piece);
        if (!::InternetReadFile(request.Get(), piece, want, &got))
            return Failed(HttpFailure::Read, ::GetLastError(), std::move(response));
        if (got == 0) break;
        if (response.body.size() + got > m_limits.maxBodyBytes)
            return Failed(HttpFailure::TooLarge, ERROR_NOT_ENOUGH_MEMORY, std::move(response));
        response.body.append(piece, got);
        if (::GetTickCount64() - start > m_limits.totalTimeoutMs)
            return Failed(HttpFailure::Read, ERROR_INTERNET_TIMEOUT, std::move(response));
    }
    return response;
}

}  // namespace framework
