// SPDX-License-Identifier: GPL-3.0-or-later
// When the console front end speaks of a quiet analyzer, and what it says it heard.
#include "cli/CliWatch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Clock = CCaptureWatch::Clock;
using Verdict = CCaptureWatch::Verdict;

// Drives the capture watch with invented times, so no test waits on a real clock. At turns seconds
// into time points, and Verdicts replays captures and polls through one watch started at 0. The
// last test instead feeds made-up discovery results and counters to DescribeHeard and looks for
// phrases in its text.
Clock::time_point At(double seconds) {
    return Clock::time_point{} +
           std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

// A run of the watch: a capture at each time in `captures`, a poll at each time in `polls`,
// in the order of time; returns the verdict of every poll.
std::vector<Verdict> Verdicts(double timeout, std::vector<double> captures,
                              std::vector<double> polls) {
    CCaptureWatch watch(timeout, At(0), LinkCounters{});
    std::vector<Verdict> verdicts;
    size_t c = 0;
    for (double t : polls) {
        // c carries on from poll to poll, so each capture is fed at most once. A capture at the
        // very time of a poll goes in first. Both lists must ascend.
        for (; c < captures.size() && captures[c] <= t; ++c)
            watch.OnCapture(At(captures[c]), LinkCounters{});
        verdicts.push_back(watch.Poll(At(t)));
    }
    return verdicts;
}

TEST(CaptureWatch, TimesOutOnlyAfterTheTimeOutWithoutCapture) {
    // The limit itself counts as timed out: 2.0 already does with a time-out of 2, and later polls
    // repeat the verdict.
    EXPECT_EQ(Verdicts(2, {}, {1.9, 2.0, 9.0}),
              (std::vector{Verdict::Waiting, Verdict::TimedOut, Verdict::TimedOut}));
    // Counted from the last capture, not from the start.
    EXPECT_EQ(Verdicts(2, {1.5}, {3.0, 3.5}), (std::vector{Verdict::Waiting, Verdict::TimedOut}));
}

TEST(CaptureWatch, WithoutTimeOutSaysOncePerQuietSpell) {
    const double q = CCaptureWatch::kQuietSeconds;
    // The poll at q speaks and q + 1 stays silent. The capture at q + 2 starts a new spell, so 2q
    // + 1.9 is just too early, 2q + 2 speaks, and 9q is silent again.
    EXPECT_EQ(Verdicts(0, {q + 2}, {q - 0.1, q, q + 1, q + 2, 2 * q + 1.9, 2 * q + 2, 9 * q}),
              (std::vector{Verdict::Waiting, Verdict::GoneQuiet, Verdict::Waiting, Verdict::Waiting,
                           Verdict::Waiting, Verdict::GoneQuiet, Verdict::Waiting}));
}

TEST(CaptureWatch, SaysWhatWasAndWasNotHeard) {
    DiscoveryOutcome none;
    none.kind = DiscoveryOutcome::Kind::NoneAnswered;
    DiscoveryOutcome chosen;
    chosen.kind = DiscoveryOutcome::Kind::Chosen;
    chosen.answered = 2;
    chosen.analyzer = "127.0.0.1:4627";
    // The kind stays at its default, which the text reports as an address that was given.
    DiscoveryOutcome given;
    given.analyzer = "10.0.0.7:5000";
    LinkCounters damaged;
    damaged.damaged = 3;
    LinkCounters partial;
    // Taken and dropped datagrams add up to those heard: 5 + 1 = 6.
    partial.datagrams = 5;
    partial.tooLarge = 1;

    const struct {
        DiscoveryOutcome discovery;
        LinkCounters heard;
        // Counts completed captures, not datagrams; at 0 the text says that none completed.
        uint64_t taken;
        std::vector<std::string> phrases;
    } cases[] = {
        {none,
         {},
         0,
         {"no analyzer answered", "no capture datagram heard", "no capture completed"}},
        {chosen,
         damaged,
         0,
         {"2 analyzers answered, 127.0.0.1:4627 chosen",
          "3 capture datagrams heard (0 taken into a capture, 3 dropped)"}},
        {given,
         partial,
         4,
         {"10.0.0.7:5000 given", "since the last of 4 captures",
          "6 capture datagrams heard (5 taken into a capture, 1 dropped)", "1 capture too large"}},
    };
    for (const auto& c : cases) {
        const std::string text = DescribeHeard(c.discovery, c.heard, c.taken);
        for (const std::string& phrase : c.phrases)
            EXPECT_NE(text.find(phrase), std::string::npos) << phrase << "\n in: " << text;
    }
}

} // namespace
