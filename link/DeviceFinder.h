#pragma once
// One discovery run: broadcasts the one-byte request from every adapter address of the host
// and keeps one DeviceEntry per distinct (type, port, address) that answered. Short-lived,
// used by one thread only; blocks about one second per adapter and pass.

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
    static constexpr uint32_t kLogicAnalyzer = 0xFE010111;
    static constexpr uint16_t kDiscoveryPort = 4626;

    DeviceFinder() = default;
    // Probe only from these adapter addresses instead of every adapter of the host.
    explicit DeviceFinder(std::vector<std::string> onlyAdapters);

    void Discover();
    bool GetAnalyzer(int index, int& port, std::string& address) const;

    void EnumerateAdapters();
    void Probe(const std::string& adapter);
    void HandleReply(const sockaddr_in& from, const uint8_t* data, size_t length);

    std::vector<DeviceEntry> m_entries;
    std::vector<std::string> m_adapters;

private:
    std::vector<std::string> m_onlyAdapters;
};
