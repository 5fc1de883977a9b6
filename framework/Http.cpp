#include "framework/Http.h"

#include <cstring>
#include <utility>

#include "framework/Lock.h"
#include "framework/WineInternet.h"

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

// An ended request was not answered: what comes back of it is not judged.
HttpResponse Cancellation() { return Failed(HttpFailure::Open, ERROR_INTERNET_OPERATION_CANCELLED); }

std::string Piece(const char* text, DWORD length) { return text == nullptr ? std::string() : std::string(text, length); }

DWORD LastErrorOr(DWORD fallback) noexcept {
    const DWORD error = ::GetLastError();
    return error != 0 ? error : fallback;
}

bool StartsWithNoCase(const std::string& text, const char* prefix) noexcept {
    const std::size_t length = std::strlen(prefix);
    return text.size() >= length && ::CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, text.c_str(),
                                                     static_cast<int>(length), prefix,
                                                     static_cast<int>(length)) == CSTR_EQUAL;
}

// Where a redirect sends the request next, resolved against `from`; empty
// when the answer is not a redirect or names nowhere to go.
std::string RedirectTarget(HINTERNET request, DWORD status, const std::string& from) {
    if (status != 301 && status != 302 && status != 303 && status != 307 && status != 308) return std::string();
    std::string location(256, '\0');
    DWORD size = static_cast<DWORD>(location.size());
    if (!::HttpQueryInfoA(request, HTTP_QUERY_LOCATION, &location[0], &size, nullptr)) {
        if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER) return std::string();
        location.assign(size + 1, '\0');
        if (!::HttpQueryInfoA(request, HTTP_QUERY_LOCATION, &location[0], &size, nullptr)) return std::string();
    }
    location.resize(size);
    if (location.empty()) return std::string();

    std::string combined(from.size() + location.size() + 64, '\0');
    DWORD length = static_cast<DWORD>(combined.size());
    if (!::InternetCombineUrlA(from.c_str(), location.c_str(), &combined[0], &length, ICU_NO_ENCODE)) {
        if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER) return std::string();
        combined.assign(length + 1, '\0');
        length = static_cast<DWORD>(combined.size());
        if (!::InternetCombineUrlA(from.c_str(), location.c_str(), &combined[0], &length, ICU_NO_ENCODE))
            return std::string();
    }
    combined.resize(length);
    return combined;
}

}  // namespace

// The close happens under the lock: the requesting thread closes the
// request's connection only after Unwatch, so the request handle is still
// the one it watched (closing a connection frees its requests' numbers, which
// WinINet hands out again at once).
void HttpAbort::Abort() noexcept {
    const ExclusiveLock hold(m_lock);
    m_aborted = true;
    if (HINTERNET request = std::exchange(m_request, nullptr)) ::InternetCloseHandle(request);
}

bool HttpAbort::Aborted() const noexcept {
    const SharedLock hold(m_lock);
    return m_aborted;
}

bool HttpAbort::Watch(HINTERNET request) noexcept {
    const ExclusiveLock hold(m_lock);
    if (m_aborted) return false;
    m_request = request;
    return true;
}

bool HttpAbort::Unwatch() noexcept {
    const ExclusiveLock hold(m_lock);
    return std::exchange(m_request, nullptr) != nullptr;
}

HttpSession::HttpSession(const HttpLimits& limits, HttpAbort* abort) noexcept
    : m_limits(limits),
      m_abort(abort),
      m_internet(::InternetOpenW(kUserAgent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0)) {
    if (m_internet) SetTimeouts(m_internet.Get(), m_limits.operationTimeoutMs);
}

// Asked before each call on the request handle: an abort may have closed
// it while the previous call was under way, and WinINet may hand the number
// of a closed handle out again at once.
bool HttpSession::Cancelled() const noexcept { return m_abort != nullptr && m_abort->Aborted(); }

// The connection and the request sent on it; the request goes first, and
// not at all when an abort has already closed it.
struct HttpSession::SentRequest {
    HttpAbort* abort = nullptr;
    UniqueInternetHandle connection;
    UniqueInternetHandle request;

    ~SentRequest() { Close(); }
    void Close() noexcept {
        if (request && abort != nullptr && !abort->Unwatch()) request.Release();
        request.Reset();
        connection.Reset();
    }
};

// What goes out besides the address.
struct HttpSession::Outgoing {
    const char* verb;
    const std::string* headers;
    const std::string* body;
    bool followRedirects;
};

HttpResponse HttpSession::Get(const std::string& url) const { return Request(Outgoing{"GET", nullptr, nullptr, true}, url); }

HttpResponse HttpSession::GetInto(const std::string& url, const HttpBodySink& sink) const {
    return Request(Outgoing{"GET", nullptr, nullptr, true}, url, &sink);
}

HttpResponse HttpSession::Post(const std::string& url, const std::string& headers, const std::string& body) const {
    return Request(Outgoing{"POST", &headers, &body, false}, url);
}

HttpResponse HttpSession::Request(const Outgoing& outgoing, const std::string& url, const HttpBodySink* sink) const {
    if (!m_internet) return Failed(HttpFailure::Open, ::GetLastError());

    // Redirects are followed here rather than by WinINet: some WinINets
    // follow a loop for ever, and each hop must count against the deadline.
    const ULONGLONG start = ::GetTickCount64();
    if (Cancelled()) return Cancellation();
    std::string address = url;
    SentRequest sent;
    sent.abort = m_abort;
    HttpResponse response;
    for (unsigned hops = 0;; ++hops) {
        sent.Close();
        const DWORD error = Send(outgoing, address, sent);
        if (error != 0) return Failed(HttpFailure::Open, error);

        response = HttpResponse();
        if (Cancelled()) return Cancellation();
        DWORD size = sizeof response.status;
        if (!::HttpQueryInfoA(sent.request.Get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &response.status,
                              &size, nullptr)) {
            // An aborted request has no status to judge: it was ended, not answered.
            const DWORD error = ::GetLastError();
            if (Cancelled()) return Cancellation();
            return Failed(HttpFailure::StatusQuery, error);
        }
        // Some WinINets take a connection closed before any answer for an
        // answer of status 0: that server never answered.
        if (response.status == 0) return Failed(HttpFailure::Open, ERROR_HTTP_INVALID_SERVER_RESPONSE);

        if (Cancelled()) return Cancellation();
        if (!outgoing.followRedirects) break;
        const std::string next = RedirectTarget(sent.request.Get(), response.status, address);
        if (next.empty()) break;
        if (hops == kMaxRedirects) return Failed(HttpFailure::Open, ERROR_HTTP_REDIRECT_FAILED);
        // Like WinINet's own rule: a secure lookup never continues in the clear.
        if (StartsWithNoCase(address, "https:") && !StartsWithNoCase(next, "https:"))
            return Failed(HttpFailure::Open, ERROR_INTERNET_HTTPS_TO_HTTP_ON_REDIR);
        if (::GetTickCount64() - start > m_limits.totalTimeoutMs)
            return Failed(HttpFailure::Open, ERROR_INTERNET_TIMEOUT);
        address = next;
    }

    if (sink != nullptr && (response.status < 200 || response.status > 299)) return response;
    return ReadBody(sent.request.Get(), std::move(response), sink, start);
}

// A synchronous read waits until its whole piece has come, and a server
// that trickles never trips the receive timeout: read only what has
// arrived, and hold the whole request to a deadline between pieces.
HttpResponse HttpSession::ReadBody(HINTERNET request, HttpResponse response, const HttpBodySink* sink,
                                   ULONGLONG start) const {
    char piece[1023];
    std::size_t received = 0;
    for (;;) {
        if (Cancelled()) return Cancellation();
        DWORD available = 0;
        if (!::InternetQueryDataAvailable(request, &available, 0, 0))
            return Failed(HttpFailure::Read, ::GetLastError(), std::move(response));
        if (available == 0) break;
        DWORD got = 0;
        const DWORD want = available < sizeof piece ? available : static_cast<DWORD>(sizeof piece);
        if (Cancelled()) return Cancellation();
        if (!::InternetReadFile(request, piece, want, &got))
            return Failed(HttpFailure::Read, ::GetLastError(), std::move(response));
        if (got == 0) break;
        if (got > m_limits.maxBodyBytes - received)
            return Failed(HttpFailure::TooLarge, ERROR_NOT_ENOUGH_MEMORY, std::move(response));
        received += got;
        if (sink == nullptr) {
            response.body.append(piece, got);
        } else if (!(*sink)(piece, got)) {
            return Failed(HttpFailure::Refused, ERROR_CANCELLED, std::move(response));
        }
        if (::GetTickCount64() - start > m_limits.totalTimeoutMs)
            return Failed(HttpFailure::Read, ERROR_INTERNET_TIMEOUT, std::move(response));
    }
    return response;
}

DWORD HttpSession::Send(const Outgoing& outgoing, const std::string& address, SentRequest& sent) const {
    const std::string url = AddressForWinInet(address);
    // Lengths of 1 and no buffers: the parts come back as pointers into `url`.
    URL_COMPONENTSA parts{};
    parts.dwStructSize = sizeof parts;
    parts.dwSchemeLength = parts.dwHostNameLength = parts.dwUserNameLength = parts.dwPasswordLength =
        parts.dwUrlPathLength = parts.dwExtraInfoLength = 1;
    if (url.empty() || !::InternetCrackUrlA(url.c_str(), static_cast<DWORD>(url.size()), 0, &parts))
        return LastErrorOr(ERROR_INTERNET_INVALID_URL);
    if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS)
        return ERROR_INTERNET_UNRECOGNIZED_SCHEME;

    const std::string host = Piece(parts.lpszHostName, parts.dwHostNameLength);
    const std::string user = Piece(parts.lpszUserName, parts.dwUserNameLength);
    const std::string password = Piece(parts.lpszPassword, parts.dwPasswordLength);
    std::string target =
        Piece(parts.lpszUrlPath, parts.dwUrlPathLength) + Piece(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    if (target.empty() || target[0] != '/') target.insert(0, "/");

    sent.connection.Reset(::InternetConnectA(m_internet.Get(), host.c_str(), parts.nPort,
                                             user.empty() ? nullptr : user.c_str(),
                                             password.empty() ? nullptr : password.c_str(), INTERNET_SERVICE_HTTP, 0, 1));
    if (!sent.connection) return LastErrorOr(ERROR_INTERNET_CANNOT_CONNECT);
    SetTimeouts(sent.connection.Get(), m_limits.operationTimeoutMs);

    DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_NO_UI |
                  INTERNET_FLAG_NO_AUTO_REDIRECT;
    if (parts.nScheme == INTERNET_SCHEME_HTTPS) flags |= INTERNET_FLAG_SECURE;
    const HINTERNET request =
        ::HttpOpenRequestA(sent.connection.Get(), outgoing.verb, target.c_str(), nullptr, nullptr, nullptr, flags, 1);
    if (request == nullptr) return LastErrorOr(ERROR_INTERNET_CANNOT_CONNECT);
    // Set up before an abort can reach it: from Watch on, the handle may be
    // closed by another thread at any moment.
    SetTimeouts(request, m_limits.operationTimeoutMs);
    if (m_abort != nullptr && !m_abort->Watch(request)) {
        ::InternetCloseHandle(request);
        return ERROR_INTERNET_OPERATION_CANCELLED;
    }
    sent.request.Reset(request);
    const std::string* headers = outgoing.headers;
    const std::string* body = outgoing.body;
    if (!::HttpSendRequestA(sent.request.Get(), headers != nullptr ? headers->c_str() : nullptr,
                            headers != nullptr ? static_cast<DWORD>(headers->size()) : 0,
                            body != nullptr ? const_cast<char*>(body->data()) : nullptr,
                            body != nullptr ? static_cast<DWORD>(body->size()) : 0))
        return LastErrorOr(ERROR_INTERNET_CANNOT_CONNECT);
    return 0;
}

}  // namespace framework
