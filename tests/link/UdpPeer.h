// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Test-only: a plain UDP socket that plays an analyzer (or a stranger) exactly as a test
// scripts it. Bound to a loopback or test-namespace address; receives with a time-out.

#include <arpa/inet.h>
#include <cstdint>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace linktest {

// Wraps one IPv4 datagram socket so a test can play any host with a few blocking calls. The
// constructor opens, tunes and binds the socket and throws if it can't be opened or bound; the
// destructor closes it. After that, trouble shows up as an empty optional or false instead of an
// exception. Receive reports the sender's address in a form that SendTo takes directly, so a
// script can answer whoever wrote to it.
inline sockaddr_in Endpoint(const std::string& address, uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    if (inet_pton(AF_INET, address.c_str(), &a.sin_addr) != 1)
        throw std::runtime_error("bad address " + address);
    return a;
}

inline std::string AddressText(const sockaddr_in& a) {
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
    return text;
}

struct Received {
    std::vector<uint8_t> bytes;
    sockaddr_in from{};
};

class UdpPeer {
public:
    // Binds to address:port (port 0: any free one). `reuse` lets several peers share a port.
    explicit UdpPeer(const std::string& address, uint16_t port = 0, bool reuse = false) {
        m_fd = socket(AF_INET, SOCK_DGRAM, 0);
        if (m_fd < 0)
            throw std::runtime_error("socket");
        const int on = 1;
        if (reuse)
            setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        // Without this option the kernel refuses a send to a broadcast address.
        setsockopt(m_fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
        const int big = 8 << 20;
        // The FORCE options go beyond the system's buffer limit but need a privilege; their
        // results are ignored, so without it the default sizes stay.
        setsockopt(m_fd, SOL_SOCKET, SO_RCVBUFFORCE, &big, sizeof big);
        setsockopt(m_fd, SOL_SOCKET, SO_SNDBUFFORCE, &big, sizeof big);
        sockaddr_in local = Endpoint(address, port);
        if (bind(m_fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
            // No destructor runs for an object whose constructor throws.
            close(m_fd);
            throw std::runtime_error("bind " + address);
        }
        // Reads back the port the kernel picked when 0 was asked for.
        socklen_t length = sizeof m_local;
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&m_local), &length);
    }
    ~UdpPeer() { close(m_fd); }
    UdpPeer(const UdpPeer&) = delete;
    UdpPeer& operator=(const UdpPeer&) = delete;

    uint16_t Port() const { return ntohs(m_local.sin_port); }
    const sockaddr_in& Local() const { return m_local; }

    std::optional<Received> Receive(int timeoutMs) {
        pollfd p{m_fd, POLLIN, 0};
        // A time-out and an error both end here; a time-out of 0 takes only what is already
        // queued.
        if (poll(&p, 1, timeoutMs) <= 0)
            return std::nullopt;
        Received r;
        // More than any IPv4 UDP payload, so nothing is cut off.
        r.bytes.resize(65536);
        socklen_t length = sizeof r.from;
        const ssize_t n = recvfrom(m_fd, r.bytes.data(), r.bytes.size(), 0,
                                   reinterpret_cast<sockaddr*>(&r.from), &length);
        // An empty datagram gives 0 and is returned with no bytes.
        if (n < 0)
            return std::nullopt;
        r.bytes.resize(size_t(n));
        return r;
    }

    bool SendTo(const sockaddr_in& to, const std::vector<uint8_t>& bytes) {
        return sendto(m_fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                      sizeof to) == ssize_t(bytes.size());
    }

private:
    int m_fd = -1;
    sockaddr_in m_local{};
};

} // namespace linktest
