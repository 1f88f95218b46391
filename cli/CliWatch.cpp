// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CliWatch.h"

#include "link/CaptureAssembler.h"

#include <cstdio>

namespace {

// The arguments are always passed as three unsigned long long, so format may hold at most three
// conversions, each %llu. Values without a conversion are ignored, and text past 199 characters is
// cut off.
std::string Format(const char* format, unsigned long long a, unsigned long long b = 0,
                   unsigned long long c = 0) {
    char text[200];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}

const char* Plural(uint64_t n) {
    return n == 1 ? "" : "s";
}

} // namespace

std::string DescribeDiscovery(const DiscoveryOutcome& d) {
    switch (d.kind) {
    case DiscoveryOutcome::Kind::Given:
        return "no discovery (analyzer " + d.analyzer + " given)";
    case DiscoveryOutcome::Kind::Chosen:
        return "discovery: " + std::to_string(d.answered) + " analyzer" + Plural(d.answered) +
               " answered, " + d.analyzer + " chosen";
    // Leaves the switch for the return below it, which also keeps the function returning a string
    // whatever value kind holds.
    case DiscoveryOutcome::Kind::NoneAnswered:
        break;
    }
    return "discovery: no analyzer answered, the search goes on";
}

std::string DescribeHeard(const DiscoveryOutcome& discovery, const LinkCounters& since,
                          uint64_t capturesTaken) {
    std::string text = DescribeDiscovery(discovery) + "; ";
    // With no capture taken yet this phrase is left out, and the counts read as since the start.
    // With 3 taken it reads "since the last of 3 captures: ".
    if (capturesTaken > 0)
        text +=
            Format("since the last of %llu capture", capturesTaken) + Plural(capturesTaken) + ": ";
    const uint64_t heard = since.Heard();
    if (heard == 0)
        text += "no capture datagram heard";
    else
        text += Format("%llu capture datagram", heard) + Plural(heard) +
                Format(" heard (%llu taken into a capture, %llu dropped)", since.datagrams,
                       since.Dropped());
    if (since.otherPort > 0)
        text += "; " + Format("%llu from ", since.otherPort) + since.ignoredSender.Text() +
                " and other ports of the analyzer's address, not its own";
    if (since.tooLarge > 0)
        text += "; " + Format("%llu capture", since.tooLarge) + Plural(since.tooLarge) +
                " too large to take";
    // Added in every case, so this text only fits where no capture has completed since the counts
    // in since began.
    text += "; no capture completed";
    return text;
}

std::string DescribeTooLarge(uint64_t captures) {
    // The product is widened to 64 bits before it is multiplied, and the shift by 20 turns bytes
    // into whole MiB, rounded down.
    return Format("%llu capture", captures) + Plural(captures) +
           Format(" dropped: larger than this receiver takes (at most %llu chunks of %llu bytes, "
                  "%llu MiB); set the analyzer to smaller captures",
                  capture::kMaxChunks, capture::kChunkBytes,
                  (uint64_t(capture::kMaxChunks) * capture::kChunkBytes) >> 20);
}

CCaptureWatch::CCaptureWatch(double timeoutSeconds, Clock::time_point start,
                             const LinkCounters& counts)
    : m_timeout(timeoutSeconds), m_last(start), m_atLast(counts) {}

// Clearing m_reported arms the next GoneQuiet: each capture starts a new quiet spell.
void CCaptureWatch::OnCapture(Clock::time_point now, const LinkCounters& counts) {
    m_last = now;
    m_atLast = counts;
    m_reported = false;
}

double CCaptureWatch::QuietSeconds(Clock::time_point now) const {
    return std::chrono::duration<double>(now - m_last).count();
}

// A timeout replaces the quiet report. With a timeout of 10, a poll at 6 s gives Waiting and each
// one from 10 s on TimedOut. With 0, the first poll at or after 5 s gives GoneQuiet and later ones
// Waiting until OnCapture.
CCaptureWatch::Verdict CCaptureWatch::Poll(Clock::time_point now) {
    const double quiet = QuietSeconds(now);
    if (m_timeout > 0)
        return quiet >= m_timeout ? Verdict::TimedOut : Verdict::Waiting;
    if (m_reported || quiet < kQuietSeconds)
        return Verdict::Waiting;
    m_reported = true;
    return Verdict::GoneQuiet;
}
