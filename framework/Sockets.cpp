#include "framework/Sockets.h"

#include <winsock2.h>

namespace framework {

SocketSession::~SocketSession() {
    if (m_started) ::WSACleanup();
}

bool SocketSession::Start() noexcept {
    if (m_started) return true;
    WSADATA data;
    if (::WSAStartup(MAKEWORD(1, 1), &data) != 0) return false;
    if (data.wVersion != MAKEWORD(1, 1)) {
        ::WSACleanup();
        return false;
    }
    m_started = true;
    return true;
}

}  // namespace framework
