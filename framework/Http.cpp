#include "framework/Http.h"

#include <cstring>
#include <new>
#include <utility>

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

// What one request shares with WinINet's status callback. WinINet finishes a
// call it runs for us on a thread of its own, and may do so after the request
// was given up (aborted or out of time): the buffers it fills and the event it
// sets live until the requesting thread and each handle opened with them have
// let go. A handle lets go with its last notice, INTERNET_STATUS_HANDLE_CLOSING.
class RequestState {
public:
    static RequestState* Create() noexcept {
        auto* state = new (std::nothrow) RequestState();
        if (state != nullptr && !state->m_done) {
            delete state;
            return nullptr;
        }
        return state;
    }
    // A share for a handle about to be opened with this state, taken before
    // the call: a WinINet may send a failed handle's closing notice before the
    // call returns. A share no notice ever gives back is a small leak, never
    // a state freed under a call.
    void AddRef() noexcept { ::InterlockedIncrement(&m_refs); }
    void Release() noexcept {
        if (::InterlockedDecrement(&m_refs) == 0) delete this;
    }

    HANDLE Done() const noexcept { return m_done.Get(); }
    void Complete(const INTERNET_ASYNC_RESULT& result) noexcept {
        m_result = result.dwResult;
        m_error = result.dwError;
        ::SetEvent(m_done.Get());
    }
    bool Succeeded() const noexcept { return m_result != 0; }
    DWORD Error() const noexcept { return m_error; }

    // Filled by WinINet, perhaps after the request was given up.
    char piece[1023];
    DWORD got = 0;
    DWORD available = 0;

private:
    RequestState() noexcept : m_done(::CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}
    ~RequestState() = default;

    volatile LONG m_refs = 1;
    // Auto-reset, set by the one call waited for: a call that finishes at
    // once sends no completion.
    UniqueKernelHandle m_done;
    DWORD_PTR m_result = 0;
    DWORD m_error = 0;
};

void CALLBACK OnStatus(HINTERNET, DWORD_PTR context, DWORD status, LPVOID info, DWORD) noexcept {
    auto* state = reinterpret_cast<RequestState*>(context);
    if (state == nullptr) return;
    if (status == INTERNET_STATUS_REQUEST_COMPLETE && info != nullptr) {
        state->Complete(*static_cast<const INTERNET_ASYNC_RESULT*>(info));
    } else if (status == INTERNET_STATUS_HANDLE_CLOSING) {
        state->Release();
    }
}

}  // namespace

HttpAbort::HttpAbort() noexcept : m_signal(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

void HttpAbort::Abort() noexcept {
    m_aborted = true;
    if (m_signal) ::SetEvent(m_signal.Get());
}

bool HttpAbort::Aborted() const noexcept { return m_aborted; }

HttpSession::HttpSession(const HttpLimits& limits, HttpAbort* abort) noexcept
    : m_limits(limits),
      m_abort(abort),
      m_internet(::InternetOpenW(kUserAgent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, INTERNET_FLAG_ASYNC)) {
    if (!m_internet) return;
    // Without the callback no call that waits would ever be seen to finish.
    if (::InternetSetStatusCallbackW(m_internet.Get(), &OnStatus) == INTERNET_INVALID_STATUS_CALLBACK) {
        m_internet.Reset();
        return;
    }
    SetTimeouts(m_internet.Get(), m_limits.operationTimeoutMs);
}

// The connection and the request sent on it, and the state their calls
// share with WinINet. Closed by the thread that made them, and only by it.
struct HttpSession::SentRequest {
    RequestState* state = nullptr;  // the requesting thread's share
    UniqueInternetHandle connection;
    UniqueInternetHandle request;

    SentRequest() = default;
    SentRequest(const SentRequest&) = delete;
    SentRequest& operator=(const SentRequest&) = delete;
    ~SentRequest() { Close(); }
    // Ends a call still under way, too: WinINet then finishes it with an
    // error, into the state that outlives this.
    void Close() noexcept {
        request.Reset();
        connection.Reset();
        if (state != nullptr) std::exchange(state, nullptr)->Release();
    }
};

namespace {

// Waits for the call WinINet runs for the request to finish. False, with the
// reason, when it failed, the request was aborted or the deadline passed;
// an abort wins over a call finishing at the same moment.
bool Await(const RequestState& state, HANDLE abort, ULONGLONG deadline, DWORD& error) noexcept {
    HANDLE waits[2];
    DWORD count = 0;
    if (abort != nullptr) waits[count++] = abort;
    const DWORD done = count;
    waits[count++] = state.Done();
    const ULONGLONG now = ::GetTickCount64();
    const ULONGLONG left = now < deadline ? deadline - now : 0;
    const DWORD waited =
        ::WaitForMultipleObjects(count, waits, FALSE, left < INFINITE ? static_cast<DWORD>(left) : INFINITE - 1);
    if (waited == WAIT_OBJECT_0 + done) {
        if (state.Succeeded()) return true;
        error = state.Error() != 0 ? state.Error() : ERROR_INTERNET_INTERNAL_ERROR;
        return false;
    }
    if (waited == WAIT_TIMEOUT) {
        error = ERROR_INTERNET_TIMEOUT;
    } else if (waited == WAIT_OBJECT_0) {
        error = ERROR_INTERNET_OPERATION_CANCELLED;
    } else {
        error = LastErrorOr(ERROR_INTERNET_INTERNAL_ERROR);
    }
    return false;
}

// A call WinINet may run on: true when it finished, at once or after a wait.
bool Finished(BOOL called, const RequestState& state, HANDLE abort, ULONGLONG deadline,
              DWORD& error) noexcept {
    if (called) return true;
    const DWORD failed = ::GetLastError();
    if (failed != ERROR_IO_PENDING) {
        error = failed != 0 ? failed : ERROR_INTERNET_INTERNAL_ERROR;
        return false;
    }
    return Await(state, abort, deadline, error);
}

HttpResponse Cancelled() { return Failed(HttpFailure::Open, ERROR_INTERNET_OPERATION_CANCELLED); }

}  // namespace

HANDLE HttpSession::AbortSignal() const noexcept {
    return m_abort != nullptr && m_abort->m_signal ? m_abort->m_signal.Get() : nullptr;
}

HttpResponse HttpSession::Get(const std::string& url) const {
    if (!m_internet) return Failed(HttpFailure::Open, ::GetLastError());

    // Redirects are followed here rather than by WinINet: some WinINets
    // follow a loop for ever, and each hop must count against the deadline.
    const ULONGLONG deadline = ::GetTickCount64() + m_limits.totalTimeoutMs;
    if (m_abort != nullptr && m_abort->Aborted()) return Cancelled();
    std::string address = url;
    SentRequest sent;
    HttpResponse response;
    for (unsigned hops = 0;; ++hops) {
        sent.Close();
        const DWORD error = Send(address, sent);
        // An aborted request has no status to judge: it was ended, not answered.
        if (m_abort != nullptr && m_abort->Aborted()) return Cancelled();
        if (error != 0) return Failed(HttpFailure::Open, error);

        response = HttpResponse();
        DWORD size = sizeof response.status;
        if (!::HttpQueryInfoA(sent.request.Get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &response.status,
                              &size, nullptr))
            return Failed(HttpFailure::StatusQuery, ::GetLastError());
        // Some WinINets take a connection closed before any answer for an
        // answer of status 0: that server never answered.
        if (response.status == 0) return Failed(HttpFailure::Open, ERROR_HTTP_INVALID_SERVER_RESPONSE);

        const std::string next = RedirectTarget(sent.request.Get(), response.status, address);
        if (next.empty()) break;
        if (hops == kMaxRedirects) return Failed(HttpFailure::Open, ERROR_HTTP_REDIRECT_FAILED);
        // Like WinINet's own rule: a secure lookup never continues in the clear.
        if (StartsWithNoCase(address, "https:") && !StartsWithNoCase(next, "https:"))
            return Failed(HttpFailure::Open, ERROR_INTERNET_HTTPS_TO_HTTP_ON_REDIR);
        if (::GetTickCount64() >= deadline) return Failed(HttpFailure::Open, ERROR_INTERNET_TIMEOUT);
        address = next;
    }
    response = ReadBody(sent, std::move(response), deadline);
    if (m_abort != nullptr && m_abort->Aborted()) return Cancelled();
    return response;
}

HttpResponse HttpSession::ReadBody(SentRequest& sent, HttpResponse response, ULONGLONG deadline) const {
    // Only what has arrived is read, and the whole request is held to its
    // deadline however the server trickles: no receive timeout trips on a
    // byte now and then.
    RequestState& state = *sent.state;
    for (;;) {
        if (m_abort != nullptr && m_abort->Aborted()) return Cancelled();
        if (::GetTickCount64() >= deadline) return Failed(HttpFailure::Read, ERROR_INTERNET_TIMEOUT, std::move(response));
        DWORD error = 0;
        state.available = 0;
        const BOOL queried = ::InternetQueryDataAvailable(sent.request.Get(), &state.available, 0, 0);
        if (!queried && ::GetLastError() == ERROR_IO_PENDING) {
            // Data came, or the body ended: asked again, the answer is at hand.
            if (!Await(state, AbortSignal(), deadline, error)) return Failed(HttpFailure::Read, error, std::move(response));
            continue;
        }
        if (!queried) return Failed(HttpFailure::Read, LastErrorOr(ERROR_INTERNET_INTERNAL_ERROR), std::move(response));
        if (state.available == 0) break;

        const DWORD want = state.available < sizeof state.piece ? state.available : static_cast<DWORD>(sizeof state.piece);
        state.got = 0;
        if (!Finished(::InternetReadFile(sent.request.Get(), state.piece, want, &state.got), state, AbortSignal(), deadline,
                      error))
            return Failed(HttpFailure::Read, error, std::move(response));
        if (state.got == 0) break;
        if (response.body.size() + state.got > m_limits.maxBodyBytes)
            return Failed(HttpFailure::TooLarge, ERROR_NOT_ENOUGH_MEMORY, std::move(response));
        response.body.append(state.piece, state.got);
    }
    return response;
}

DWORD HttpSession::Send(const std::string& address, SentRequest& sent) const {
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

    sent.state = RequestState::Create();
    if (sent.state == nullptr) return ERROR_NOT_ENOUGH_MEMORY;
    const auto context = reinterpret_cast<DWORD_PTR>(sent.state);

    sent.state->AddRef();
    sent.connection.Reset(::InternetConnectA(m_internet.Get(), host.c_str(), parts.nPort,
                                             user.empty() ? nullptr : user.c_str(),
                                             password.empty() ? nullptr : password.c_str(), INTERNET_SERVICE_HTTP, 0,
                                             context));
    if (!sent.connection) return LastErrorOr(ERROR_INTERNET_CANNOT_CONNECT);
    SetTimeouts(sent.connection.Get(), m_limits.operationTimeoutMs);

    DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_NO_UI |
                  INTERNET_FLAG_NO_AUTO_REDIRECT;
    if (parts.nScheme == INTERNET_SCHEME_HTTPS) flags |= INTERNET_FLAG_SECURE;
    sent.state->AddRef();
    sent.request.Reset(
        ::HttpOpenRequestA(sent.connection.Get(), "GET", target.c_str(), nullptr, nullptr, nullptr, flags, context));
    if (!sent.request) return LastErrorOr(ERROR_INTERNET_CANNOT_CONNECT);
    SetTimeouts(sent.request.Get(), m_limits.operationTimeoutMs);

    // WinINet's own time-outs bound the connection, the request and the wait
    // for its answer, one each; the wait here is only held to them.
    const ULONGLONG deadline = ::GetTickCount64() + 3ULL * m_limits.operationTimeoutMs;
    DWORD error = 0;
    if (!Finished(::HttpSendRequestA(sent.request.Get(), nullptr, 0, nullptr, 0), *sent.state, AbortSignal(), deadline,
                  error))
        return error;
    return 0;
}

}  // namespace framework
