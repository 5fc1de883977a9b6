#pragma once
// HTTP through WinINet for the client's few small lookups and its crash
// reports. They run on
// threads of their own that a closing window must not wait for long, so
// every wait and the body are bounded, and a request can be ended at once
// from another thread.
#include <windows.h>
#include <wininet.h>

#include <cstddef>
#include <functional>
#include <string>

#include "framework/Handles.h"

namespace framework {

struct InternetHandleTraits {
    using Type = HINTERNET;
    static Type Invalid() noexcept { return nullptr; }
    static bool IsValid(Type h) noexcept { return h != nullptr; }
    static void Close(Type h) noexcept { ::InternetCloseHandle(h); }
};
using UniqueInternetHandle = UniqueHandle<InternetHandleTraits>;

struct HttpLimits {
    // Each connect, send and receive may wait this long.
    DWORD operationTimeoutMs = 10000;
    // Reading stops once the whole request has taken this long.
    DWORD totalTimeoutMs = 20000;
    std::size_t maxBodyBytes = 1 << 20;
};

enum class HttpFailure {
    None,
    Open,         // bad address, no connection, no answer in time
    StatusQuery,  // the answer carries no HTTP status
    Read,         // the connection failed or timed out mid-body
    TooLarge,     // the body passed maxBodyBytes
    Refused,      // a streamed body's sink would take no more
};

// Whatever the status, the body is read: judging it is the caller's part.
struct HttpResponse {
    HttpFailure failure = HttpFailure::None;
    DWORD status = 0;  // set once the status was read, even if reading failed later
    DWORD error = 0;  // the system error of the failing call
    std::string body;

    bool Ok() const noexcept { return failure == HttpFailure::None; }
};

// Takes a streamed body piece by piece, as it arrives; false stops the
// request (HttpFailure::Refused).
using HttpBodySink = std::function<bool(const char* data, std::size_t size)>;

// Ends the requests of one HttpSession from another thread: a WinINet call
// blocked on a request handle returns as soon as that handle is closed.
// The requesting thread and the aborting one share it; whichever of them
// comes first closes the request handle, never both.
class HttpAbort {
public:
    HttpAbort() noexcept = default;
    HttpAbort(const HttpAbort&) = delete;
    HttpAbort& operator=(const HttpAbort&) = delete;

    // Ends the request under way, if any; every later one fails at once.
    void Abort() noexcept;
    bool Aborted() const noexcept;

private:
    friend class HttpSession;
    // The request the session is making; false when already aborted (the
    // handle is then the caller's to close).
    bool Watch(HINTERNET request) noexcept;
    // The request is done with; false when Abort closed its handle, which
    // the caller must then not close again.
    bool Unwatch() noexcept;

    mutable SRWLOCK m_lock = SRWLOCK_INIT;
    bool m_aborted = false;
    HINTERNET m_request = nullptr;
};

// One internet session; each Get opens its own connection. Lookups are
// never answered from the URL cache nor written to it.
class HttpSession {
public:
    // `abort`, when given, must outlive the session.
    explicit HttpSession(const HttpLimits& limits = HttpLimits(), HttpAbort* abort = nullptr) noexcept;
    HttpSession(HttpSession&&) noexcept = default;
    HttpSession& operator=(HttpSession&&) noexcept = default;

    // The address goes on the request line as given, byte for byte (WinINet
    // escapes only spaces; under Wine see framework/WineInternet.h). Up to
    // kMaxRedirects redirects are followed; one more fails.
    HttpResponse Get(const std::string& url) const;

    // A Get for a body too large to hold: a 2xx answer's body goes to
    // `sink` piece by piece, at most maxBodyBytes of it, and the response
    // carries none. The body of any other status is not read.
    HttpResponse GetInto(const std::string& url, const HttpBodySink& sink) const;

    // One POST of `body` with `headers` (each line ending in "\r\n"); a
    // redirect is not followed but answered as it came.
    HttpResponse Post(const std::string& url, const std::string& headers, const std::string& body) const;

    static constexpr unsigned kMaxRedirects = 10;

private:
    struct SentRequest;
    // Whether an abort has ended this session's requests.
    bool Cancelled() const noexcept;
    struct Outgoing;
    HttpResponse Request(const Outgoing& outgoing, const std::string& url, const HttpBodySink* sink = nullptr) const;
    HttpResponse ReadBody(HINTERNET request, HttpResponse response, const HttpBodySink* sink, ULONGLONG start) const;
    // Opens a connection and sends the request; the system error, or 0.
    DWORD Send(const Outgoing& outgoing, const std::string& url, SentRequest& sent) const;

    HttpLimits m_limits;
    HttpAbort* m_abort;
    UniqueInternetHandle m_internet;
};

}  // namespace framework
