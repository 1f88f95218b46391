// Free run feeds the receive benchmark: it must keep its rate (loosely) and its content.
#include "sim/SimAnalyzer.h"
#include "tests/sim/CaptureCheck.h"
#include "tests/sim/RawClient.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

TEST(SimFreeRun, SendsCleanCapturesAtAboutTheRateThenStops) {
    RawClient sink;
    SimOptions o;
    o.discoveryPort = 0;
    o.freeRunRate = 20000;
    o.freeRunSeconds = 0.5;
    o.freeRunTarget = "127.0.0.1:" + std::to_string(sink.Port());
    auto sim = StartSim(o);

    std::vector<RawDatagram> received;
    RawDatagram d;
    while (sink.Receive(&d, 500))
        received.push_back(d);

    // Lower bound only: a loaded machine may fall behind, but not by half.
    EXPECT_GE(received.size(), 5000u);
    EXPECT_GE(sim->DatagramsSent(), received.size());
    EXPECT_LE(sim->DatagramsSent(), 10000u + 64u); // paced throughout, ends on time
    EXPECT_GE(sim->CapturesSent(), received.size() / 16 - 1);

    // The first captures arrive whole and in order, each with the next number.
    ASSERT_GE(received.size(), 48u);
    for (uint16_t n = 1; n <= 3; ++n) {
        std::vector<RawDatagram> capture(received.begin() + (n - 1) * 16,
                                         received.begin() + n * 16);
        ExpectCleanCapture(capture, SimPattern::Mixed, n, 2, 12);
    }

    const uint64_t settled = sim->DatagramsSent();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(sim->DatagramsSent(), settled);
}

TEST(SimFreeRun, StopDoesNotWaitForTheNextSlowDatagram) {
    RawClient sink;
    SimOptions o;
    o.discoveryPort = 0;
    o.freeRunRate = 0.2; // one datagram every five seconds
    o.freeRunTarget = "127.0.0.1:" + std::to_string(sink.Port());
    auto sim = StartSim(o);
    RawDatagram first;
    ASSERT_TRUE(sink.Receive(&first, 2000));
    auto before = std::chrono::steady_clock::now();
    sim->Stop();
    // Generous: a Stop that waited out the pacing would take about five seconds.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(2));
    EXPECT_EQ(sim->DatagramsSent(), 1u);
}

TEST(SimFreeRun, WithoutTargetWaitsForAFirstCommandAndSendsOnlyTheFreeRun) {
    RawClient host;
    SimOptions o;
    o.discoveryPort = 0;
    o.freeRunRate = 2000;
    o.freeRunSeconds = 0.1;
    auto sim = StartSim(o);
    RawDatagram d;
    EXPECT_FALSE(host.Receive(&d, 200)) << "nothing is sent before someone commands";
    EXPECT_EQ(sim->DatagramsSent(), 0u);

    // The host arms as it always does; the arms pick the target and are not answered.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(host.Send("127.0.0.1", sim->CommandPort(), {0xE2, 0xC2}));
    std::vector<RawDatagram> received = host.ReceiveUntilQuiet(2000, 300);
    EXPECT_EQ(sim->Commands().size(), 3u);
    EXPECT_EQ(received.size(), sim->DatagramsSent());
    ASSERT_GE(received.size(), 32u);
    for (uint16_t n = 1; n <= 2; ++n) {
        std::vector<RawDatagram> capture(received.begin() + (n - 1) * 16,
                                         received.begin() + n * 16);
        ExpectCleanCapture(capture, SimPattern::Mixed, n, 2, 12);
    }
}
