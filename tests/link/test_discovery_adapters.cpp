// SPDX-License-Identifier: GPL-3.0-or-later
// Discovery over several adapters: this test's namespace gets two veth ends in two subnets;
// a peer namespace made with `ip netns add` holds the scripted analyzer answering on both.

#include "link/DeviceFinder.h"
#include "link/HostAddresses.h"
#include "tests/link/EngineHarness.h"
#include "tests/link/Responder.h"
#include "tests/support/NetNamespace.h"

#include <gtest/gtest.h>

#include <mutex>
#include <optional>
#include <unistd.h>
#include <utility>

using namespace linktest;

namespace {

constexpr uint32_t kLA = kLogicAnalyzerType;

class TwoAdapters : public testing::Test {
protected:
    static void SetUpTestSuite() {
        s_ns = "korvane-link-" + std::to_string(getpid());
        MustRun("ip netns add " + s_ns);
        const std::string peer = " -n " + s_ns + " ";
        MustRun("ip link add kvA type veth peer name kvAp netns " + s_ns);
        MustRun("ip link add kvB type veth peer name kvBp netns " + s_ns);
        MustRun("ip addr add 10.201.1.1/24 dev kvA");
        MustRun("ip addr add 10.201.1.9/24 dev kvA"); // a second address: never probed
        MustRun("ip addr add 10.201.2.1/24 dev kvB");
        MustRun("ip link set kvA up");
        MustRun("ip link set kvB up");
        MustRun("ip" + peer + "addr add 10.201.1.2/24 dev kvAp");
        MustRun("ip" + peer + "addr add 10.201.2.2/24 dev kvBp");
        MustRun("ip" + peer + "link set kvAp up");
        MustRun("ip" + peer + "link set kvBp up");
        MustRun("ip" + peer + "link set lo up");
        // An interface that is down, with an address: not an adapter to probe.
        MustRun("ip link add kvC type veth peer name kvCp");
        MustRun("ip addr add 10.201.3.1/24 dev kvC");
    }
    static void TearDownTestSuite() { RunStatus("ip netns del " + s_ns); }

    static std::string s_ns;
};
std::string TwoAdapters::s_ns;

Responder::Script AnswerAsAnalyzer(uint16_t port) {
    return [port](const Received& q, UdpPeer& self) {
        self.SendTo(q.from, DiscoveryReply(kLA, port));
    };
}

TEST_F(TwoAdapters, EnumerationListsTheFirstAddressOfEveryInterfaceThatIsUp) {
    DeviceFinder finder;
    finder.EnumerateAdapters();
    const std::vector<std::string> three = {"127.0.0.1", "10.201.1.1", "10.201.2.1"};
    EXPECT_EQ(finder.m_adapters, three);
    finder.EnumerateAdapters();
    EXPECT_EQ(finder.m_adapters, three); // no duplicates

    // The list only grows: an adapter that goes away stays, a new one is appended.
    MustRun("ip link set kvB down");
    MustRun("ip link set kvC up");
    finder.EnumerateAdapters();
    MustRun("ip link set kvC down");
    MustRun("ip link set kvB up");
    EXPECT_EQ(finder.m_adapters,
              (std::vector<std::string>{"127.0.0.1", "10.201.1.1", "10.201.2.1", "10.201.3.1"}));
}

size_t CountFrom(const std::vector<Received>& requests, const std::string& address) {
    size_t n = 0;
    for (const Received& r : requests)
        n += AddressText(r.from) == address ? 1 : 0;
    return n;
}

TEST_F(TwoAdapters, TwoProbesSideBySideListedInAdapterOrder) {
    // The analyzer answers the first adapter only once the second adapter's request has come:
    // probes one after the other would have closed the first probe's socket by then.
    std::mutex mutex;
    std::optional<Received> first;
    Responder analyzer(
        [&](const Received& q, UdpPeer& self) {
            std::lock_guard<std::mutex> hold(mutex);
            if (AddressText(q.from) == "10.201.1.1") {
                first = q;
                return;
            }
            if (first)
                self.SendTo(first->from, DiscoveryReply(kLA, 7000));
            self.SendTo(q.from, DiscoveryReply(kLA, 7000));
        },
        "/run/netns/" + s_ns);
    ASSERT_TRUE(analyzer.Ok());
    DeviceFinder finder({"10.201.1.1", "10.201.2.1"});
    finder.Discover();

    const std::vector<Received> q = analyzer.Requests();
    EXPECT_EQ(CountFrom(q, "10.201.1.1"), 2u);
    EXPECT_EQ(CountFrom(q, "10.201.2.1"), 2u);
    ASSERT_EQ(finder.m_entries.size(), 2u);
    EXPECT_EQ(finder.m_entries[0].address, "10.201.1.2");
    EXPECT_EQ(finder.m_entries[1].address, "10.201.2.2");
    EXPECT_EQ(finder.m_entries[1].port, 7000);
}

TEST_F(TwoAdapters, OwnAddressesAreEveryInterfacesAndTheLoopbackNetworks) {
    const std::pair<const char*, bool> cases[] = {
        {"127.0.0.1", true},   {"127.9.8.7", true},   {"10.201.1.1", true},
        {"10.201.1.9", true},  {"10.201.3.1", true}, // a second address; an interface down
        {"10.201.1.2", false}, {"10.201.2.2", false}, {"192.0.2.1", false},
        {"", false},           {"host", false},
    };
    for (const auto& [address, own] : cases)
        EXPECT_EQ(IsOwnAddress(address), own) << address;
}

TEST_F(TwoAdapters, EveryAdapterOfTheHostProbed) {
    Responder analyzer(AnswerAsAnalyzer(7001), "/run/netns/" + s_ns);
    ASSERT_TRUE(analyzer.Ok());
    // A listener here sees the local copy of every broadcast, so every probe.
    Responder local(nullptr);
    ASSERT_TRUE(local.Ok());
    DeviceFinder finder;
    finder.Discover();

    const std::vector<Received> seen = local.Requests();
    EXPECT_EQ(seen.size(), 6u);
    for (const char* adapter : {"127.0.0.1", "10.201.1.1", "10.201.2.1"})
        EXPECT_EQ(CountFrom(seen, adapter), 2u) << adapter;
    EXPECT_EQ(analyzer.Requests().size(), 4u);
    ASSERT_EQ(finder.m_entries.size(), 2u);
    EXPECT_EQ(finder.m_entries[0].address, "10.201.1.2");
    EXPECT_EQ(finder.m_entries[1].address, "10.201.2.2");
}

} // namespace
