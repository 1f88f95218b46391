// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An IPv4 UDP socket that closes itself, never inherited by a child process, and the address
// helpers its users need: the engine's and the discovery's sockets and the simulated
// analyzer's. Sending is safe from several threads at once; receiving belongs to one thread.

#include <cstddef>
#include <cstdint>
#include <netinet/in.h>
#include <string>

// "a.b.c.d" to an address in network order; false when it is not dotted-decimal IPv4.
bool ParseIPv4(const std::string& text, in_addr* address);
// "a.b.c.d:port" to a socket address; the port must be 1..65535.
bool ParseEndpoint(const std::string& text, sockaddr_in* endpoint);
std::string FormatEndpoint(const sockaddr_in& endpoint);
bool IsLoopback(in_addr address);

class UdpSocket {
public:
    UdpSocket() = default;
    ~UdpSocket() { Close(); }
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;

    // An unbound socket: the system binds it to a free port at its first send. False, with
    // the reason in error (when given), when none can be had.
    bool Create(std::string* error = nullptr);
    // Binds to address:port (port 0 = any free port). `shared` sets SO_REUSEADDR so that
    // several analyzers on one host can each hear the discovery broadcast; `device`, when
    // not empty, ties the socket to that network device where the system lets us.
    bool Open(in_addr address, uint16_t port, std::string* error, bool shared = false,
              const std::string& device = {});
    void Close();
    bool IsOpen() const { return m_fd >= 0; }
    int Fd() const { return m_fd; }
    uint16_t Port() const { return m_port; }

    bool SendTo(const sockaddr_in& to, const uint8_t* data, size_t size) const;

private:
    int m_fd = -1;
    uint16_t m_port = 0;
};
