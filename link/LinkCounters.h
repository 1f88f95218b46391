// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the capture worker has heard and done, as one snapshot: both front ends read it to say
// what goes on (the console at its time-out, the window in its status bar). A plain value,
// taken from the engine's atomics by CCaptureLink::Counters on any thread.

#include <cstdint>
#include <string>

// One sender of datagrams: its IPv4 address in network byte order and its port; 0 and 0 while
// there is none to name.
struct LinkSender {
    uint32_t address = 0;
    uint16_t port = 0;

    bool Known() const { return address != 0 || port != 0; }
    // "a.b.c.d:port".
    std::string Text() const;
    // Packed into one word, so an atomic can carry it.
    uint64_t Packed() const { return (uint64_t(address) << 16) | port; }
    static LinkSender Unpacked(uint64_t packed) {
        return LinkSender{uint32_t(packed >> 16), uint16_t(packed & 0xFFFF)};
    }
};

struct LinkCounters {
    uint64_t datagrams = 0; // capture datagrams taken into a capture
    uint64_t captures = 0;  // captures completed and published
    // Dropped, by cause.
    uint64_t otherHost = 0;     // from another address than the analyzer's
    uint64_t otherPort = 0;     // from the analyzer's address, not the port its captures use
    uint64_t foreignNumber = 0; // continuations of another capture than the one in progress
    uint64_t tooLarge = 0;      // first datagrams of captures larger than this receiver takes
    uint64_t damaged = 0;       // short, oversized, duplicate, stray, unknown kind, no chunk
    uint64_t timeouts = 0;      // receives that gave up without a datagram
    uint64_t skipped = 0;       // complete captures skipped: no memory to hand them over
    // The worker's loop: passes made, and how often it went to sleep with nothing asked.
    uint64_t passes = 0;
    uint64_t idleWaits = 0;
    // The first sender dropped for its port, and the analyzer the worker's own search took
    // (none while the analyzer was given or chosen).
    LinkSender ignoredSender;
    LinkSender adopted;

    uint64_t Dropped() const { return otherHost + otherPort + foreignNumber + tooLarge + damaged; }
    uint64_t Heard() const { return datagrams + Dropped(); }
    // The counts since an earlier snapshot; the senders are this snapshot's.
    LinkCounters Since(const LinkCounters& earlier) const;
};
