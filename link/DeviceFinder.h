// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One discovery run: broadcasts the one-byte request from every adapter address of the host
// (or only from the addresses it was given) and keeps one DeviceEntry per distinct
// (type, port, address) that answered. Short-lived and used by one thread only; a pass
// blocks that thread about one second whatever the number of adapters, since the adapters
// are probed side by side on threads of the pass's own. Holds no socket between passes.

#include "link/LinkTimings.h"
#include "link/Protocol.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct sockaddr_in;

struct DeviceEntry {
    uint32_t type = 0;   // 0xFE010111 is a logic analyzer
    std::string address; // the reply's sender, dotted decimal
    uint16_t port = 0;   // the analyzer's command port
};

class DeviceFinder {
public:
    static constexpr uint32_t kLogicAnalyzer = wire::kLogicAnalyzer;
    static constexpr uint16_t kDiscoveryPort = wire::kDiscoveryPort;
    static constexpr uint8_t kRequest = wire::kDiscoveryRequest;
    static constexpr uint8_t kReply = wire::kDiscoveryReply;
    static constexpr size_t kReplyBytes = wire::kReplyBytes;

    // Probes only from onlyAdapters instead of every adapter of the host (an empty list means
    // every adapter). An address that is not local fails to bind and its probe ends quietly,
    // so discovery never reaches beyond the adapters named here.
    explicit DeviceFinder(std::vector<std::string> onlyAdapters = {}, LinkTimings timings = {});

    // One discovery pass: a probe from every adapter address, all at once. The entries come
    // in the order one probe after the other would list them: by adapter, then by arrival.
    void Discover();
    // The index-th logic analyzer (0-based, in the order of first replies).
    bool GetAnalyzer(int index, int& port, std::string& address) const;

    // Appends the adapters' addresses not yet listed (or the given ones, see above).
    void EnumerateAdapters();
    // Two requests from `adapter` (empty: unbound), then collects replies until the discovery
    // receive time-out passes without one.
    void Probe(const std::string& adapter);
    // One received datagram: a reply of at least 8 bytes starting with 0x57 adds its
    // (type, port, sender) unless already listed; anything else is ignored.
    void HandleReply(const sockaddr_in& from, const uint8_t* data, size_t length);

    // One datagram a probe received, kept until the pass hands it to HandleReply.
    struct Reply {
        uint32_t sender = 0; // network byte order
        std::vector<uint8_t> bytes;
    };

    std::vector<DeviceEntry> m_entries;  // only grows
    std::vector<std::string> m_adapters; // only grows

private:
    void AddAdapter(const std::string& address);
    // Probe's sending and collecting; touches nothing of the finder but its timings, so that
    // several run at once.
    void Collect(const std::string& adapter, std::vector<Reply>& replies) const;
    void HandleAll(const std::vector<Reply>& replies);

    std::vector<std::string> m_onlyAdapters;
    LinkTimings m_timings;
};
