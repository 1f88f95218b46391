// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the console front end has heard from the analyzer, and when to speak of it: a
// snapshot of the engine's counters, how the analyzer was found, the watch that notices a
// quiet analyzer or a passed --timeout, and the words for each. User-interface thread; the
// counters are atomics the worker writes.

#include "link/LinkCounters.h"

#include <chrono>
#include <cstdint>
#include <string>

// How the analyzer in use was found.
struct DiscoveryOutcome {
    enum class Kind { Given, Chosen, NoneAnswered };
    Kind kind = Kind::Given;
    int answered = 0;     // logic analyzers that answered discovery
    std::string analyzer; // "a.b.c.d:port" given or chosen
};

std::string DescribeDiscovery(const DiscoveryOutcome& discovery);

// "discovery ...; no capture datagram heard; no capture completed": what was and was not
// heard since the start (capturesTaken 0) or since the last capture.
std::string DescribeHeard(const DiscoveryOutcome& discovery, const LinkCounters& sinceLast,
                          uint64_t capturesTaken);

// The line for captures dropped as larger than this receiver takes.
std::string DescribeTooLarge(uint64_t captures);

// Watches the time since the analyzer was chosen or since the last capture. Times are given
// by the caller, so the watch itself never reads a clock.
class CCaptureWatch {
public:
    using Clock = std::chrono::steady_clock;
    // Quiet this long and the run says so, once per quiet spell.
    static constexpr double kQuietSeconds = 5;

    enum class Verdict { Waiting, GoneQuiet, TimedOut };

    // timeoutSeconds 0: never time out, report a quiet spell instead.
    CCaptureWatch(double timeoutSeconds, Clock::time_point start, const LinkCounters& counts);

    void OnCapture(Clock::time_point now, const LinkCounters& counts);
    // GoneQuiet is returned once per quiet spell; TimedOut every time once it has passed.
    Verdict Poll(Clock::time_point now);

    double QuietSeconds(Clock::time_point now) const;
    const LinkCounters& AtLastCapture() const { return m_atLast; }

private:
    double m_timeout;
    Clock::time_point m_last;
    LinkCounters m_atLast;
    bool m_reported = false;
};
