// SPDX-License-Identifier: GPL-3.0-or-later
// Commands in, captures out: the analyzer's side of the capture protocol, checked byte by
// byte from a bare socket.
#include "sim/SimAnalyzer.h"
#include "sim/SimOptionsCheck.h"
#include "tests/sim/CaptureCheck.h"
#include "tests/sim/RawClient.h"

#include <chrono>
#include <cmath>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Drives a simulated analyzer over loopback: a test starts one, sends command bytes from a bare
// client, gathers the datagrams that come back, and compares them with the expected capture and
// with the simulator's own records and counters. Captures are numbered from 1 in each new
// simulator, so the expected number also tells how many came before. The last two tests exchange
// no datagrams and check only which options are refused or accepted.
constexpr const char* kSim = "127.0.0.1";

SimOptions Quiet() {
    SimOptions o;
    // Port 0 leaves discovery out, so these tests do not occupy its fixed port.
    o.discoveryPort = 0;
    return o;
}

size_t CountFirsts(const std::vector<RawDatagram>& datagrams) {
    size_t firsts = 0;
    for (const auto& d : datagrams)
        firsts += ParseHeader(d.bytes).kind == 0xE1;
    return firsts;
}

} // namespace

TEST(SimCapture, ArmSendsOneCaptureAfterTheTriggerDelay) {
    auto sim = StartSim(Quiet());
    RawClient host;
    ASSERT_TRUE(host.Send(kSim, sim->CommandPort(), kArm));
    auto capture = host.ReceiveUntilQuiet(3000, 300);
    ExpectCleanCapture(capture, SimPattern::Mixed, 1, 2, 12);
    for (const auto& d : capture) {
        EXPECT_EQ(d.address, kSim);
        EXPECT_EQ(d.port, sim->CommandPort());
    }

    auto commands = sim->Commands();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].bytes, kArm);
    EXPECT_EQ(commands[0].from, std::string(kSim) + ":" + std::to_string(host.Port()));
    EXPECT_EQ(sim->CapturesSent(), 1u);
    // 2^12 samples of 2^2 bytes are 16384 bytes, which fill 16 payloads of 1024.
    EXPECT_EQ(sim->DatagramsSent(), 16u);
}

TEST(SimCapture, AnArmedAnalyzerWaitsForItsTrigger) {
    SimOptions o = Quiet();
    o.triggerDelayMs = 24 * 3600 * 1000; // a trigger that does not come during the test
    auto sim = StartSim(o);
    RawClient host;
    ASSERT_TRUE(host.Send(kSim, sim->CommandPort(), kArm));
    EXPECT_TRUE(host.ReceiveUntilQuiet(300, 0).empty());
    // The count must be zero too: silence at the client alone would not show that nothing was
    // sent.
    EXPECT_EQ(sim->CapturesSent(), 0u);
    // Still armed, not wedged: a forced trigger captures at once.
    ASSERT_TRUE(host.Send(kSim, sim->CommandPort(), kTriggerNow));
    ExpectCleanCapture(host.ReceiveUntilQuiet(3000, 300), SimPattern::Mixed, 1, 2, 12);
}

TEST(SimCapture, RepeatedArmsWhileArmedGiveOneCaptureAndNumbersCountUp) {
    SimOptions o = Quiet();
    o.pattern = "counter";
    auto sim = StartSim(o);
    RawClient host;
    // The second round shows that a finished capture leaves the analyzer ready to be armed again,
    // and that its number moves from 1 to 2.
    for (uint16_t number = 1; number <= 2; ++number) {
        // The second and third arms arrive while the first still waits for its trigger, so they
        // must not add captures of their own.
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(host.Send(kSim, sim->CommandPort(), kArm));
        auto datagrams = host.ReceiveUntilQuiet(3000, 300);
        EXPECT_EQ(CountFirsts(datagrams), 1u);
        ExpectCleanCapture(datagrams, SimPattern::Counter, number, 2, 12);
    }
    // Arms that cause no capture are still recorded: 2 rounds of 3.
    EXPECT_EQ(sim->Commands().size(), 6u);
}

TEST(SimCapture, TriggerNowCapturesAtOnceAndEndsAPendingArm) {
    SimOptions o = Quiet();
    // Long enough for the forced trigger to arrive while the arm is still pending.
    o.triggerDelayMs = 600;
    auto sim = StartSim(o);
    RawClient host;
    ASSERT_TRUE(host.Send(kSim, sim->CommandPort(), kArm));
    ASSERT_TRUE(host.Send(kSim, sim->CommandPort(), kTriggerNow));
    // Wait well past the arm's delay: the forced capture must be the only one.
    auto datagrams = host.ReceiveUntilQuiet(3000, 1000);
    ExpectCleanCapture(datagrams, SimPattern::Mixed, 1, 2, 12);
}

TEST(SimCapture, OtherDatagramsOnTheCommandPortAreRecordedOnly) {
    auto sim = StartSim(Quiet());
    RawClient host;
    // Near misses: the arm bytes 0xE2 0xC2 cut short, then with a byte too many, then a wrong
    // pair, then a discovery request. A command must match in full length.
    for (const auto& bytes : {std::vector<uint8_t>{0xE2}, std::vector<uint8_t>{0xE2, 0xC2, 0x00},
                              std::vector<uint8_t>{0xE1, 0xC1}, std::vector<uint8_t>{0x56}})
        ASSERT_TRUE(host.Send(kSim, sim->CommandPort(), bytes));
    EXPECT_TRUE(host.ReceiveUntilQuiet(500, 200).empty());
    EXPECT_EQ(sim->Commands().size(), 4u);
    EXPECT_EQ(sim->CapturesSent(), 0u);
}

TEST(SimCapture, TheRecordOfCommandsKeepsOnlyTheLatest) {
    auto sim = StartSim(Quiet());
    RawClient host;
    // One hundred more than the record holds, so exactly the first hundred must be gone.
    const uint64_t total = SimAnalyzer::kMaxRecordedEvents + 100;
    // In rounds the socket buffer can hold, so that none is lost on the way.
    for (uint64_t sent = 0; sent < total;) {
        // Each datagram carries its own index, high byte first, so the check below can tell which
        // ones were kept. Two bytes tell indexes apart only below 65536.
        for (int i = 0; i < 64 && sent < total; ++i, ++sent)
            ASSERT_TRUE(host.Send(kSim, sim->CommandPort(), {uint8_t(sent >> 8), uint8_t(sent)}));
        // The next round starts only when all datagrams sent so far are counted, so at most 64
        // wait in the socket at once.
        while (sim->CommandsReceived() < sent)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(sim->CommandsReceived(), total);
    std::vector<SimEvent> kept = sim->Commands();
    ASSERT_EQ(kept.size(), SimAnalyzer::kMaxRecordedEvents);
    for (size_t i = 0; i < kept.size(); ++i) {
        // Entry i of the record must be command total - size + i: with the record full, entry 0 is
        // command 100 and the last entry is total - 1.
        const uint64_t n = total - kept.size() + i;
        ASSERT_EQ(kept[i].bytes, (std::vector<uint8_t>{uint8_t(n >> 8), uint8_t(n)})) << i;
    }
}

TEST(SimCapture, SeparateSourcePortTakesLaterCommands) {
    SimOptions o = Quiet();
    o.separateSourcePort = true;
    auto sim = StartSim(o);
    RawClient host;
    ASSERT_TRUE(host.Send(kSim, sim->CommandPort(), kTriggerNow));
    auto first = host.ReceiveUntilQuiet(3000, 300);
    ASSERT_FALSE(first.empty());
    // The client learns this port only from the capture itself.
    const uint16_t source = first[0].port;
    EXPECT_NE(source, sim->CommandPort());
    ExpectCleanCapture(first, SimPattern::Mixed, 1, 2, 12);

    // As the engine does: the next command goes to the port the capture came from.
    ASSERT_TRUE(host.Send(kSim, source, kTriggerNow));
    auto second = host.ReceiveUntilQuiet(3000, 300);
    // Number 2 shows that both ports feed the same capture counter.
    ExpectCleanCapture(second, SimPattern::Mixed, 2, 2, 12);
    for (const auto& d : second)
        EXPECT_EQ(d.port, source);
}

TEST(SimCapture, GeometriesCarryTheirBytes) {
    struct Case {
        // Base-2 logarithms of the bytes per sample and of the samples: 1 and 4 mean 16 samples of
        // 2 bytes, 32 bytes in all.
        int b6, b7;
        const char* pattern;
        SimPattern expected;
    } cases[] = {
        {2, 8, "walking", SimPattern::Walking},  // exactly one payload
        {0, 10, "serial", SimPattern::Serial},   // 8-bit samples
        {1, 4, "sine", SimPattern::Sine},        // smaller than a payload: one padded datagram
        {3, 12, "mixed", SimPattern::Mixed},     // 64-bit samples, 32 datagrams
        {2, 16, "counter", SimPattern::Counter}, // 256 datagrams
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "b6=" << c.b6 << " b7=" << c.b7);
        SimOptions o = Quiet();
        o.b6 = c.b6;
        o.b7 = c.b7;
        o.pattern = c.pattern;
        // A fresh simulator for each case, so the capture number expected below is 1 every time.
        auto sim = StartSim(o);
        RawClient host;
        ASSERT_TRUE(host.Send(kSim, sim->CommandPort(), kTriggerNow));
        ExpectCleanCapture(host.ReceiveUntilQuiet(3000, 300), c.expected, 1, c.b6, c.b7);
    }
}

TEST(SimCapture, StartRejectsBadOptions) {
    // Each case spoils options that are otherwise accepted. The two size limits are tried apart:
    // b6 5 with b7 24 makes 512 MiB, while b6 2 with b7 25 makes only 128 MiB but 131072 chunks.
    struct Case {
        const char* what;
        void (*change)(SimOptions&);
    } cases[] = {
        {"b6 6", [](SimOptions& o) { o.b6 = 6; }},
        {"b7 -1", [](SimOptions& o) { o.b7 = -1; }},
        {"over 256 MiB", [](SimOptions& o) { o.b6 = 5, o.b7 = 24; }},
        {"over 65536 chunks", [](SimOptions& o) { o.b6 = 2, o.b7 = 25; }},
        {"free run rate 1e-12", [](SimOptions& o) { o.freeRunRate = 1e-12; }},
        {"free run rate 1e9", [](SimOptions& o) { o.freeRunRate = 1e9; }},
        {"free run rate NaN", [](SimOptions& o) { o.freeRunRate = std::nan(""); }},
        {"free run 1e10 s", [](SimOptions& o) { o.freeRunRate = 10, o.freeRunSeconds = 1e10; }},
        {"free run -1 s", [](SimOptions& o) { o.freeRunRate = 10, o.freeRunSeconds = -1; }},
        {"pattern", [](SimOptions& o) { o.pattern = "ramp"; }},
        {"loss 1.5", [](SimOptions& o) { o.loss = 1.5; }},
        {"reorder -0.1", [](SimOptions& o) { o.reorder = -0.1; }},
        {"bind text", [](SimOptions& o) { o.bindAddress = "localhost"; }},
        {"bind foreign", [](SimOptions& o) { o.bindAddress = "192.0.2.1"; }},
        {"free run target", [](SimOptions& o) { o.freeRunRate = 10, o.freeRunTarget = "x"; }},
        {"free run port 0",
         [](SimOptions& o) { o.freeRunRate = 10, o.freeRunTarget = "127.0.0.1:0"; }},
        {"second sender off loopback",
         [](SimOptions& o) { o.bindAddress = "0.0.0.0", o.secondSender = 0.5; }},
    };
    for (const Case& c : cases) {
        SimOptions o = Quiet();
        c.change(o);
        // The constructor takes any options; it is Start that must refuse them and say why.
        SimAnalyzer sim(o);
        std::string error;
        EXPECT_FALSE(sim.Start(&error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

TEST(SimCapture, TheLargestCaptureAndTheExtremeTimingsAreAccepted) {
    SimOptions o = Quiet();
    o.b6 = 2;
    // 2^24 samples of 4 bytes are 64 MiB, or 65536 payloads of 1024 bytes. Only the check runs
    // here, so no such capture is sent.
    o.b7 = 24; // 65536 chunks, the most a receiver indexes
    o.freeRunRate = kSimMinFreeRunRate;
    o.freeRunSeconds = kSimMaxFreeRunSeconds;
    std::string error;
    EXPECT_TRUE(CheckSimOptions(o, &error)) << error;
    // The duration stays at its maximum, so the highest rate is tried together with the longest
    // run.
    o.freeRunRate = kSimMaxFreeRunRate;
    EXPECT_TRUE(CheckSimOptions(o, &error)) << error;
}
