// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CliMeasure.h"

#include "model/KorvaneDoc.h"
#include "model/SampleTime.h"
#include "model/SignalSearch.h"
#include "model/SignalStats.h"
#include "platform/CodePage.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace {

// A number as a script reads it back: whole numbers without a point, others to ten digits.
std::string Number(double x) {
    // Ten significant digits also bound long whole numbers: 5 prints as 5, 0.00000001 as 1e-08 and
    // 12345678901 as 1.23456789e+10. The longest result fits well inside the buffer.
    char text[40];
    std::snprintf(text, sizeof text, "%.10g", x);
    return text;
}

// A quantity counted in samples is written in seconds once the period is known.
void PrintLine(const std::string& name, const char* quantity, const RunStats& s, double scale) {
    // The count is never scaled, only the four figures after it are. Their order is the one the
    // help text of --measure promises, so scripts depend on it.
    std::printf("%s %s %lld %s %s %s %s\n", name.c_str(), quantity, static_cast<long long>(s.count),
                Number(s.min * scale).c_str(), Number(s.mean * scale).c_str(),
                Number(s.max * scale).c_str(), Number(s.stddev * scale).c_str());
}

// The period goes on to ParseGoTo for both ends. On failure first and last may already hold new
// values, so the caller must drop them.
bool ParseRange(const std::string& text, std::optional<double> period, int64_t& first,
                int64_t& last, std::string& error) {
    const size_t colon = text.find(':');
    if (colon == std::string::npos) {
        error = "--range " + text + ": write it as A:B";
        return false;
    }
    if (!ParseGoTo(std::string_view(text).substr(0, colon), period, first, error) ||
        !ParseGoTo(std::string_view(text).substr(colon + 1), period, last, error)) {
        // ParseGoTo's own reason is still in error here and is read before the assignment replaces
        // it.
        error = "--range " + text + ": " + error;
        return false;
    }
    // Equal ends pass, which makes a range of one sample.
    if (first > last) {
        error = "--range " + text + ": its start lies after its end";
        return false;
    }
    return true;
}

} // namespace

// The range is resolved once, before the loop, since it is the same for each name. Signals are
// printed as they are reached, so an unknown name ends the run after the lines of the names before
// it.
int RunMeasure(const CliOptions& o, const CKorvaneDoc& doc) {
    int64_t first = 0;
    int64_t last = INT32_MAX;
    std::string error;
    if (!o.measureRange.empty() &&
        !ParseRange(o.measureRange, doc.SamplePeriod(), first, last, error)) {
        std::fprintf(stderr, "korvane-cli: %s\n", error.c_str());
        return kExitUsage;
    }
    // Without a period the scale of 1 leaves the figures in samples. With 10 ns, a run of 5
    // samples is printed as 5e-08.
    const double scale = doc.SamplePeriod().value_or(1.0);
    for (const std::string& name : o.measures) {
        const CSignal* signal = nullptr;
        // Names are compared as UTF-8, the form the command line gives. When two signals share a
        // name, the first in the document is measured.
        for (const auto& s : doc.Signals())
            if (CodePage::FromUtf16(s->m_name) == name) {
                signal = s.get();
                break;
            }
        if (signal == nullptr) {
            std::fprintf(stderr,
                         "korvane-cli: --measure %s: the document has no signal of "
                         "that name\n",
                         name.c_str());
            return kExitUsage;
        }
        const auto a = static_cast<int32_t>(first);
        // The end is cut to 32 bits before the cast, so 3000000000 becomes 2147483647 instead of
        // wrapping to a negative sample.
        const auto b = static_cast<int32_t>(std::min<int64_t>(last, INT32_MAX));
        if (MeasuredAsBit(*signal, kWholeValue)) {
            const BitStats s = MeasureBits(*signal, kWholeValue, a, b);
            PrintLine(name, "high", s.high, scale);
            PrintLine(name, "low", s.low, scale);
            PrintLine(name, "period", s.period, scale);
            // Duty is a ratio and not a time, so the sample period must not scale it.
            PrintLine(name, "duty", s.duty, 1);
            continue;
        }
        const BusStats s = MeasureBus(*signal, kWholeValue, a, b);
        std::printf("%s changes %lld\n", name.c_str(), static_cast<long long>(s.changes));
        PrintLine(name, "run", s.runs, scale);
        for (const auto& [value, count] : s.values) {
            std::u16string text;
            signal->FormatValue(text, value);
            std::printf("%s value %s %lld\n", name.c_str(), CodePage::FromUtf16(text).c_str(),
                        static_cast<long long>(count));
        }
        if (s.moreValues > 0)
            std::printf("%s value and %lld more\n", name.c_str(),
                        static_cast<long long>(s.moreValues));
    }
    std::fflush(stdout);
    return kExitOk;
}
