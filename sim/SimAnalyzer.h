// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A simulated analyzer on the local host: answers discovery, captures on arm (after a
// trigger delay) or at once on trigger-now, and can inject faults into what it sends.
// Used by the tests, the benchmarks, `--simulate` and the korvane-sim tool. Start/Stop and
// the accessors may be called from any thread; the simulator runs on its own threads.

#include "link/Protocol.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct SimOptions {
    // Address the command socket binds to. A loopback address also confines discovery
    // answers to loopback senders and the loopback device.
    std::string bindAddress = "127.0.0.1";
    uint16_t discoveryPort = wire::kDiscoveryPort; // 0 = do not answer discovery
    uint16_t commandPort = 0;        // 0 = let the system pick
    bool separateSourcePort = false; // send captures from another port than the command port
    uint32_t typeWord = wire::kLogicAnalyzer;
    uint8_t status = 0;

    int b6 = 2;                    // log2 bytes per sample
    int b7 = 12;                   // log2 samples
    int triggerDelayMs = 20;       // from the first arm command to the capture
    std::string pattern = "mixed"; // counter, walking, serial, sine, mixed

    // Fault injection, each a probability per datagram (0..1).
    double loss = 0, duplicate = 0, reorder = 0, shortDatagram = 0, foreignNumber = 0,
           secondSender = 0;
    uint32_t seed = 1;
    // Address the second sender binds to: another "host". Empty = derived from a loopback
    // bindAddress (127.0.0.2, or 127.0.0.3 when bound there); required otherwise.
    std::string secondSenderAddress;

    // Free run: send captures back to back at this many datagrams per second, without
    // waiting for commands, to the address:port given here. 0 = answer commands only.
    double freeRunRate = 0;
    // "a.b.c.d:port"; empty = the sender of the first command received. In free run the
    // analyzer answers no command, so a host that arms it measures pure receiving.
    std::string freeRunTarget;
    double freeRunSeconds = 0; // 0 = until stopped

    bool verbose = false; // log each command and discovery request on stderr
};

struct SimEvent {
    double ms = 0;    // since Start
    std::string from; // sender "a.b.c.d:port"
    std::vector<uint8_t> bytes;
};

class SimAnalyzer {
public:
    // Each record of received datagrams keeps this many of the latest, so that a simulator
    // under steady traffic runs in bounded memory.
    static constexpr size_t kMaxRecordedEvents = 1024;

    explicit SimAnalyzer(SimOptions options);
    ~SimAnalyzer();

    bool Start(std::string* error = nullptr);
    void Stop();

    uint16_t CommandPort() const;
    // The latest datagrams received on the command port and on the discovery port, oldest
    // first, at most kMaxRecordedEvents of each.
    std::vector<SimEvent> Commands() const;
    std::vector<SimEvent> DiscoveryRequests() const;
    uint64_t CommandsReceived() const; // all datagrams on the command port since Start
    uint64_t CapturesSent() const;
    uint64_t DatagramsSent() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
