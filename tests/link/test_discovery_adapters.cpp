// SPDX-License-Identifier: GPL-3.0-or-later
// Discovery over several adapters: this test's namespace gets two veth ends in two subnets;
// a peer namespace made with `ip netns add` holds the scripted analyzer answering on both.

#include "link/DeviceFinder.h"
#include "tests/link/EngineHarness.h"
#include "tests/link/Responder.h"
#include "tests/support/NetNamespace.h"

#include <gtest/gtest.h>

#include <unistd.h>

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

TEST_F(TwoAdapters, TwoProbesOneAfterTheOther) {
    Responder analyzer(AnswerAsAnalyzer(7000), "/run/netns/" + s_ns);
    ASSERT_TRUE(analyzer.Ok());
    DeviceFinder finder({"10.201.1.1", "10.201.2.1"});
    finder.Discover();

    const std::vector<Received> q = analyzer.Requests();
    ASSERT_EQ(q.size(), 4u);
    EXPECT_EQ(AddressText(q[0].from), "10.201.1.1");
    EXPECT_EQ(AddressText(q[1].from), "10.201.1.1");
    EXPECT_EQ(AddressText(q[2].from), "10.201.2.1");
    EXPECT_EQ(AddressText(q[3].from), "10.201.2.1");

    ASSERT_EQ(finder.m_entries.size(), 2u);
    EXPECT_EQ(finder.m_entries[0].address, "10.201.1.2");
    EXPECT_EQ(finder.m_entries[1].address, "10.201.2.2");
    EXPECT_EQ(finder.m_entries[1].port, 7000);
}

TEST_F(TwoAdapters, EveryAdapterOfTheHostProbedInOrder) {
    Responder analyzer(AnswerAsAnalyzer(7001), "/run/netns/" + s_ns);
    ASSERT_TRUE(analyzer.Ok());
    // A listener here sees the local copy of every broadcast, so the order of all probes.
    Responder local(nullptr);
    ASSERT_TRUE(local.Ok());
    DeviceFinder finder;
    finder.Discover();

    std::vector<std::string> from;
    for (const Received& r : local.Requests())
        from.push_back(AddressText(r.from));
    EXPECT_EQ(from, (std::vector<std::string>{"127.0.0.1", "127.0.0.1", "10.201.1.1", "10.201.1.1",
                                              "10.201.2.1", "10.201.2.1"}));
    EXPECT_EQ(analyzer.Requests().size(), 4u);
    ASSERT_EQ(finder.m_entries.size(), 2u);
    EXPECT_EQ(finder.m_entries[0].address, "10.201.1.2");
    EXPECT_EQ(finder.m_entries[1].address, "10.201.2.2");
}

} // namespace
