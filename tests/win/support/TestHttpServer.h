#pragma once
// A small HTTP server on 127.0.0.1 for one test: threads of the test
// program, each connection answered by one of its own (so that lookups made
// at the same time wait for each other no more than they would on a real
// service), canned replies per path. It records
// what it receives, and every wait ends when the server is destroyed.
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

struct CannedReply {
    enum class Kind {
        Normal,     // status line, Content-Length, the body, close
        CloseEarly, // closes as soon as the request is in
        Garbage,    // `body` sent as it is, no status line
        Hang,       // never answers
        HangInBody, // headers announce `body` and one more byte; sends `body`, then nothing
        Trickle,    // headers, then the body one byte every `trickleMs`
    };
    Kind kind = Kind::Normal;
    int status = 200;
    std::string body;
    std::string extraHeaders;  // each ends with "\r\n"
    unsigned trickleMs = 50;
    unsigned delayMs = 0;  // waited before anything is sent
};

struct ReceivedRequest {
    std::string line;                  // "GET /path?query HTTP/1.1"
    std::vector<std::string> headers;  // "Name: value", in order
    std::string body;                  // as many bytes as Content-Length announced
    std::string Header(const std::string& name) const;  // its value, or empty
};

class TestHttpServer {
public:
    TestHttpServer();
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    unsigned short Port() const noexcept { return m_port; }
    // "http://127.0.0.1:port" followed by `target`.
    std::string Url(const std::string& target) const;
    // Replies to requests for `path` (the part before "?"); other paths get 404.
    void Serve(const std::string& path, CannedReply reply);
    std::vector<ReceivedRequest> Requests() const;

private:
    void Run();
    void Answer(std::uintptr_t client);
    bool SendAll(std::uintptr_t client, const std::string& bytes);
    // Waits up to `ms`; false as soon as the server stops or the client leaves.
    bool Linger(std::uintptr_t client, unsigned ms) const;

    std::uintptr_t m_listener;
    unsigned short m_port = 0;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    std::map<std::string, CannedReply> m_replies;
    std::vector<ReceivedRequest> m_requests;
    std::thread m_thread;
};

}  // namespace testing_support
