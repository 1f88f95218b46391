// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which discovery requests a simulated analyzer answers. A simulator must never answer
// (or be found) beyond the network it pretends to sit on: bound to a loopback address it
// listens on the loopback device only and answers only 127.0.0.0/8; bound to an address of
// another device it listens on that device and answers only senders in that device's subnet;
// bound to 0.0.0.0 it answers everyone. Built once at start; any thread may read it.

#include <netinet/in.h>
#include <string>

struct DiscoveryScope {
    bool anySender = false;
    in_addr_t network = 0; // host byte order
    in_addr_t mask = 0;    // host byte order
    std::string device;    // the discovery socket is tied to it; empty = every device

    bool Admits(in_addr sender) const;
};

// Finds the device and subnet of `bindAddress` among the host's interfaces.
bool MakeDiscoveryScope(in_addr bindAddress, DiscoveryScope* scope, std::string* error);
