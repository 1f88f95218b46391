// SPDX-License-Identifier: GPL-3.0-or-later
// A worker started without an analyzer searches by itself (restricted to the adapters it was
// given), takes the first logic analyzer that answers and captures; an exit while it
// searches ends after the current pass.

#include "link/DeviceFinder.h"
#include "tests/link/EngineHarness.h"
#include "tests/link/Responder.h"

#include <gtest/gtest.h>

using namespace linktest;

namespace {

TEST(CaptureSearch, WorkerFindsTheAnalyzerByItselfAndCaptures) {
    UdpPeer analyzer("127.0.0.1");
    const uint16_t port = analyzer.Port();
    int seen = 0;
    // Silent during the first pass; then another kind of device answers before the analyzer.
    Responder discovery([&](const Received& q, UdpPeer& self) {
        if (++seen <= 2)
            return;
        self.SendTo(q.from, DiscoveryReply(0x0BADCAFE, 1));
        self.SendTo(q.from, DiscoveryReply(kLogicAnalyzerType, port));
    });
    ASSERT_TRUE(discovery.Ok());

    Engine e;
    ASSERT_TRUE(e.link.SetAdapterFilter({"127.0.0.1"}));
    e.Start();
    ExpectCommands(e, analyzer, 3, 0xC2);
    SendAll(analyzer, e.Worker(), WholeCapture(12, 2, 11));
    ASSERT_TRUE(e.WaitPublished(1));
    ExpectPublished(e.link, WholeCapture(12, 2, 11), 2048, 32);
    EXPECT_TRUE(e.link.AnalyzerAddress().empty()); // what it found stays the worker's own
    // ... but the front ends may name it.
    EXPECT_EQ(e.link.Counters().adopted.Text(), "127.0.0.1:" + std::to_string(port));

    // Two passes of one probe each: the analyzer was taken from the second.
    const std::vector<Received> q = discovery.Requests();
    ASSERT_EQ(q.size(), 4u);
    for (const Received& r : q)
        EXPECT_EQ(AddressText(r.from), "127.0.0.1");
    EXPECT_TRUE(e.Stop());
}

TEST(CaptureSearch, ExitWhileSearchingEndsAfterTheCurrentPass) {
    LinkTimings slow = Patient();
    slow.discoveryReceiveMs = 1000; // the pass outlasts any pause of this test's threads
    Engine e(slow);
    ASSERT_TRUE(e.link.SetAdapterFilter({"127.0.0.1"}));
    // Answers none; the first request, well inside the first pass, asks the worker to stop.
    Responder silent([&](const Received&, UdpPeer&) { e.link.RequestStop(); });
    ASSERT_TRUE(silent.Ok());
    e.Start();
    ASSERT_TRUE(WaitFor([&] { return !e.link.IsRunning(); }));
    // The pass in progress ran on (both of its requests went out), and no other started.
    EXPECT_EQ(silent.Requests().size(), 2u);
    EXPECT_TRUE(e.Stop());
}

} // namespace
