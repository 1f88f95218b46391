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
        self.SendTo(q.from, DiscoveryReply(DeviceFinder::kLogicAnalyzer, port));
    });
    ASSERT_TRUE(discovery.Ok());

    Engine e;
    e.link.m_adapterFilter = {"127.0.0.1"};
    const auto start = Clock::now();
    e.Start();
    ExpectCommands(e, analyzer, 3, 0xC2, 5000);
    EXPECT_GE(MsSince(start), 2020); // two passes of one probe each
    SendAll(analyzer, e.Worker(), WholeCapture(12, 2, 11));
    ASSERT_TRUE(e.WaitPublished(1));
    ExpectPublished(e.link, WholeCapture(12, 2, 11), 2048, 32);
    EXPECT_TRUE(e.link.m_strAddress.empty()); // what it found stays the worker's own

    const std::vector<Received> q = discovery.Requests();
    ASSERT_EQ(q.size(), 4u);
    for (const Received& r : q)
        EXPECT_EQ(AddressText(r.from), "127.0.0.1");
    EXPECT_TRUE(e.Stop());
}

TEST(CaptureSearch, ExitWhileSearchingEndsAfterTheCurrentPass) {
    Responder silent(nullptr); // records the requests, answers none
    ASSERT_TRUE(silent.Ok());
    Engine e;
    e.link.m_adapterFilter = {"127.0.0.1"};
    const auto start = Clock::now();
    e.Start();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    e.link.m_bStop = true;
    ASSERT_TRUE(WaitFor([&] { return !e.link.m_bRunning; }, 5000));
    const int64_t took = MsSince(start);
    EXPECT_GE(took, 1010); // the pass in progress runs to its end ...
    EXPECT_LT(took, 1900); // ... and no other starts
    EXPECT_EQ(silent.Requests().size(), 2u);
    EXPECT_TRUE(e.Stop());
}

} // namespace
