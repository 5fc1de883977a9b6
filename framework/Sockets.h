#pragma once
// Windows Sockets for the life of the process: version 1.1, exactly.

namespace framework {

class SocketSession {
public:
    SocketSession() noexcept = default;
    ~SocketSession();
    SocketSession(const SocketSession&) = delete;
    SocketSession& operator=(const SocketSession&) = delete;

    // False when the stack cannot start or will not grant version 1.1.
    bool Start() noexcept;

private:
    bool m_started = false;
};

}  // namespace framework
