// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/sim/RawClient.h"

#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

// Sends and receives raw UDP datagrams for the simulator tests and decodes their header. The
// constructor leaves a bound socket or ends the process, so the other methods use m_fd unchecked.
// ReceiveUntilQuiet repeats Receive, and ParseHeader works on the bytes these return.
RawClient::RawClient(const std::string& address, bool broadcast) {
    m_fd = socket(AF_INET, SOCK_DGRAM, 0);
    int one = 1;
    // 8 MiB, so that a burst of datagrams can queue up while the test is busy. SO_RCVBUFFORCE
    // passes the system's limit but needs CAP_NET_ADMIN.
    int big = 8 << 20;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    if (m_fd < 0 || inet_pton(AF_INET, address.c_str(), &local.sin_addr) != 1 ||
        (broadcast && setsockopt(m_fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof one) != 0) ||
        setsockopt(m_fd, SOL_SOCKET, SO_RCVBUFFORCE, &big, sizeof big) != 0 ||
        bind(m_fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        std::fprintf(stderr, "FATAL: test client on %s: %s\n", address.c_str(),
                     std::strerror(errno));
        std::exit(2);
    }
    // The bind used port 0, so the port the system picked has to be read back.
    socklen_t length = sizeof local;
    getsockname(m_fd, reinterpret_cast<sockaddr*>(&local), &length);
    m_port = ntohs(local.sin_port);
}

RawClient::~RawClient() {
    close(m_fd);
}

bool RawClient::Send(const std::string& address, uint16_t port, const std::vector<uint8_t>& bytes) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    if (inet_pton(AF_INET, address.c_str(), &to.sin_addr) != 1)
        return false;
    return sendto(m_fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to),
                  sizeof to) == ssize_t(bytes.size());
}

bool RawClient::Receive(RawDatagram* datagram, int timeoutMs) {
    pollfd fd{m_fd, POLLIN, 0};
    // Covers both a timeout, 0, and an error, below 0.
    if (poll(&fd, 1, timeoutMs) <= 0)
        return false;
    uint8_t buffer[4096];
    sockaddr_in from{};
    socklen_t length = sizeof from;
    ssize_t n =
        recvfrom(m_fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
    if (n < 0)
        return false;
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
    datagram->bytes.assign(buffer, buffer + n);
    datagram->address = text;
    datagram->port = ntohs(from.sin_port);
    return true;
}

std::vector<RawDatagram> RawClient::ReceiveUntilQuiet(int firstMs, int quietMs) {
    std::vector<RawDatagram> all;
    RawDatagram d;
    // The first datagram may take longer; later ones get quietMs each, counted afresh.
    int wait = firstMs;
    while (Receive(&d, wait)) {
        all.push_back(d);
        wait = quietMs;
    }
    return all;
}

CaptureHeader ParseHeader(const std::vector<uint8_t>& b) {
    CaptureHeader h;
    // Too short for a header: the fields stay zero.
    if (b.size() < 8)
        return h;
    h.kind = b[0];
    // High byte first: 0x01, 0x02 gives 258.
    h.number = uint16_t((b[2] << 8) | b[3]);
    h.chunk = uint16_t((b[4] << 8) | b[5]);
    h.b6 = b[6];
    h.b7 = b[7];
    return h;
}
