// The capture worker against a scripted analyzer on loopback, in a private namespace:
// commands, reassembly, publishing, strangers, faults and stopping.

#include "tests/link/EngineHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace linktest;

namespace {

constexpr uint8_t kArm = 0xC2, kTrig = 0xC1;

// An engine aimed at a scripted analyzer whose command socket is `analyzer`.
class CaptureEngine : public testing::Test {
protected:
    void SetUp() override {
        e.link.m_strAddress = "127.0.0.1";
        e.link.m_nPort = analyzer.Port();
    }
    void TearDown() override { EXPECT_TRUE(e.Stop()); }

    UdpPeer analyzer{"127.0.0.1"};
    Engine e;
};

TEST_F(CaptureEngine, CaptureOfSixteenDatagramsPublishedThenArmedAgain) {
    EXPECT_EQ(e.link.m_published.number.load(), 0);
    e.Start();
    ExpectCommands(e, analyzer, 3, kArm);
    EXPECT_GE(e.link.m_rcvBufGranted.load(), CCaptureLink::kMinReceiveBuffer);
    SendAll(analyzer, e.Worker(), WholeCapture(77, 2, 12));
    ASSERT_TRUE(e.WaitPublished(1));
    ExpectPublished(e.link, WholeCapture(77, 2, 12), 4096, 32);
    EXPECT_EQ(Read(e.link).triggerIndex, 2048);
    ExpectCommands(e, analyzer, 3, kArm); // continuous run arms again
    EXPECT_EQ(e.link.m_statDatagrams.load(), 16u);
    EXPECT_EQ(e.link.m_statDropped.load(), 0u);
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
    EXPECT_EQ(e.link.m_statPublished.load(), 1u);
    EXPECT_EQ(e.link.m_statDropped.load(), 3u);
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
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(e.link.m_statPublished.load(), 0u);
    SendAll(analyzer, e.Worker(), {Cont(60, 3), Cont(60, 2)});
    ASSERT_TRUE(e.WaitPublished(1));
    ExpectPublished(e.link, WholeCapture(60, 2, 10), 1024, 32);
    ExpectCommands(e, analyzer, 3, kArm);
    ExpectNothing(stranger, 50);
    EXPECT_EQ(e.link.m_statPublished.load(), 1u);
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
    e.link.m_bTrigNow = true; // the worker waits in its receive meanwhile
    SendAll(analyzer, e.Worker(), WholeCapture(1, 2, 10));
    ASSERT_TRUE(e.WaitPublished(1));
    ExpectCommands(e, analyzer, 1, kTrig);
    ExpectNothing(analyzer, 150);
    EXPECT_FALSE(e.link.m_bTrigNow.load());
    SendAll(analyzer, e.Worker(), WholeCapture(2, 2, 10));
    ASSERT_TRUE(e.WaitPublished(2));
    ExpectCommands(e, analyzer, 3, kArm);
    ExpectPublished(e.link, WholeCapture(2, 2, 10), 1024, 32);
}

TEST_F(CaptureEngine, RunSwitchedOffWhileACaptureIsOnItsWay) {
    e.Start();
    ExpectCommands(e, analyzer, 3, kArm);
    e.link.m_bRun = false;
    SendAll(analyzer, e.Worker(), WholeCapture(4, 2, 10));
    ASSERT_TRUE(e.WaitPublished(1));
    ExpectPublished(e.link, WholeCapture(4, 2, 10), 1024, 32);
    ExpectNothing(analyzer, 300);

    // Nothing requested: a capture that arrives now waits in the socket unread ...
    SendAll(analyzer, e.Worker(), WholeCapture(5, 2, 10));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(e.link.m_statPublished.load(), 1u);
    // ... until Trig Now sends one trigger and the next receive reads it.
    e.link.m_bTrigNow = true;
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
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(e.link.m_statPublished.load(), 0u);
    SendAll(analyzer, e.Worker(), {Cont(4, 3), Cont(4, 2)});
    ASSERT_TRUE(e.WaitPublished(1));
    ExpectPublished(e.link, WholeCapture(4, 2, 10), 1024, 32);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(e.link.m_statPublished.load(), 1u);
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
    EXPECT_EQ(e.link.m_published.number.load(), 9);
    ExpectPublished(e.link, again, 1024, 32);
}

TEST_F(CaptureEngine, SmallerCaptureAfterLargerReusesTheBuffer) {
    e.Start();
    ExpectCommands(e, analyzer, 3, kArm);
    SendAll(analyzer, e.Worker(), WholeCapture(1, 2, 12));
    ASSERT_TRUE(e.WaitPublished(1));
    ExpectCommands(e, analyzer, 3, kArm);
    SendAll(analyzer, e.Worker(), WholeCapture(2, 2, 10));
    ASSERT_TRUE(e.WaitPublished(2));
    ExpectCommands(e, analyzer, 3, kArm);
    SendAll(analyzer, e.Worker(), WholeCapture(3, 2, 10));
    ASSERT_TRUE(e.WaitPublished(3));
    ExpectPublished(e.link, WholeCapture(3, 2, 10), 1024, 32);
    EXPECT_EQ(Read(e.link).size, 16384); // the first capture's buffer, only grown
}

// An endless stream that never completes a capture (the analyzer restarting its capture over
// and over, strangers flooding) must not hold the worker past an exit.
void StopDuringEndlessStream(bool fromAnalyzer) {
    UdpPeer analyzer("127.0.0.1");
    UdpPeer stranger("127.0.0.2");
    Engine e;
    e.link.m_strAddress = "127.0.0.1";
    e.link.m_nPort = analyzer.Port();
    e.Start();
    ExpectCommands(e, analyzer, 3, kArm);

    std::atomic<bool> streaming{true};
    std::thread stream([&] {
        const auto start = Clock::now();
        const std::vector<uint8_t> first = Bytes(First(1));
        const std::vector<uint8_t> cont = Bytes(Cont(1, 1));
        const std::vector<uint8_t> foreign = Bytes(First(2, 2, 8));
        while (streaming && MsSince(start) < 6000) {
            if (fromAnalyzer) {
                analyzer.SendTo(e.Worker(), first);
                analyzer.SendTo(e.Worker(), cont);
            }
            stranger.SendTo(e.Worker(), foreign);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto stopAt = Clock::now();
    e.link.m_bStop = true;
    const bool stopped = WaitFor([&] { return !e.link.m_bRunning; }, 3000);
    const int64_t took = MsSince(stopAt);
    streaming = false;
    stream.join();
    EXPECT_TRUE(stopped);
    EXPECT_LT(took, 1500) << "the worker stayed in its receive burst";
    EXPECT_EQ(e.link.m_statPublished.load(), 0u);
    EXPECT_GT(e.link.m_statDropped.load(), 10u);
    EXPECT_TRUE(e.Stop());
}

TEST(CaptureEngineStop, HonouredDuringAnEndlessNeverCompletingStream) {
    StopDuringEndlessStream(true);
}

TEST(CaptureEngineStop, HonouredDuringAnEndlessStreamOfStrangers) {
    StopDuringEndlessStream(false);
}

TEST(CaptureEngineStop, StopBeforeTheWorkerRunsEndsItAtOnce) {
    // The starter sets the running flag before the thread exists; an exit at that moment
    // must still end the worker.
    UdpPeer analyzer("127.0.0.1");
    Engine e;
    e.link.m_strAddress = "127.0.0.1";
    e.link.m_nPort = analyzer.Port();
    e.link.m_bStop = true;
    const auto start = Clock::now();
    e.Start();
    EXPECT_TRUE(WaitFor([&] { return !e.link.m_bRunning; }, 3000));
    EXPECT_LT(MsSince(start), 500);
    ExpectNothing(analyzer, 50); // it never opened its socket
    EXPECT_TRUE(e.Stop());
}

TEST(CaptureEngineStop, UnusableAddressKeepsTheWorkerQuietAndStoppable) {
    Engine e;
    e.link.m_strAddress = "not.an.address";
    e.link.m_nPort = 1234;
    e.Start();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(e.link.m_bRunning.load());
    const auto stopAt = Clock::now();
    EXPECT_TRUE(e.Stop());
    EXPECT_LT(MsSince(stopAt), 1500);
}

} // namespace
