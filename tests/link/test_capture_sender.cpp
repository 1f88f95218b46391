// SPDX-License-Identifier: GPL-3.0-or-later
// The capture worker takes captures from one sender only and is never slowed by what others
// send, and it sleeps while nothing is asked of it: forged captures from another port of the
// analyzer's address, the port learned anew after an analyzer went silent, stray
// continuations inside a capture, oversized datagrams, and the passes of an idle worker. On
// loopback in a private namespace; the worker's own counters tell what it did.

#include "tests/link/EngineHarness.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace linktest;

namespace {

constexpr uint8_t kArm = 0xC2, kTrig = 0xC1;

// Whether anything waits on peer right now, without waiting for it.
bool Pending(UdpPeer& peer) {
    return peer.Receive(0).has_value();
}

std::vector<Dgram> Variant(std::vector<Dgram> ds, int variant) {
    for (Dgram& d : ds)
        d.variant = variant;
    return ds;
}

class CaptureSender : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(e.link.SetAnalyzer("127.0.0.1", analyzer.Port())); }
    void TearDown() override { EXPECT_TRUE(e.Stop()); }

    // Starts the worker and completes one capture from the analyzer's command port, which
    // makes that port the one its captures come from.
    void StartAndLearn() {
        e.Start();
        ExpectCommands(e, analyzer, 3, kArm);
        SendAll(analyzer, e.Worker(), WholeCapture(1, 2, 10));
        ASSERT_TRUE(e.WaitPublished(1));
        ExpectCommands(e, analyzer, 3, kArm);
    }

    UdpPeer analyzer{"127.0.0.1"};
    Engine e;
};

TEST_F(CaptureSender, ForgedCapturesFromAnotherPortAreNeverPublishedNorAnswered) {
    StartAndLearn();
    UdpPeer forger("127.0.0.1"); // the analyzer's address, another port
    for (uint16_t n = 0; n < 5; ++n)
        SendAll(forger, e.Worker(), Variant(WholeCapture(uint16_t(100 + n), 2, 10), 7));
    const std::vector<Dgram> real = WholeCapture(2, 2, 10);
    SendAll(analyzer, e.Worker(), real);
    ASSERT_TRUE(e.WaitPublished(2));
    ExpectPublished(e.link, real, 1024, 32);
    ExpectCommands(e, analyzer, 3, kArm);

    const LinkCounters c = e.link.Counters();
    EXPECT_EQ(c.captures, 2u);
    EXPECT_EQ(c.otherPort, 20u);
    EXPECT_EQ(c.ignoredSender.Text(), "127.0.0.1:" + std::to_string(forger.Port()));
    EXPECT_EQ(c.datagrams, 8u);
    // The arms after both captures went to the analyzer, none to the forger.
    EXPECT_FALSE(Pending(forger));
}

TEST_F(CaptureSender, BeforeTheFirstCaptureOneCaptureIsNeverMadeOfTwoPorts) {
    UdpPeer other("127.0.0.1");
    e.Start();
    ExpectCommands(e, analyzer, 3, kArm);
    // Continuations from another port while the analyzer's capture is in progress.
    SendAll(analyzer, e.Worker(), {First(3), Cont(3, 1)});
    SendAll(other, e.Worker(), {Cont(3, 2, 2, 10, 5), Cont(3, 3, 2, 10, 5)});
    ASSERT_TRUE(WaitFor([&] { return e.link.Counters().otherPort >= 2; }));
    SendAll(analyzer, e.Worker(), {Cont(3, 3), Cont(3, 2)});
    ASSERT_TRUE(e.WaitPublished(1));
    ExpectPublished(e.link, WholeCapture(3, 2, 10), 1024, 32);
}

TEST(CaptureSenderRelearn, PortLearnedAnewAfterThreeTimeOutsInARow) {
    // The analyzer answers its command port from another port at first, as some do; after
    // it went silent it comes back from a third port, as if it had restarted.
    UdpPeer command("127.0.0.1"), before("127.0.0.1"), after("127.0.0.1");
    Engine e(Hasty());
    ASSERT_TRUE(e.link.SetAnalyzer("127.0.0.1", command.Port()));
    e.Start();
    ExpectCommands(e, command, 3, kArm);
    SendAll(before, e.Worker(), WholeCapture(1, 2, 10));
    ASSERT_TRUE(e.WaitPublished(1));
    ExpectCommands(e, before, 3, kArm); // the learned port
    const uint64_t timeouts = e.link.Counters().timeouts;

    // Silence: after three time-outs in a row the commands go to the command port again ...
    ASSERT_TRUE(WaitFor([&] { return e.link.Counters().timeouts >= timeouts + 3; }));
    DrainCommands(command, kArm);
    ExpectCommands(e, command, 3, kArm);
    // ... and the next capture, from whichever port, is taken and tells the port anew.
    SendAll(after, e.Worker(), WholeCapture(2, 2, 10));
    ASSERT_TRUE(e.WaitPublished(2));
    ExpectPublished(e.link, WholeCapture(2, 2, 10), 1024, 32);
    ExpectCommands(e, after, 3, kArm);
    EXPECT_TRUE(e.Stop());
}

TEST_F(CaptureSender, ForeignContinuationsInsideACaptureDoNotEndItsBurst) {
    StartAndLearn();
    // Read on the worker's thread at the moment of publication: the burst that received the
    // whole capture is still the pass that armed for it.
    std::atomic<uint64_t> passesAtPublication{0};
    const uint64_t key = e.link.Listen([&] { passesAtPublication = e.link.Counters().passes; });
    const uint64_t passes = e.link.Counters().passes;

    std::vector<Dgram> mixed;
    for (const Dgram& d : WholeCapture(2, 2, 12)) {
        for (uint16_t k = 0; k < 10; ++k)
            mixed.push_back(Cont(999, uint16_t(k + 1), 2, 12, 3));
        mixed.push_back(d);
    }
    SendAll(analyzer, e.Worker(), mixed);
    ASSERT_TRUE(e.WaitPublished(2));
    e.link.Unlisten(key);
    ExpectPublished(e.link, WholeCapture(2, 2, 12), 4096, 32);
    EXPECT_EQ(passesAtPublication.load(), passes);
    // The ten before the first datagram are strays: no capture was in progress.
    EXPECT_EQ(e.link.Counters().foreignNumber, 150u);
}

TEST_F(CaptureSender, DatagramsLongerThanTheProtocolsAreDropped) {
    StartAndLearn();
    // A whole capture of one chunk, each time with bytes beyond the 1032 of a datagram.
    for (size_t length : {1033, 1500, 2048, 4000})
        SendAll(analyzer, e.Worker(), {Sized(First(9, 2, 8), length)});
    ASSERT_TRUE(WaitFor([&] { return e.link.Counters().damaged >= 4; }));
    EXPECT_EQ(e.link.CapturesPublished(), 1u);
    SendAll(analyzer, e.Worker(), {First(10, 2, 8)});
    ASSERT_TRUE(e.WaitPublished(2));
    ExpectPublished(e.link, {First(10, 2, 8)}, 256, 32);
    EXPECT_EQ(e.link.Counters().damaged, 4u);
}

TEST_F(CaptureSender, WithNothingAskedTheWorkerSleepsAndWakesAtOnceForEveryFlag) {
    e.link.SetRun(false);
    e.Start();
    // One pass found nothing to do and went to sleep; it stays asleep whatever is set that
    // asks for nothing.
    ASSERT_TRUE(WaitFor([&] { return e.link.Counters().idleWaits >= 1; }));
    e.link.SetRun(false);
    EXPECT_EQ(e.link.Counters().passes, 1u);
    EXPECT_FALSE(Pending(analyzer));

    // Trig Now: one trigger at once, and after its capture the worker sleeps again.
    e.link.RequestTrigNow();
    ExpectCommands(e, analyzer, 1, kTrig);
    SendAll(analyzer, e.Worker(), WholeCapture(1, 2, 10));
    ASSERT_TRUE(WaitFor([&] { return e.link.Counters().idleWaits >= 2; }));
    EXPECT_EQ(e.link.Counters().passes, 2u);

    // Run: three arms at once; switched off while their capture is on its way, the capture is
    // still taken and the worker sleeps after it.
    e.link.SetRun(true);
    ExpectCommands(e, analyzer, 3, kArm);
    e.link.SetRun(false);
    SendAll(analyzer, e.Worker(), WholeCapture(2, 2, 10));
    ASSERT_TRUE(WaitFor([&] { return e.link.Counters().idleWaits >= 3; }));
    EXPECT_EQ(e.link.CapturesPublished(), 2u);
    EXPECT_EQ(e.link.Counters().passes, 3u);
    EXPECT_FALSE(Pending(analyzer));

    // Stop: the sleeping worker ends without a datagram to wake it.
    e.link.RequestStop();
    EXPECT_TRUE(WaitFor([&] { return !e.link.IsRunning(); }));
    EXPECT_EQ(e.link.Counters().passes, 3u);
}

} // namespace
