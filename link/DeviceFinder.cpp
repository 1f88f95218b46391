// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/DeviceFinder.h"

#include "link/ReceiveTimeout.h"
#include "platform/Sleep.h"
#include "platform/UdpSocket.h"

#include <algorithm>
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/time.h>
#include <system_error>
#include <thread>
#include <unistd.h>

// Finds devices on the local network by UDP broadcast. Discover fills the adapter list, then runs
// Probe for each address; Probe passes the datagrams it receives to HandleReply, which turns valid
// replies into m_entries, and GetAnalyzer reads the result from there. Both lists outlive a pass,
// so a repeated Discover can add what the earlier one missed. Failures end a probe without a
// report, so a caller sees only an absent entry.
DeviceFinder::DeviceFinder(std::vector<std::string> onlyAdapters, LinkTimings timings)
    : m_onlyAdapters(std::move(onlyAdapters)), m_timings(timings) {}

void DeviceFinder::Discover() {
    EnumerateAdapters();
    if (m_adapters.empty()) {
        Probe(std::string());
        return;
    }
    // Each probe waits a second for replies whatever it finds, so probing the adapters one
    // after the other makes a pass last a second per adapter; side by side it lasts one.
    const size_t count = m_adapters.size();
    std::vector<std::vector<Reply>> replies(count);
    std::vector<std::thread> probes;
    probes.reserve(count);
    for (size_t i = 1; i < count; ++i) {
        try {
            probes.emplace_back([this, i, &replies] { Collect(m_adapters[i], replies[i]); });
        } catch (const std::system_error&) {
            // No thread to be had: this probe runs on the pass's thread, after the others.
            probes.emplace_back();
        }
    }
    Collect(m_adapters[0], replies[0]);
    for (size_t i = 1; i < count; ++i) {
        std::thread& probe = probes[i - 1];
        if (probe.joinable())
            probe.join();
        else
            Collect(m_adapters[i], replies[i]);
    }
    for (const std::vector<Reply>& r : replies)
        HandleAll(r);
}

void DeviceFinder::HandleAll(const std::vector<Reply>& replies) {
    for (const Reply& r : replies) {
        sockaddr_in from{};
        from.sin_family = AF_INET;
        from.sin_addr.s_addr = r.sender;
        HandleReply(from, r.bytes.data(), r.bytes.size());
    }
}

// index counts only entries of the analyzer type: with types other, analyzer, analyzer, index 1
// gives the third entry. A negative or too large index returns false and leaves port and address
// untouched.
bool DeviceFinder::GetAnalyzer(int index, int& port, std::string& address) const {
    int n = 0;
    for (const DeviceEntry& e : m_entries) {
        if (e.type != kLogicAnalyzer)
            continue;
        if (n == index) {
            port = e.port;
            address = e.address;
            return true;
        }
        ++n;
    }
    return false;
}

void DeviceFinder::AddAdapter(const std::string& address) {
    if (address.empty() || address == "0.0.0.0")
        return;
    if (std::find(m_adapters.begin(), m_adapters.end(), address) == m_adapters.end())
        m_adapters.push_back(address);
}

void DeviceFinder::EnumerateAdapters() {
    if (!m_onlyAdapters.empty()) {
        for (const std::string& a : m_onlyAdapters)
            AddAdapter(a);
        return;
    }
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return; // the query failed: the list stays as it was
    // getifaddrs gives one record per address; only an interface's first IPv4 address counts.
    std::vector<std::string> seen;
    for (const ifaddrs* a = list; a != nullptr; a = a->ifa_next) {
        // The system may report an interface without an address, so the null test must come before
        // the family is read.
        if (a->ifa_addr == nullptr || a->ifa_addr->sa_family != AF_INET || a->ifa_name == nullptr)
            continue;
        if (!(a->ifa_flags & IFF_UP))
            continue;
        const std::string name = a->ifa_name;
        if (std::find(seen.begin(), seen.end(), name) != seen.end())
            continue;
        seen.push_back(name);
        char text[INET_ADDRSTRLEN] = {};
        const auto* in = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
        if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text) != nullptr)
            AddAdapter(text);
    }
    freeifaddrs(list);
}

void DeviceFinder::Probe(const std::string& adapter) {
    std::vector<Reply> replies;
    Collect(adapter, replies);
    HandleAll(replies);
}

void DeviceFinder::Collect(const std::string& adapter, std::vector<Reply>& replies) const {
    // Closed on every way out.
    UdpSocket socket;
    if (!socket.Create())
        return;
    const int fd = socket.Fd();

    const int on = 1;
    if (setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0)
        return;
    const timeval timeout = ReceiveTimeout(m_timings.discoveryReceiveMs);
    (void)setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout); // failure ignored

    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(kDiscoveryPort);
    to.sin_addr.s_addr = htonl(INADDR_BROADCAST);

    if (!adapter.empty()) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_port = 0;
        if (inet_pton(AF_INET, adapter.c_str(), &local.sin_addr) != 1)
            return;
        // Bound to an adapter's address, the limited broadcast leaves through that adapter.
        if (bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0)
            return;
    }

    const uint8_t request = kRequest;
    const auto* dest = reinterpret_cast<const sockaddr*>(&to);
    if (sendto(fd, &request, 1, 0, dest, sizeof to) != 1)
        return;
    SleepMs(m_timings.pacingMs);
    if (sendto(fd, &request, 1, 0, dest, sizeof to) != 1)
        return;
    SleepMs(m_timings.discoveryReceiveMs);

    uint8_t buffer[1024];
    for (;;) {
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        const ssize_t n =
            recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (n < 1)
            break; // time-out, error, or an empty datagram
        if (from.sin_family != AF_INET)
            continue;
        replies.push_back(Reply{from.sin_addr.s_addr, std::vector<uint8_t>(buffer, buffer + n)});
    }
}

void DeviceFinder::HandleReply(const sockaddr_in& from, const uint8_t* data, size_t length) {
    // A reply is 8 bytes; a shorter datagram has no type word or port to read.
    if (data == nullptr || length < kReplyBytes || data[0] != kReply)
        return;
    // Big-endian: FE 01 01 11 gives 0xFE010111. The casts come before the shifts because a byte
    // promotes to int, where a high byte shifted by 24 would not fit.
    const uint32_t type = (uint32_t(data[2]) << 24) | (uint32_t(data[3]) << 16) |
                          (uint32_t(data[4]) << 8) | uint32_t(data[5]);
    const uint16_t port = static_cast<uint16_t>((data[6] << 8) | data[7]);
    char text[INET_ADDRSTRLEN] = {};
    if (inet_ntop(AF_INET, &from.sin_addr, text, sizeof text) == nullptr)
        return;
    for (const DeviceEntry& e : m_entries) {
        if (e.type == type && e.port == port && e.address == text)
            return; // only confirms an analyzer already listed
    }
    m_entries.push_back(DeviceEntry{type, text, port});
}
