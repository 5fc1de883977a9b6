#include "tests/win/support/TestHttpServer.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace testing_support {
namespace {

constexpr unsigned kRequestWaitMs = 5000;
constexpr unsigned kHangMs = 30000;

const char* Reason(int status) {
    switch (status) {
    case 200: return "OK";
    case 302: return "Found";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

// True when the socket has something to read (or was closed) within `ms`.
bool Readable(SOCKET socket, unsigned ms) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(socket, &set);
    timeval wait{static_cast<long>(ms / 1000), static_cast<long>((ms % 1000) * 1000)};
    return ::select(0, &set, nullptr, nullptr, &wait) == 1;
}

}  // namespace

std::string ReceivedRequest::Header(const std::string& name) const {
    for (const std::string& header : headers) {
        const std::size_t colon = header.find(':');
        if (colon == std::string::npos || colon != name.size()) continue;
        if (::_strnicmp(header.c_str(), name.c_str(), colon) != 0) continue;
        std::size_t start = colon + 1;
        while (start < header.size() && header[start] == ' ') ++start;
        return header.substr(start);
    }
    return std::string();
}

TestHttpServer::TestHttpServer() {
    WSADATA data;
    if (::WSAStartup(MAKEWORD(2, 2), &data) != 0) throw std::runtime_error("WSAStartup");
    const SOCKET listener = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    m_listener = listener;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    int length = sizeof address;
    if (listener == INVALID_SOCKET || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 8) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (listener != INVALID_SOCKET) ::closesocket(listener);
        ::WSACleanup();
        throw std::runtime_error("cannot listen on 127.0.0.1");
    }
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { Run(); });
}

TestHttpServer::~TestHttpServer() {
    m_stop = true;
    m_thread.join();
    ::closesocket(static_cast<SOCKET>(m_listener));
    ::WSACleanup();
}

std::string TestHttpServer::Url(const std::string& target) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + target;
}

void TestHttpServer::Serve(const std::string& path, CannedReply reply) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_replies[path] = std::move(reply);
}

std::vector<ReceivedRequest> TestHttpServer::Requests() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

void TestHttpServer::Run() {
    const SOCKET listener = static_cast<SOCKET>(m_listener);
    std::vector<std::thread> connections;
    while (!m_stop) {
        if (!Readable(listener, 10)) continue;
        const SOCKET client = ::accept(listener, nullptr, nullptr);
        if (client == INVALID_SOCKET) continue;
        const DWORD sendWait = 2000;
        ::setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&sendWait), sizeof sendWait);
        connections.emplace_back([this, client] {
            Answer(client);
            ::closesocket(client);
        });
    }
    // Every wait of a connection ends once m_stop is set.
    for (std::thread& connection : connections) connection.join();
}

bool TestHttpServer::Linger(std::uintptr_t client, unsigned ms) const {
    const SOCKET socket = static_cast<SOCKET>(client);
    for (unsigned waited = 0; waited < ms; waited += 10) {
        if (m_stop) return false;
        if (Readable(socket, 10)) {
            char byte;
            if (::recv(socket, &byte, 1, 0) <= 0) return false;
        }
    }
    return !m_stop;
}

bool TestHttpServer::SendAll(std::uintptr_t client, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        if (m_stop) return false;
        const int chunk = static_cast<int>(std::min<std::size_t>(bytes.size() - sent, 64 * 1024));
        const int n = ::send(static_cast<SOCKET>(client), bytes.data() + sent, chunk, 0);
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

void TestHttpServer::Answer(std::uintptr_t client) {
    const SOCKET socket = static_cast<SOCKET>(client);
    std::string received;
    std::size_t end = std::string::npos;
    for (unsigned waited = 0; end == std::string::npos; waited += 10) {
        if (m_stop || waited >= kRequestWaitMs) return;
        if (!Readable(socket, 10)) continue;
        char buffer[4096];
        const int n = ::recv(socket, buffer, sizeof buffer, 0);
        if (n <= 0) return;
        received.append(buffer, static_cast<std::size_t>(n));
        end = received.find("\r\n\r\n");
    }

    ReceivedRequest request;
    std::size_t lineStart = 0;
    while (lineStart < end) {
        const std::size_t lineEnd = received.find("\r\n", lineStart);
        const std::string line = received.substr(lineStart, lineEnd - lineStart);
        if (request.line.empty() && request.headers.empty()) {
            request.line = line;
        } else {
            request.headers.push_back(line);
        }
        lineStart = lineEnd + 2;
    }
    // The body, as long as announced; a request that stops short is dropped.
    const std::string announcedLength = request.Header("Content-Length");
    const std::size_t length = announcedLength.empty() ? 0 : std::stoul(announcedLength);
    request.body = received.substr(end + 4);
    for (unsigned waited = 0; request.body.size() < length; waited += 10) {
        if (m_stop || waited >= kRequestWaitMs) return;
        if (!Readable(socket, 10)) continue;
        char buffer[16384];
        const int n = ::recv(socket, buffer, sizeof buffer, 0);
        if (n <= 0) return;
        request.body.append(buffer, static_cast<std::size_t>(n));
        waited = 0;
    }
    request.body.resize(std::min(request.body.size(), length));

    std::string path;
    {
        const std::size_t space = request.line.find(' ');
        const std::size_t target = space == std::string::npos ? request.line.size() : space + 1;
        const std::size_t stop = request.line.find_first_of("? ", target);
        path = request.line.substr(target, stop == std::string::npos ? std::string::npos : stop - target);
    }

    CannedReply reply;
    reply.status = 404;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requests.push_back(request);
        const auto found = m_replies.find(path);
        if (found != m_replies.end()) reply = found->second;
    }

    using Kind = CannedReply::Kind;
    const std::size_t announced = reply.body.size() + (reply.kind == Kind::HangInBody ? 1 : 0);
    char statusLine[64];
    std::snprintf(statusLine, sizeof statusLine, "HTTP/1.1 %d %s\r\n", reply.status, Reason(reply.status));
    const std::string head = statusLine + std::string("Content-Type: application/json\r\nContent-Length: ") +
                             std::to_string(announced) + "\r\nConnection: close\r\n" + reply.extraHeaders + "\r\n";
    if (reply.delayMs != 0 && !Linger(client, reply.delayMs)) return;
    switch (reply.kind) {
    case Kind::Normal:
        SendAll(client, head + reply.body);
        break;
    case Kind::CloseEarly:
        break;
    case Kind::Garbage:
        SendAll(client, reply.body);
        break;
    case Kind::Hang:
        Linger(client, kHangMs);
        break;
    case Kind::HangInBody:
        if (SendAll(client, head + reply.body)) Linger(client, kHangMs);
        break;
    case Kind::Trickle:
        if (!SendAll(client, head)) break;
        for (char byte : reply.body) {
            if (!Linger(client, reply.trickleMs) || !SendAll(client, std::string(1, byte))) break;
        }
        break;
    }
    ::shutdown(socket, SD_SEND);
}

}  // namespace testing_support
