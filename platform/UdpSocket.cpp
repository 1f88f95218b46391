// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/UdpSocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

// Converts IPv4 addresses and endpoints between text and socket form, and manages one datagram
// socket whose descriptor is -1 while closed. Create and Open first close whatever socket the
// object held. Open sets the options, binds, and stores the descriptor in m_fd at the very end, so
// a failed Open leaves the object closed. Ports are in network order inside sockaddr_in and in
// host order in m_port.
bool ParseIPv4(const std::string& text, in_addr* address) {
    return inet_pton(AF_INET, text.c_str(), address) == 1;
}

bool ParseEndpoint(const std::string& text, sockaddr_in* endpoint) {
    size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon + 1 >= text.size())
        return false;
    std::string portText = text.substr(colon + 1);
    // At most five characters, all digits, so std::stoul can neither throw nor overflow. "99999"
    // passes here and fails the range check below.
    if (portText.size() > 5 || portText.find_first_not_of("0123456789") != std::string::npos)
        return false;
    unsigned long port = std::stoul(portText);
    if (port == 0 || port > 65535)
        return false;
    // Filled aside and copied out at the end, so a failed parse leaves the caller's endpoint
    // untouched.
    sockaddr_in result{};
    result.sin_family = AF_INET;
    result.sin_port = htons(static_cast<uint16_t>(port));
    if (!ParseIPv4(text.substr(0, colon), &result.sin_addr))
        return false;
    *endpoint = result;
    return true;
}

std::string FormatEndpoint(const sockaddr_in& endpoint) {
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &endpoint.sin_addr, text, sizeof text);
    return std::string(text) + ":" + std::to_string(ntohs(endpoint.sin_port));
}

bool IsLoopback(in_addr address) {
    return (ntohl(address.s_addr) >> 24) == 127;
}

static bool Fail(std::string* error, const std::string& what) {
    if (error)
        *error = what + ": " + std::strerror(errno);
    return false;
}

bool UdpSocket::Create(std::string* error) {
    Close();
    // m_port stays 0 for such a socket, even after the system has picked a port.
    m_fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    return m_fd >= 0 || Fail(error, "socket");
}

bool UdpSocket::Open(in_addr address, uint16_t port, std::string* error, bool shared,
                     const std::string& device) {
    Close();
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return Fail(error, "socket");
    int one = 1;
    if (shared && setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0) {
        // Reported before the close, which could overwrite errno.
        Fail(error, "SO_REUSEADDR");
        ::close(fd);
        return false;
    }
    // Older kernels allow tying a socket to a device only to privileged users; the
    // caller's sender filter still confines whom we answer, so go on without it then.
    if (!device.empty() &&
        setsockopt(fd, SOL_SOCKET, SO_BINDTODEVICE, device.c_str(),
                   static_cast<socklen_t>(device.size())) != 0 &&
        errno != EPERM) {
        Fail(error, "SO_BINDTODEVICE " + device);
        ::close(fd);
        return false;
    }
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr = address;
    local.sin_port = htons(port);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &address, text, sizeof text);
        Fail(error, "bind " + std::string(text) + ":" + std::to_string(port));
        ::close(fd);
        return false;
    }
    socklen_t length = sizeof local;
    // Reads back the bound address, because with port 0 the system has just chosen the real port.
    getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length);
    m_fd = fd;
    m_port = ntohs(local.sin_port);
    return true;
}

void UdpSocket::Close() {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_port = 0;
}

bool UdpSocket::SendTo(const sockaddr_in& to, const uint8_t* data, size_t size) const {
    for (;;) {
        ssize_t sent =
            sendto(m_fd, data, size, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
        if (sent >= 0)
            return static_cast<size_t>(sent) == size;
        // A send interrupted by a signal is repeated; other errors go to the caller with errno
        // still set.
        if (errno != EINTR)
            return false;
    }
}
