// SPDX-License-Identifier: GPL-3.0-or-later
// The capture worker against a scripted analyzer on loopback, in a private namespace:
// commands, reassembly, publishing, strangers, faults, the start and the stop.

#include "tests/link/EngineHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace linktest;

namespace {

constexpr uint8_t kArm = 0xC2, kTrig = 0xC1;

// An engine with these waits, aimed at a scripted analyzer whose command socket is `analyzer`.
template <LinkTimings (*Timings)()> class EngineWith : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(e.link.SetAnalyzer("127.0.0.1", analyzer.Port())); }
    void TearDown() override { EXPECT_TRUE(e.Stop()); }

    UdpPeer analyzer{"127.0.0.1"};
    Engine e{Timings()};
};
using CaptureEngine = EngineWith<Patient>;
// Its receive gives up many times a second, for what happens after it does.
using CaptureEngineTimeOut = EngineWith<Hasty>;

TEST_F(CaptureEngine, CaptureOfSixteenDatagramsPublishedThenArmedAgain) {
    e.Start();
    ExpectCommands(e, analyzer, 3, kArm);
    EXPECT_GE(e.link.ReceiveBufferGranted(), CCaptureLink::kMinReceiveBuffer);
    SendAll(analyzer, e.Worker(), WholeCapture(77, 2, 12));
    ASSERT_TRUE(e.WaitPublished(1));
    ExpectPublished(e.link, WholeCapture(77, 2, 12), 4096, 32);
    EXPECT_EQ(Read(e.link).triggerIndex, 2048);
    ExpectCommands(e, analyzer, 3, kArm); // continuous run arms again
    EXPECT_EQ(e.link.DatagramsAccepted(), 16u);
    EXPECT_EQ(e.link.DatagramsDropped(), 0u);
}

TEST_F(CaptureEngine, CaptureOfOneChunkPublishedOnItsFirstDatagram) {
    e.Start();
    ExpectCommands(e, analyzer, 3, kArm);
    SendAll(analyzer, e.Worker(), {First(5, 2, 8)});
    ASSERT_TRUE(e.WaitPublished(1));
    ExpectPublished(e.link, {First(5, 2, 8)}, 256, 32);
    EXPECT_EQ(Read(e.link).triggerIndex, 128);
}

TEST_F(CaptureEngine, ZeroChunkGeometryNeverPublished) {
    e.Start();
    ExpectCommands(e, analyzer, 3, kArm);
    SendAll(analyzer, e.Worker(), {First(1, 2, 4), First(1, 0, 0), Cont(1, 0, 2, 4)});
    SendAll(analyzer, e.Worker(), WholeCapture(2, 2, 10));
    ASSERT_TRUE(e.WaitPublished(1));
    ExpectPublished(e.link, WholeCapture(2, 2, 10), 1024, 32);
    EXPECT_EQ(e.link.CapturesPublished(), 1u);
    EXPECT_EQ(e.link.DatagramsDropped(), 3u);
    EXPECT_EQ(e.link.CapturesTooLarge(), 0u); // too small is not too large
}

TEST_F(CaptureEngine, CapturesLargerThanTheReceiverTakesAreCounted) {
    e.Start();
    ExpectCommands(e, analyzer, 3, kArm);
    SendAll(analyzer, e.Worker(),
            {First(1, 2, 25),  // 128 MiB: more chunks than a 16-bit index reaches
             First(2, 28, 0),  // a sample wider than any field
             First(3, 2, 4),   // no chunk at all: dropped, but not for its size
             First(4, 31, 31), // 2^62 bytes
             Cont(1, 1, 2, 25)});
    SendAll(analyzer, e.Worker(), WholeCapture(5, 2, 10));
    ASSERT_TRUE(e.WaitPublished(1));
    ExpectPublished(e.link, WholeCapture(5, 2, 10), 1024, 32);
    EXPECT_EQ(e.link.CapturesTooLarge(), 3u);
    EXPECT_EQ(e.link.DatagramsDropped(), 5u);
}

TEST_F(CaptureEngine, DatagramsOfAnotherHostHaveNoEffect) {
    UdpPeer stranger("127.0.0.2");
    e.Start();
    ExpectCommands(e, analyzer, 3, kArm);
    // A whole capture from the stranger is never published, and its port never becomes the
    // destination of commands.
    SendAll(stranger, e.Worker(), {First(50, 2, 8)});
    SendAll(stranger, e.Worker(), WholeCapture(51, 2, 10));
    // Nor do its continuations count toward the analyzer's capture.
    SendAll(analyzer, e.Worker(), {First(60), Cont(60, 1)});
    SendAll(stranger, e.Worker(), {Cont(60, 2, 2, 10, 9), Cont(60, 3, 2, 10, 9)});
    ASSERT_TRUE(
        WaitFor([&] { return e.link.DatagramsDropped() >= 7 && e.link.DatagramsAccepted() >= 2; }));
    EXPECT_EQ(e.link.CapturesPublished(), 0u);
    SendAll(analyzer, e.Worker(), {Cont(60, 3), Cont(60, 2)});
    ASSERT_TRUE(e.WaitPublished(1));
    ExpectPublished(e.link, WholeCapture(60, 2, 10), 1024, 32);
    ExpectCommands(e, analyzer, 3, kArm);
    ExpectNothing(stranger, 50);
    EXPECT_EQ(e.link.CapturesPublished(), 1u);
    EXPECT_EQ(e.link.DatagramsDropped(), 7u);
}

TEST_F(CaptureEngine, LaterCommandsGoToTheAnalyzersSourcePort) {
    UdpPeer dataPort("127.0.0.1");
    e.Start();
    ExpectCommands(e, analyzer, 3, kArm);
    SendAll(dataPort, e.Worker(), WholeCapture(3, 2, 10));
    ASSERT_TRUE(e.WaitPublished(1));
    ExpectCommands(e, dataPort, 3, kArm);
    ExpectNothing(analyzer, 100);
}

TEST_F(CaptureEngine, TrigNowDuringRunSendsOneTriggerThenArmsAgain) {
    e.Start();
    ExpectCommands(e, analyzer, 3, kArm);
    e.link.RequestTrigNow(); // the worker waits in its receive meanwhile
    SendAll(analyzer, e.Worker(), WholeCapture(1, 2, 10));
    ASSERT_TRUE(e.WaitPublished(1));
    ExpectCommands(e, analyzer, 1, kTrig);
    ExpectNothing(analyzer, 150);
    EXPECT_FALSE(e.link.IsTrigNowRequested());
    SendAll(analyzer, e.Worker(), WholeCapture(2, 2, 10));
    ASSERT_TRUE(e.WaitPublished(2));
    ExpectCommands(e, analyzer, 3, kArm);
    ExpectPublished(e.link, WholeCapture(2, 2, 10), 1024, 32);
}

TEST_F(CaptureEngine, RunSwitchedOffWhileACaptureIsOnItsWay) {
    e.Start();
    ExpectCommands(e, analyzer, 3, kArm);
    e.link.SetRun(false);
    SendAll(analyzer, e.Worker(), WholeCapture(4, 2, 10));
    ASSERT_TRUE(e.WaitPublished(1));
    ExpectPublished(e.link, WholeCapture(4, 2, 10), 1024, 32);
    ExpectNothing(analyzer, 300);

    // Nothing requested: a capture that arrives now waits in the socket unread ...
    SendAll(analyzer, e.Worker(), WholeCapture(5, 2, 10));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(e.link.DatagramsAccepted(), 4u);
    // ... until Trig Now sends one trigger and the next receive reads it.
    e.link.RequestTrigNow();
    ExpectCommands(e, analyzer, 1, kTrig);
    ASSERT_TRUE(e.WaitPublished(2));
    ExpectPublished(e.link, WholeCapture(5, 2, 10), 1024, 32);
    ExpectNothing(analyzer, 200);
}

TEST_F(CaptureEngine, FaultyDatagramsNeverPublishACorruptedCapture) {
    e.Start();
    ExpectCommands(e, analyzer, 3, kArm);
    SendAll(analyzer, e.Worker(),
            {Cont(4, 1, 2, 10, 5),                       // before any first datagram
             First(3), Cont(3, 1), Cont(3, 3),           // capture 3 loses chunk 2
             First(4), Cont(4, 1), Cont(4, 1, 2, 10, 6), // a duplicate with other bytes
             Sized(Cont(4, 2, 2, 10, 7), 1031),          // cut short
             Cont(3, 2),                                 // a late chunk of capture 3
             Cont(4, 9),                                 // beyond the capture
             Cont(4, 2, 2, 11, 8)});                     // other geometry
    ASSERT_TRUE(
        WaitFor([&] { return e.link.DatagramsDropped() >= 6 && e.link.DatagramsAccepted() >= 5; }));
    EXPECT_EQ(e.link.CapturesPublished(), 0u);
    SendAll(analyzer, e.Worker(), {Cont(4, 3), Cont(4, 2)});
    ASSERT_TRUE(e.WaitPublished(1));
    ExpectPublished(e.link, WholeCapture(4, 2, 10), 1024, 32);
}

TEST_F(CaptureEngine, SameNumberTwiceLeavesTheNumberUnchanged) {
    e.Start();
    ExpectCommands(e, analyzer, 3, kArm);
    SendAll(analyzer, e.Worker(), WholeCapture(9, 2, 10));
    ASSERT_TRUE(e.WaitPublished(1));
    ExpectCommands(e, analyzer, 3, kArm);
    std::vector<Dgram> again = WholeCapture(9, 2, 10);
    for (Dgram& d : again)
        d.variant = 1;
    SendAll(analyzer, e.Worker(), again);
    ASSERT_TRUE(e.WaitPublished(2));
    EXPECT_EQ(e.link.PublishedNumber(), 9);
    ExpectPublished(e.link, again, 1024, 32);
}

TEST_F(CaptureEngine, SmallerCapturesReuseTheLargerBuffer) {
    e.Start();
    ExpectCommands(e, analyzer, 3, kArm);
    SendAll(analyzer, e.Worker(), WholeCapture(1, 2, 12));
    ASSERT_TRUE(e.WaitPublished(1));
    const uint8_t* large = Read(e.link).data;
    ExpectCommands(e, analyzer, 3, kArm);
    SendAll(analyzer, e.Worker(), WholeCapture(2, 2, 10));
    ASSERT_TRUE(e.WaitPublished(2));
    ExpectCommands(e, analyzer, 3, kArm);
    SendAll(analyzer, e.Worker(), WholeCapture(3, 2, 10));
    ASSERT_TRUE(e.WaitPublished(3));
    ExpectPublished(e.link, WholeCapture(3, 2, 10), 1024, 32);
    EXPECT_EQ(Read(e.link).data, large); // the two buffers were exchanged, never replaced
}

TEST_F(CaptureEngineTimeOut, TrigNowAskedAgainUntilACaptureArrives) {
    e.link.SetRun(false);
    e.link.RequestTrigNow();
    e.Start();
    ExpectCommands(e, analyzer, 1, kTrig);
    // The answer loses a datagram, so the capture never completes ...
    SendAll(analyzer, e.Worker(), {First(1), Cont(1, 1), Cont(1, 3)});
    // ... and after the receive time-out the trigger is asked for again.
    ExpectCommands(e, analyzer, 1, kTrig);
    SendAll(analyzer, e.Worker(), WholeCapture(2, 2, 10));
    ASSERT_TRUE(e.WaitPublished(1));
    ExpectPublished(e.link, WholeCapture(2, 2, 10), 1024, 32);
    // That capture answered the request: with Run off nothing more is sent.
    DrainCommands(analyzer, kTrig);
    ExpectNothing(analyzer, 300);
}

TEST_F(CaptureEngineTimeOut, OnlyACaptureDatagramMovesTheCommandPort) {
    UdpPeer damaged("127.0.0.1"); // the analyzer's address, another port
    e.Start();
    ExpectCommands(e, analyzer, 3, kArm);
    Dgram unknownKind = First(6);
    unknownKind.kind = 0x00;
    SendAll(damaged, e.Worker(),
            {unknownKind, First(6, 2, 4), First(6, 2, 25), Sized(First(6), 1031), Cont(6, 1)});
    SendAll(analyzer, e.Worker(), {First(7)});
    SendAll(damaged, e.Worker(), {Cont(8, 1)}); // a continuation of another capture
    ASSERT_TRUE(
        WaitFor([&] { return e.link.DatagramsDropped() >= 6 && e.link.DatagramsAccepted() >= 1; }));
    // Capture 7 never completes: after the time-out the arms still go to the command port.
    DrainCommands(analyzer, kArm);
    ExpectCommands(e, analyzer, 3, kArm);
    ExpectNothing(damaged, 200);

    // A datagram that belongs to a capture does move it.
    SendAll(damaged, e.Worker(), {First(9, 2, 8)});
    ASSERT_TRUE(e.WaitPublished(1));
    ExpectCommands(e, damaged, 3, kArm);
}

// An endless stream that never completes a capture (the analyzer restarting its capture over
// and over, strangers flooding) must not hold the worker past an exit. The receive itself
// would wait a minute, so only the look at the stop flag inside the burst can end it.
void StopDuringEndlessStream(bool fromAnalyzer) {
    UdpPeer analyzer("127.0.0.1");
    UdpPeer stranger("127.0.0.2");
    Engine e;
    ASSERT_TRUE(e.link.SetAnalyzer("127.0.0.1", analyzer.Port()));
    e.Start();
    ExpectCommands(e, analyzer, 3, kArm);

    std::atomic<bool> streaming{true};
    std::thread stream([&] {
        const auto guard = Clock::now() + std::chrono::milliseconds(2 * kGuardMs);
        const std::vector<uint8_t> first = Bytes(First(1));
        const std::vector<uint8_t> cont = Bytes(Cont(1, 1));
        const std::vector<uint8_t> foreign = Bytes(First(2, 2, 8));
        while (streaming && Clock::now() < guard) {
            if (fromAnalyzer) {
                analyzer.SendTo(e.Worker(), first);
                analyzer.SendTo(e.Worker(), cont);
            }
            stranger.SendTo(e.Worker(), foreign);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    EXPECT_TRUE(WaitFor([&] { return e.link.DatagramsDropped() > 10; }));
    e.link.RequestStop();
    const bool stoppedWhileStreaming = WaitFor([&] { return !e.link.IsRunning(); });
    streaming = false;
    stream.join();
    EXPECT_TRUE(stoppedWhileStreaming) << "the worker stayed in its receive burst";
    EXPECT_EQ(e.link.CapturesPublished(), 0u);
    EXPECT_TRUE(e.Stop());
}

TEST(CaptureEngineStop, HonouredDuringAnEndlessNeverCompletingStream) {
    StopDuringEndlessStream(true);
}

TEST(CaptureEngineStop, HonouredDuringAnEndlessStreamOfStrangers) {
    StopDuringEndlessStream(false);
}

TEST(CaptureEngineStop, StopBeforeTheWorkerRunsEndsItWithoutASocket) {
    UdpPeer analyzer("127.0.0.1");
    Engine e;
    ASSERT_TRUE(e.link.SetAnalyzer("127.0.0.1", analyzer.Port()));
    e.link.RequestStop();
    e.Start();
    EXPECT_TRUE(WaitFor([&] { return !e.link.IsRunning(); }));
    ExpectNothing(analyzer, 50); // it never armed the analyzer
    EXPECT_EQ(e.link.ReceiveBufferGranted(), 0);
}

TEST(CaptureEngineStop, UnusableAddressKeepsTheWorkerQuietAndStoppable) {
    Engine e(Hasty());
    ASSERT_TRUE(e.link.SetAnalyzer("not.an.address", 1234));
    e.Start();
    // It opened its socket and goes round its loop, sending nothing anywhere.
    EXPECT_TRUE(WaitFor([&] { return e.link.ReceiveBufferGranted() > 0; }));
    EXPECT_TRUE(e.link.IsRunning());
    EXPECT_TRUE(e.Stop());
}

TEST(CaptureEngineLife, DestroyedWithTheWorkerWaitingInAReceive) {
    // With the protocol's own waits the worker sits in a receive of a whole second for the
    // silent analyzer while the engine goes away; the engine must wait for it.
    UdpPeer analyzer("127.0.0.1");
    {
        CCaptureLink link;
        ASSERT_TRUE(link.SetAnalyzer("127.0.0.1", analyzer.Port()));
        ASSERT_TRUE(link.Start());
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(analyzer.Receive(kGuardMs).has_value()) << "arm " << i;
    }
    // What it sent, it sent before the engine was gone; afterwards it sends nothing, not even
    // when its receive would have timed out.
    while (analyzer.Receive(0))
        ;
    EXPECT_FALSE(analyzer.Receive(2 * LinkTimings{}.captureReceiveMs).has_value());
}

TEST(CaptureEngineStart, RunningFromTheMomentStartReturns) {
    // Looked at right after the start, many times over: were the flag left to the worker's
    // first step, the look would come before it nearly every time. An exit that comes this
    // early therefore waits for the worker.
    for (int i = 0; i < 20; ++i) {
        CCaptureLink link(Hasty());
        ASSERT_TRUE(link.SetAnalyzer("not.an.address", 1));
        ASSERT_TRUE(link.Start());
        EXPECT_TRUE(link.IsRunning()) << "start " << i;
        EXPECT_TRUE(link.Started());
        if (i == 0) { // once per engine, and the analyzer is fixed from then on
            EXPECT_FALSE(link.Start());
            EXPECT_FALSE(link.SetAnalyzer("127.0.0.1", 2));
            EXPECT_FALSE(link.SetAdapterFilter({"127.0.0.1"}));
            EXPECT_EQ(link.AnalyzerAddress(), "not.an.address");
        }
        link.RequestStop();
        EXPECT_TRUE(WaitFor([&] { return !link.IsRunning(); }));
    }
}

} // namespace
