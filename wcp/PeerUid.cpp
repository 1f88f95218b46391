// SPDX-License-Identifier: GPL-3.0-or-later
#include "wcp/PeerUid.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// "0100007F:1F90" as the table writes an address: the 32-bit word in the host's byte order
// (little-endian here, so 127.0.0.1 reads 0100007F), then the port in hexadecimal.
bool ReadEndpoint(const std::string& text, uint32_t& address, uint16_t& port) {
    const size_t colon = text.find(':');
    if (colon != 8 || text.size() != 13)
        return false;
    const std::string addressText = text.substr(0, 8), portText = text.substr(9);
    char* end = nullptr;
    const unsigned long raw = std::strtoul(addressText.c_str(), &end, 16);
    if (*end != '\0')
        return false;
    const unsigned long p = std::strtoul(portText.c_str(), &end, 16);
    if (*end != '\0' || p > 0xFFFF)
        return false;
    const auto r = static_cast<uint32_t>(raw);
    // The table holds the address as it lies in memory; turn it into host order (big-endian value).
    address = ((r & 0xFF) << 24) | ((r & 0xFF00) << 8) | ((r >> 8) & 0xFF00) | (r >> 24);
    port = static_cast<uint16_t>(p);
    return true;
}

} // namespace

std::optional<uint32_t> FindSocketOwner(std::string_view table, uint32_t peerAddress,
                                        uint16_t peerPort, uint32_t localAddress,
                                        uint16_t localPort) {
    std::istringstream lines{std::string(table)};
    std::string line;
    std::getline(lines, line); // the heading
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits;
        uint32_t uid = 0;
        if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid))
            continue;
        uint32_t la = 0, ra = 0;
        uint16_t lp = 0, rp = 0;
        if (!ReadEndpoint(local, la, lp) || !ReadEndpoint(remote, ra, rp))
            continue;
        if (la == peerAddress && lp == peerPort && ra == localAddress && rp == localPort)
            return uid;
    }
    return std::nullopt;
}

std::optional<uint32_t> PeerUid(uint32_t peerAddress, uint16_t peerPort, uint32_t localAddress,
                                uint16_t localPort) {
    std::ifstream file("/proc/net/tcp");
    if (!file)
        return std::nullopt;
    std::ostringstream text;
    text << file.rdbuf();
    return FindSocketOwner(text.str(), peerAddress, peerPort, localAddress, localPort);
}
