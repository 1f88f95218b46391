// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The discovery side of a simulated analyzer: a socket on the discovery port, shared with
// other simulators on the host, that answers requests from the analyzer's own network only
// (see DiscoveryScope). Used by the simulator's command thread only.

#include "sim/DiscoveryScope.h"
#include "platform/UdpSocket.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <netinet/in.h>
#include <string>

class DiscoveryResponder {
public:
    using Seen = std::function<void(const sockaddr_in& from, const uint8_t* data, size_t size)>;

    bool Open(in_addr bindAddress, uint16_t port, std::string* error);
    void Close() { m_socket.Close(); }
    bool IsOpen() const { return m_socket.IsOpen(); }
    int Fd() const { return m_socket.Fd(); }

    // Reads one waiting datagram without blocking. A datagram from within the scope is
    // reported to `seen`, and a request among them is answered with `reply`. Returns false
    // when nothing was waiting.
    bool HandleOne(const uint8_t (&reply)[8], const Seen& seen);

private:
    void Answer(const sockaddr_in& to, in_addr from, const uint8_t (&reply)[8]);

    UdpSocket m_socket;
    DiscoveryScope m_scope;
    in_addr m_bindAddress{};
};
