// SPDX-License-Identifier: GPL-3.0-or-later
// Each fault switch, turned fully on, must do exactly its one thing: the capture engine's
// own tests rely on these to stand in for a network that misbehaves.
#include "sim/SimAnalyzer.h"
#include "tests/sim/CaptureCheck.h"
#include "tests/sim/RawClient.h"

#include <gtest/gtest.h>
#include <map>

namespace {

// Forces one capture from a simulator with a fault set to 1, so that it strikes every datagram,
// and compares the arrivals with those of a clean capture, which has 16 datagrams here. The last
// test instead mixes faults at fractional rates and checks that the same seed repeats the same
// arrivals.
constexpr const char* kSim = "127.0.0.1";

std::vector<RawDatagram> ForceOneCapture(const SimOptions& options, SimAnalyzer** keep = nullptr) {
    // Static, so the pointer handed out through keep stays valid after the return, but only until
    // the next call replaces the simulator. The new one is started before the old one is
    // destroyed.
    static std::unique_ptr<SimAnalyzer> sim;
    sim = StartSim(options);
    RawClient host;
    EXPECT_TRUE(host.Send(kSim, sim->CommandPort(), kTriggerNow));
    auto datagrams = host.ReceiveUntilQuiet(1500, 300);
    if (keep)
        *keep = sim.get();
    return datagrams;
}

SimOptions Base() {
    SimOptions o;
    o.discoveryPort = 0;
    return o;
}

// Chunk numbers in order of arrival, not sorted.
std::vector<uint16_t> Chunks(const std::vector<RawDatagram>& datagrams) {
    std::vector<uint16_t> chunks;
    for (const auto& d : datagrams)
        chunks.push_back(ParseHeader(d.bytes).chunk);
    return chunks;
}

} // namespace

TEST(SimFaults, LossSendsNothing) {
    SimOptions o = Base();
    o.loss = 1;
    SimAnalyzer* sim = nullptr;
    EXPECT_TRUE(ForceOneCapture(o, &sim).empty());
    // The sender's own count shows that lost datagrams are never sent, rather than sent and missed
    // by the client.
    EXPECT_EQ(sim->DatagramsSent(), 0u);
}

TEST(SimFaults, DuplicateSendsEveryDatagramTwice) {
    SimOptions o = Base();
    o.duplicate = 1;
    auto datagrams = ForceOneCapture(o);
    ASSERT_EQ(datagrams.size(), 32u);
    for (size_t k = 0; k < 16; ++k) {
        auto expected = ExpectedDatagram(SimPattern::Mixed, 1, 2, 12, uint16_t(k));
        // The two copies must arrive side by side: datagram k at places 2k and 2k + 1.
        EXPECT_EQ(datagrams[2 * k].bytes, expected) << k;
        EXPECT_EQ(datagrams[2 * k + 1].bytes, expected) << k;
    }
}

TEST(SimFaults, ShortReplacesEveryDatagramByItsFirst500Bytes) {
    SimOptions o = Base();
    o.shortDatagram = 1;
    auto datagrams = ForceOneCapture(o);
    ASSERT_EQ(datagrams.size(), 16u);
    for (size_t k = 0; k < 16; ++k) {
        auto expected = ExpectedDatagram(SimPattern::Mixed, 1, 2, 12, uint16_t(k));
        // A full datagram has 1032 bytes, 8 of header and 1024 of payload, so the cut leaves the
        // header whole and the payload short.
        expected.resize(500);
        EXPECT_EQ(datagrams[k].bytes, expected) << k;
    }
}

TEST(SimFaults, ReorderSwapsNeighbours) {
    SimOptions o = Base();
    o.reorder = 1;
    auto datagrams = ForceOneCapture(o);
    // Neighbours swap in fixed pairs, and each datagram keeps its own chunk number, which is why
    // the contents below are looked up by header.
    const std::vector<uint16_t> expected = {1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14};
    EXPECT_EQ(Chunks(datagrams), expected);
    for (const auto& d : datagrams)
        EXPECT_EQ(d.bytes,
                  ExpectedDatagram(SimPattern::Mixed, 1, 2, 12, ParseHeader(d.bytes).chunk));
}

TEST(SimFaults, ForeignNumberAddsAContinuationOfThePreviousCapture) {
    SimOptions o = Base();
    o.foreignNumber = 1;
    auto datagrams = ForceOneCapture(o);
    ASSERT_EQ(datagrams.size(), 32u);
    for (size_t k = 0; k < 16; ++k) {
        EXPECT_EQ(datagrams[2 * k].bytes,
                  ExpectedDatagram(SimPattern::Mixed, 1, 2, 12, uint16_t(k)));
        CaptureHeader foreign = ParseHeader(datagrams[2 * k + 1].bytes);
        EXPECT_EQ(datagrams[2 * k + 1].bytes.size(), 1032u);
        // Even the extra datagram after chunk 0 is a continuation, never a first.
        EXPECT_EQ(foreign.kind, 0xE2);
        EXPECT_EQ(foreign.number, 0); // capture 1 follows capture 0 modulo 65536
        EXPECT_EQ(foreign.b7, 12);
    }
}

TEST(SimFaults, SecondSenderAddsLookalikesFromAnotherHost) {
    SimOptions o = Base();
    o.secondSender = 1;
    auto datagrams = ForceOneCapture(o);
    ASSERT_EQ(datagrams.size(), 32u);
    std::vector<RawDatagram> ours, stranger;
    // Splitting by sender keeps the order within each group, so entry k is chunk k in both.
    for (const auto& d : datagrams)
        (d.address == kSim ? ours : stranger).push_back(d);
    ExpectCleanCapture(ours, SimPattern::Mixed, 1, 2, 12);
    ASSERT_EQ(stranger.size(), 16u);
    for (size_t k = 0; k < 16; ++k) {
        EXPECT_EQ(stranger[k].address, "127.0.0.2");
        CaptureHeader h = ParseHeader(stranger[k].bytes);
        EXPECT_EQ(h.number, 1);
        EXPECT_EQ(h.chunk, k);
        EXPECT_EQ(h.kind, k == 0 ? 0xE1 : 0xE2);
        // Number and chunk match ours but the bytes differ, so a receiver that mixed the two
        // senders would end up with wrong content.
        EXPECT_NE(stranger[k].bytes, ours[k].bytes);
    }
}

TEST(SimFaults, PartialFaultsAreReproducibleFromTheSeed) {
    auto run = [](uint32_t seed) {
        SimOptions o = Base();
        // 2^14 samples of 4 bytes are 65536 bytes, or 64 payloads of 1024.
        o.b7 = 14; // 64 datagrams
        o.loss = 0.3;
        o.duplicate = 0.2;
        o.reorder = 0.2;
        o.seed = seed;
        std::vector<std::pair<uint16_t, size_t>> seen;
        for (const auto& d : ForceOneCapture(o))
            seen.emplace_back(ParseHeader(d.bytes).chunk, d.bytes.size());
        return seen;
    };
    auto first = run(7);
    EXPECT_EQ(run(7), first);
    EXPECT_NE(run(8), first);
    // Some lost, some doubled, some out of order: the switches really are partial.
    std::map<uint16_t, int> copies;
    bool outOfOrder = false;
    for (size_t i = 0; i < first.size(); ++i) {
        copies[first[i].first]++;
        // The comparison is strict, so a doubled datagram, 3 then 3, does not count as disorder,
        // while 3 then 2 does.
        outOfOrder |= i > 0 && first[i].first < first[i - 1].first;
    }
    EXPECT_LT(copies.size(), 64u);
    // With a loss of 0.3 about 0.7 * 64 = 45 chunks should arrive, far from both bounds.
    EXPECT_GT(copies.size(), 20u);
    bool doubled = false;
    for (const auto& [chunk, n] : copies)
        doubled |= n == 2;
    EXPECT_TRUE(doubled);
    EXPECT_TRUE(outOfOrder);
}
