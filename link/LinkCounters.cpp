// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/LinkCounters.h"

#include <arpa/inet.h>
#include <netinet/in.h>

// Formats a sender as text and subtracts one counter snapshot from another.
std::string LinkSender::Text() const {
    in_addr a{};
    // Already in network byte order, so copied unswapped.
    a.s_addr = address;
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &a, text, sizeof text);
    return std::string(text) + ":" + std::to_string(port);
}

LinkCounters LinkCounters::Since(const LinkCounters& earlier) const {
    // Copying first keeps this snapshot's senders. The counts are unsigned, so a later snapshot
    // passed as earlier would wrap them.
    LinkCounters d = *this;
    d.datagrams -= earlier.datagrams;
    d.captures -= earlier.captures;
    d.otherHost -= earlier.otherHost;
    d.otherPort -= earlier.otherPort;
    d.foreignNumber -= earlier.foreignNumber;
    d.tooLarge -= earlier.tooLarge;
    d.damaged -= earlier.damaged;
    d.timeouts -= earlier.timeouts;
    d.skipped -= earlier.skipped;
    d.passes -= earlier.passes;
    d.idleWaits -= earlier.idleWaits;
    return d;
}
