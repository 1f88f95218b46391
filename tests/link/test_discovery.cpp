// SPDX-License-Identifier: GPL-3.0-or-later
// Discovery passes on loopback, in a private namespace, against scripted analyzers.

#include "link/DeviceFinder.h"
#include "tests/link/EngineHarness.h"
#include "tests/link/Responder.h"
#include "tests/support/NetNamespace.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace linktest;

namespace {

constexpr uint32_t kLA = kLogicAnalyzerType;

TEST(Discovery, AnalyzerAnsweringBothRequestsListedOnceOverTwoPasses) {
    Responder analyzer([](const Received& q, UdpPeer& self) {
        if (q.bytes == std::vector<uint8_t>{0x56})
            self.SendTo(q.from, DiscoveryReply(kLA, 5000));
    });
    ASSERT_TRUE(analyzer.Ok());
    DeviceFinder finder({"127.0.0.1"});
    finder.Discover();
    ASSERT_EQ(finder.m_entries.size(), 1u);
    finder.Discover(); // a second pass on the same finder: found again, still listed once
    ASSERT_EQ(finder.m_entries.size(), 1u);
    EXPECT_EQ(finder.m_entries[0].address, "127.0.0.1");
    EXPECT_EQ(finder.m_entries[0].port, 5000);
    EXPECT_EQ(finder.m_adapters, std::vector<std::string>{"127.0.0.1"});

    // Two one-byte requests per probe from the adapter's address, both from its socket.
    const std::vector<Received> requests = analyzer.Requests();
    ASSERT_EQ(requests.size(), 4u);
    for (const Received& r : requests) {
        EXPECT_EQ(r.bytes, std::vector<uint8_t>{0x56});
        EXPECT_EQ(AddressText(r.from), "127.0.0.1");
    }
    EXPECT_EQ(requests[0].from.sin_port, requests[1].from.sin_port);
    EXPECT_NE(requests[1].from.sin_port, requests[2].from.sin_port); // a socket per probe
}

TEST(Discovery, EveryKindOfReply) {
    UdpPeer otherHost("127.0.0.2");
    Responder devices([&](const Received& q, UdpPeer& self) {
        self.SendTo(q.from, DiscoveryReply(kLA, 5000));
        self.SendTo(q.from, DiscoveryReply(0x12345678, 5001));   // another type of device
        self.SendTo(q.from, DiscoveryReply(kLA, 5002));          // second analyzer, same address
        self.SendTo(q.from, DiscoveryReply(kLA, 5003, 7));       // too short
        self.SendTo(q.from, DiscoveryReply(kLA, 5004, 8, 0x58)); // not a reply
        self.SendTo(q.from, DiscoveryReply(kLA, 5004, 1, 0x57));
        otherHost.SendTo(q.from, DiscoveryReply(kLA, 5005)); // an analyzer at another address
        self.SendTo(q.from, DiscoveryReply(kLA, 5006, 64));  // longer: the rest is ignored
    });
    ASSERT_TRUE(devices.Ok());
    DeviceFinder finder({"127.0.0.1"});
    finder.Discover();

    ASSERT_EQ(finder.m_entries.size(), 5u);
    const struct {
        uint32_t type;
        const char* address;
        uint16_t port;
    } want[] = {{kLA, "127.0.0.1", 5000},
                {0x12345678, "127.0.0.1", 5001},
                {kLA, "127.0.0.1", 5002},
                {kLA, "127.0.0.2", 5005},
                {kLA, "127.0.0.1", 5006}};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(finder.m_entries[i].type, want[i].type) << i;
        EXPECT_EQ(finder.m_entries[i].address, want[i].address) << i;
        EXPECT_EQ(finder.m_entries[i].port, want[i].port) << i;
    }
    int port = 0;
    std::string address;
    const int ports[] = {5000, 5002, 5005, 5006};
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(finder.GetAnalyzer(i, port, address));
        EXPECT_EQ(port, ports[i]);
    }
    EXPECT_EQ(address, "127.0.0.1");
    EXPECT_FALSE(finder.GetAnalyzer(4, port, address)); // index == number of analyzers
}

TEST(Discovery, ProbeCollectsRepliesThatComeAfterItsPause) {
    // The probe pauses 1 s after its second request, then collects until 1 s passes without
    // a reply. This one comes a little after the pause, far inside the collection.
    LinkTimings t;
    t.discoveryReceiveMs = 1000;
    // Counted per test run, so that a repeated run sees its own second request.
    std::atomic<int> seen{0};
    Responder late([&seen](const Received& q, UdpPeer& self) {
        if (++seen == 2) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1100));
            self.SendTo(q.from, DiscoveryReply(kLA, 6000));
        }
    });
    ASSERT_TRUE(late.Ok());
    DeviceFinder finder({"127.0.0.1"}, t);
    finder.Probe("127.0.0.1");
    ASSERT_EQ(finder.m_entries.size(), 1u);
    EXPECT_EQ(finder.m_entries[0].port, 6000);
}

TEST(Discovery, AdapterThatIsNotLocalOrNotAnAddressEndsQuietly) {
    Responder analyzer(
        [](const Received& q, UdpPeer& self) { self.SendTo(q.from, DiscoveryReply(kLA, 5000)); });
    ASSERT_TRUE(analyzer.Ok());
    // 192.0.2.1 belongs to no interface here: the bind fails and nothing is sent.
    DeviceFinder finder({"192.0.2.1", "analyzer.local", "300.1.1.1"});
    finder.Discover();
    EXPECT_TRUE(finder.m_entries.empty());
    EXPECT_EQ(finder.m_adapters.size(), 3u);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(analyzer.Requests().empty());
}

TEST(Discovery, EveryAdapterOfThisHostIsLoopbackOnly) {
    Responder analyzer(
        [](const Received& q, UdpPeer& self) { self.SendTo(q.from, DiscoveryReply(kLA, 5000)); });
    ASSERT_TRUE(analyzer.Ok());
    DeviceFinder finder; // every adapter: in this namespace only lo is up
    finder.Discover();
    EXPECT_EQ(finder.m_adapters, std::vector<std::string>{"127.0.0.1"});
    ASSERT_EQ(finder.m_entries.size(), 1u);
    EXPECT_EQ(analyzer.Requests().size(), 2u);
}

TEST(Discovery, WithoutAdapterAddressOneUnboundProbe) {
    // "0.0.0.0" is never listed, so this finder knows no adapter address and sends its
    // requests from an unbound socket; a default route through lo lets them out.
    MustRun("ip route add default dev lo");
    Responder analyzer(
        [](const Received& q, UdpPeer& self) { self.SendTo(q.from, DiscoveryReply(kLA, 5000)); });
    ASSERT_TRUE(analyzer.Ok());
    DeviceFinder finder({"0.0.0.0"});
    finder.Discover();
    EXPECT_TRUE(finder.m_adapters.empty());
    EXPECT_EQ(analyzer.Requests().size(), 2u);
    EXPECT_EQ(finder.m_entries.size(), 1u);
    MustRun("ip route del default dev lo");
}

} // namespace
