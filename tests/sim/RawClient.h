// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Test-only: a bare UDP socket that plays the host's side against a simulated analyzer,
// so that the simulator is checked against the wire bytes and not against our own engine.
// One thread per client.

#include <cstdint>
#include <string>
#include <vector>

struct RawDatagram {
    std::vector<uint8_t> bytes;
    std::string address; // sender, dotted decimal
    uint16_t port = 0;   // sender's port
};

class RawClient {
public:
    // Binds to address:0; exits the test loudly when it cannot.
    explicit RawClient(const std::string& address = "127.0.0.1", bool broadcast = false);
    ~RawClient();
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    uint16_t Port() const { return m_port; }
    bool Send(const std::string& address, uint16_t port, const std::vector<uint8_t>& bytes);
    // Waits up to timeoutMs for one datagram.
    bool Receive(RawDatagram* datagram, int timeoutMs);
    // Collects datagrams until none has arrived for quietMs (first wait: firstMs).
    std::vector<RawDatagram> ReceiveUntilQuiet(int firstMs, int quietMs);

private:
    int m_fd = -1;
    uint16_t m_port = 0;
};

// One capture datagram's header fields, big-endian on the wire.
struct CaptureHeader {
    uint8_t kind = 0;
    uint16_t number = 0;
    uint16_t chunk = 0;
    uint8_t b6 = 0, b7 = 0;
};
CaptureHeader ParseHeader(const std::vector<uint8_t>& bytes);

const std::vector<uint8_t> kArm = {0xE2, 0xC2};
const std::vector<uint8_t> kTriggerNow = {0xE2, 0xC1};
