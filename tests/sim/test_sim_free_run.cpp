// SPDX-License-Identifier: GPL-3.0-or-later
// Free run feeds the receive benchmark: it must keep to its rate and its content.
#include "sim/SimAnalyzer.h"
#include "sim/SimOptionsCheck.h"
#include "tests/sim/CaptureCheck.h"
#include "tests/sim/RawClient.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

TEST(SimFreeRun, SendsCleanCapturesNoFasterThanTheRateThenStops) {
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

    // Paced from the start: however the machine is loaded, never more than the rate allows
    // in the time given, plus at most two batches in flight when time ran out.
    EXPECT_GE(sim->DatagramsSent(), received.size());
    EXPECT_LE(sim->DatagramsSent(), 10000u + 2 * 32u);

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
    o.freeRunRate = kSimMinFreeRunRate; // the next datagram is due in 1000 s
    o.freeRunTarget = "127.0.0.1:" + std::to_string(sink.Port());
    auto sim = StartSim(o);
    RawDatagram first;
    ASSERT_TRUE(sink.Receive(&first, 5000));
    // A Stop that waited out the pacing would outlast the test's time limit.
    sim->Stop();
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
