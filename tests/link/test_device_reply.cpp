// SPDX-License-Identifier: GPL-3.0-or-later
// Reply handling and analyzer lookup of discovery, fed directly (no socket).

#include "link/DeviceFinder.h"
#include "tests/link/Responder.h"
#include "tests/link/UdpPeer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using linktest::Endpoint;
using linktest::kLogicAnalyzerType;

namespace {

// Builds an eight-byte datagram, the shortest one that HandleReply lists. first defaults to 0x57
// ('W'), the byte that marks a reply; tests pass another value to get a datagram that must be
// refused.
std::vector<uint8_t> Reply(uint32_t type, uint16_t port, uint8_t first = 0x57) {
    return linktest::DiscoveryReply(type, port, 8, first);
}

// Hands the bytes to HandleReply as if they had come from the given address. The sender's port,
// 4626, is the same for every call, so the differing ports the tests expect in the entries can
// only come from the payload.
void Feed(DeviceFinder& f, const char* from, const std::vector<uint8_t>& bytes) {
    const sockaddr_in a = Endpoint(from, 4626);
    f.HandleReply(a, bytes.data(), bytes.size());
}

// Type and port have bytes that all tell the order apart: read the wrong way round, port 0x1234
// (4660) would come out as 0x3412 (13330).
TEST(DeviceReply, DecodesBigEndianTypeAndPort) {
    DeviceFinder f;
    Feed(f, "10.1.2.3", Reply(0xFE010111, 0x1234));
    ASSERT_EQ(f.m_entries.size(), 1u);
    EXPECT_EQ(f.m_entries[0].type, 0xFE010111u);
    EXPECT_EQ(f.m_entries[0].port, 0x1234);
    EXPECT_EQ(f.m_entries[0].address, "10.1.2.3");
}

// Replies as an analyzer puts them on the wire, written out byte for byte: 'W', a byte that is
// not read, the type word and the command port, both big-endian.
TEST(DeviceReply, RepliesSpelledOutByteForByte) {
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        uint32_t type; // listed with this type word; 0: not listed
        uint16_t port;
    } rows[] = {
        {"analyzer", {0x57, 0x00, 0xFE, 0x01, 0x01, 0x11, 0x13, 0x88}, 0xFE010111, 5000},
        {"byte 1 unread", {0x57, 0xA5, 0xFE, 0x01, 0x01, 0x11, 0xC3, 0x50}, 0xFE010111, 50000},
        {"type reversed", {0x57, 0x00, 0x11, 0x01, 0x01, 0xFE, 0x13, 0x88}, 0x110101FE, 5000},
        {"other device", {0x57, 0x00, 0xFE, 0x01, 0x01, 0x12, 0x00, 0x01}, 0xFE010112, 1},
        {"a request", {0x56, 0x00, 0xFE, 0x01, 0x01, 0x11, 0x13, 0x88}, 0, 0},
        {"seven bytes", {0x57, 0x00, 0xFE, 0x01, 0x01, 0x11, 0x13}, 0, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        // A new finder for each row, because entries add up over calls and the size check below
        // expects exactly one.
        DeviceFinder f;
        Feed(f, "10.1.2.3", r.bytes);
        int port = 0;
        std::string address;
        // Being listed and being an analyzer are separate: the "other device" and "type reversed"
        // rows get an entry, yet GetAnalyzer must not return them.
        EXPECT_EQ(f.GetAnalyzer(0, port, address), r.type == 0xFE010111);
        if (r.type == 0) {
            EXPECT_TRUE(f.m_entries.empty());
            continue;
        }
        // ASSERT rather than EXPECT, since the lines below index the first entry and must not run
        // on an empty list.
        ASSERT_EQ(f.m_entries.size(), 1u);
        EXPECT_EQ(f.m_entries[0].type, r.type);
        EXPECT_EQ(f.m_entries[0].port, r.port);
        EXPECT_EQ(f.m_entries[0].address, "10.1.2.3");
    }
}

TEST(DeviceReply, SameAnalyzerTwiceListedOnce) {
    DeviceFinder f;
    // Both requests of a probe answered, and the same sender seen through two adapters.
    for (int i = 0; i < 4; ++i)
        Feed(f, "10.1.2.3", Reply(kLogicAnalyzerType, 5000));
    EXPECT_EQ(f.m_entries.size(), 1u);
}

// An entry is a duplicate only if type, port and address all match. The fifth reply repeats the
// second with two others in between, so comparing with the latest entry alone would list five
// instead of four. Entries keep the order of first arrival.
TEST(DeviceReply, DistinctOnTypePortAndAddress) {
    DeviceFinder f;
    Feed(f, "10.1.2.3", Reply(kLogicAnalyzerType, 5000));
    Feed(f, "10.1.2.3", Reply(kLogicAnalyzerType, 5001)); // same address, other port
    Feed(f, "10.1.2.4", Reply(kLogicAnalyzerType, 5000)); // other address
    Feed(f, "10.1.2.3", Reply(0x12345678, 5000));         // other type
    Feed(f, "10.1.2.3", Reply(kLogicAnalyzerType, 5001));
    ASSERT_EQ(f.m_entries.size(), 4u);
    EXPECT_EQ(f.m_entries[1].port, 5001);
    EXPECT_EQ(f.m_entries[2].address, "10.1.2.4");
    EXPECT_EQ(f.m_entries[3].type, 0x12345678u);
}

TEST(DeviceReply, ShortAndNonReplyDatagramsIgnored) {
    DeviceFinder f;
    std::vector<uint8_t> r = Reply(kLogicAnalyzerType, 5000);
    // The buffer holds a complete valid reply each time and only the length passed shrinks, so
    // HandleReply has to go by that length, from 0 up to 7.
    for (size_t n = 0; n < 8; ++n) {
        const sockaddr_in a = Endpoint("10.1.2.3", 4626);
        f.HandleReply(a, r.data(), n);
    }
    Feed(f, "10.1.2.3", Reply(kLogicAnalyzerType, 5000, 0x56));
    Feed(f, "10.1.2.3", Reply(kLogicAnalyzerType, 5000, 0x00));
    EXPECT_TRUE(f.m_entries.empty());
    // Bytes after the eighth are ignored.
    r.insert(r.end(), {9, 9, 9, 9});
    Feed(f, "10.1.2.3", r);
    EXPECT_EQ(f.m_entries.size(), 1u);
}

// The index counts analyzers, not entries: of the four entries listed, index 0 is the second and
// index 1 the fourth.
TEST(DeviceReply, GetAnalyzerSkipsOtherTypes) {
    DeviceFinder f;
    Feed(f, "10.0.0.1", Reply(0x00000001, 1));
    Feed(f, "10.0.0.2", Reply(kLogicAnalyzerType, 2000));
    Feed(f, "10.0.0.3", Reply(0xFE010112, 3));
    Feed(f, "10.0.0.4", Reply(kLogicAnalyzerType, 65535));
    int port = -1;
    std::string address = "untouched";
    ASSERT_TRUE(f.GetAnalyzer(0, port, address));
    EXPECT_EQ(port, 2000);
    EXPECT_EQ(address, "10.0.0.2");
    ASSERT_TRUE(f.GetAnalyzer(1, port, address));
    // Port 65535 has all 16 bits set; widened to int with its sign it would read -1.
    EXPECT_EQ(port, 65535); // zero-extended
    EXPECT_EQ(address, "10.0.0.4");

    // Both outputs are reset to marker values so that a failed lookup that writes to them shows up
    // below.
    port = -1;
    address = "untouched";
    // Index 2 is valid in m_entries, which holds four, but there are only two analyzers.
    EXPECT_FALSE(f.GetAnalyzer(2, port, address)); // index == count
    EXPECT_FALSE(f.GetAnalyzer(-1, port, address));
    EXPECT_FALSE(f.GetAnalyzer(1000, port, address));
    EXPECT_EQ(port, -1);
    EXPECT_EQ(address, "untouched");
    EXPECT_EQ(f.m_entries.size(), 4u);
}

TEST(DeviceReply, GivenAdaptersAreTheOnlyOnes) {
    DeviceFinder f({"127.0.0.1", "0.0.0.0", "127.0.0.1", "10.9.8.7"});
    f.EnumerateAdapters();
    f.EnumerateAdapters();
    EXPECT_EQ(f.m_adapters, (std::vector<std::string>{"127.0.0.1", "10.9.8.7"}));
}

} // namespace
