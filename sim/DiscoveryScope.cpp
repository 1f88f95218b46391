// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/DiscoveryScope.h"

#include "platform/UdpSocket.h"

#include <arpa/inet.h>
#include <ifaddrs.h>

// Decides which senders count as being on the simulated analyzer's network. MakeDiscoveryScope
// turns the bind address into a network, a mask and a device, and Admits compares senders with
// them. The scope is built in a local and copied out only on success, so a failure leaves the
// caller's scope as it was.
bool DiscoveryScope::Admits(in_addr sender) const {
    if (anySender)
        return true;
    // With mask 0xFFFFFF00 a sender passes when its upper 24 bits equal those of the network.
    return (ntohl(sender.s_addr) & mask) == network;
}

bool MakeDiscoveryScope(in_addr bindAddress, DiscoveryScope* scope, std::string* error) {
    DiscoveryScope result;
    if (bindAddress.s_addr == htonl(INADDR_ANY)) {
        result.anySender = true;
        *scope = result;
        return true;
    }
    if (IsLoopback(bindAddress)) {
        result.mask = 0xFF000000u;
        result.network = 0x7F000000u;
        result.device = "lo";
        *scope = result;
        return true;
    }
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        if (error)
            *error = "cannot list the network interfaces";
        return false;
    }
    bool found = false;
    for (ifaddrs* ifa = list; ifa; ifa = ifa->ifa_next) {
        // getifaddrs gives one entry per address and may leave ifa_addr null, so the family is
        // checked before the cast.
        if (!ifa->ifa_addr || ifa->ifa_addr->sa_family != AF_INET || !ifa->ifa_netmask)
            continue;
        auto* address = reinterpret_cast<const sockaddr_in*>(ifa->ifa_addr);
        if (address->sin_addr.s_addr != bindAddress.s_addr)
            continue;
        auto* netmask = reinterpret_cast<const sockaddr_in*>(ifa->ifa_netmask);
        result.mask = ntohl(netmask->sin_addr.s_addr);
        result.network = ntohl(bindAddress.s_addr) & result.mask;
        result.device = ifa->ifa_name;
        found = true;
        break;
    }
    // The interface names live in this list; result.device already holds its own copy.
    freeifaddrs(list);
    if (!found) {
        if (error) {
            char text[INET_ADDRSTRLEN] = {};
            inet_ntop(AF_INET, &bindAddress, text, sizeof text);
            *error = std::string(text) + " is not an address of this host";
        }
        return false;
    }
    *scope = result;
    return true;
}
