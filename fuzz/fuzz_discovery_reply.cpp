// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds discovery's reply handling arbitrary datagrams from arbitrary senders and checks its
// list: never a duplicate (type, port, address), a new entry only from a 0x57 reply of at
// least 8 bytes and exactly as that reply and its sender say, and GetAnalyzer consistent
// with the list.
//
// Input: records of a sender selector (low 2 bits: one of three fixed senders, or the next
// 4 bytes as the address), a length byte (modulo 24), then that many datagram bytes.

#include "link/DeviceFinder.h"

#include <arpa/inet.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <string>
#include <vector>

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

bool Same(const DeviceEntry& a, uint32_t type, uint16_t port, const std::string& address) {
    return a.type == type && a.port == port && a.address == address;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
    static const char* const kSenders[] = {"127.0.0.1", "10.0.0.7", "192.168.1.20"};
    DeviceFinder finder;
    size_t at = 0;
    while (at + 2 <= size) {
        const uint8_t selector = input[at++];
        sockaddr_in from{};
        from.sin_family = AF_INET;
        from.sin_port = htons(uint16_t(4626 + selector));
        if ((selector & 3) < 3) {
            inet_pton(AF_INET, kSenders[selector & 3], &from.sin_addr);
        } else {
            if (at + 4 > size)
                break;
            std::memcpy(&from.sin_addr, input + at, 4);
            at += 4;
        }
        if (at >= size)
            break;
        size_t length = input[at++] % 24;
        if (length > size - at)
            length = size - at;
        // An exact-size copy: ASan sees any read past the datagram.
        std::vector<uint8_t> datagram(input + at, input + at + length);
        at += length;

        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
        const std::string address = text;
        const bool isReply = length >= 8 && datagram[0] == 0x57;
        uint32_t type = 0;
        uint16_t port = 0;
        bool known = false;
        if (isReply) {
            type = (uint32_t(datagram[2]) << 24) | (uint32_t(datagram[3]) << 16) |
                   (uint32_t(datagram[4]) << 8) | datagram[5];
            port = uint16_t((datagram[6] << 8) | datagram[7]);
            for (const DeviceEntry& e : finder.m_entries)
                known = known || Same(e, type, port, address);
        }

        const size_t before = finder.m_entries.size();
        finder.HandleReply(from, datagram.empty() ? nullptr : datagram.data(), datagram.size());
        const size_t after = finder.m_entries.size();

        if (!isReply || known) {
            if (after != before)
                Fail("an entry from a datagram that is no new reply");
        } else {
            if (after != before + 1)
                Fail("a new reply was not listed");
            if (!Same(finder.m_entries.back(), type, port, address))
                Fail("the entry is not what the reply and its sender say");
        }
        for (size_t i = 0; i < after; ++i)
            for (size_t j = i + 1; j < after; ++j) {
                const DeviceEntry& a = finder.m_entries[i];
                if (Same(finder.m_entries[j], a.type, a.port, a.address))
                    Fail("a duplicate entry");
            }
    }

    int analyzers = 0;
    const DeviceEntry* lastAnalyzer = nullptr;
    for (const DeviceEntry& e : finder.m_entries) {
        if (e.type == DeviceFinder::kLogicAnalyzer) {
            ++analyzers;
            lastAnalyzer = &e;
        }
    }
    int port = -7;
    std::string address = "unchanged";
    if (finder.GetAnalyzer(analyzers, port, address) || port != -7 || address != "unchanged")
        Fail("GetAnalyzer beyond the analyzers");
    if (analyzers > 0) {
        if (!finder.GetAnalyzer(analyzers - 1, port, address) || port != lastAnalyzer->port ||
            address != lastAnalyzer->address)
            Fail("GetAnalyzer does not find the last analyzer");
    }
    return 0;
}
