// SPDX-License-Identifier: GPL-3.0-or-later
// Statistics of a one-bit signal of 2^24 samples (high, low, period and duty cycle, each with
// count, minimum, mean, maximum and deviation), walked along the edges its change summary
// finds, against a plain scan of its values computing the same numbers, in the same run: with
// about 2^16 pulses (long runs the summary steps over) and with a pulse every few samples (no
// run to skip). Absolute times on shared machines are noise; the figures that count are the
// ratios printed at the end (scan time over walk time; the goals are 20 and 1).

#include "model/Signal.h"
#include "model/SignalStats.h"

#include "bench/RatioReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int32_t kSamples = int32_t{1} << 24;

struct Held {
    std::vector<uint32_t> plain;
    std::unique_ptr<CSignal> signal;
};

// Pulses whose period and high time wander around `period` samples.
const Held& Pulses(int32_t period) {
    static std::map<int32_t, Held> held;
    Held& h = held[period];
    if (h.signal == nullptr) {
        std::mt19937 rng(7);
        h.plain.assign(size_t(kSamples), 0);
        for (int64_t i = 0; i < kSamples;) {
            const int64_t p = period / 2 + int64_t(rng() % uint32_t(period));
            const int64_t high = 1 + int64_t(rng() % uint32_t(std::max<int64_t>(p - 1, 1)));
            for (int64_t k = 0; k < p && i + k < kSamples; ++k)
                h.plain[size_t(i + k)] = k < high ? 1 : 0;
            i += std::max<int64_t>(p, 2);
        }
        h.signal = std::make_unique<CSignal>(nullptr);
        h.signal->SetField(0, 1);
        h.signal->SetValues(h.plain.data(), kSamples);
    }
    return h;
}

// The same numbers from every sample: the edges found by comparing neighbours, and the runs
// between them accumulated as the walk does.
BitStats Scan(const std::vector<uint32_t>& v) {
    BitStats s;
    int32_t lastEdge = -1, lastRise = -1;
    int64_t riseHigh = -1;
    const auto n = int32_t(v.size());
    for (int32_t j = 1; j < n; ++j) {
        if (v[size_t(j)] == v[size_t(j) - 1])
            continue;
        ++s.edges;
        const bool rising = v[size_t(j)] != 0;
        if (lastEdge >= 0) {
            (rising ? s.low : s.high).Add(j - lastEdge, lastEdge);
            if (!rising && lastEdge == lastRise)
                riseHigh = j - lastEdge;
        }
        if (rising) {
            if (lastRise >= 0) {
                s.period.Add(j - lastRise, lastRise);
                if (riseHigh >= 0)
                    s.duty.Add(100.0 * double(riseHigh) / (j - lastRise), lastRise);
            }
            lastRise = j;
            riseHigh = -1;
        }
        lastEdge = j;
    }
    s.high.Finish();
    s.low.Finish();
    s.period.Finish();
    s.duty.Finish();
    return s;
}

void Check(benchmark::State& state, const BitStats& a, const BitStats& b) {
    if (a.period.count != b.period.count || a.duty.count != b.duty.count ||
        a.high.max != b.high.max) {
        state.SkipWithError("the walk and the scan disagree");
    }
}

void BM_Walk(benchmark::State& state) {
    const Held& h = Pulses(int32_t(state.range(0)));
    BitStats s;
    for (auto _ : state) {
        s = MeasureBits(*h.signal, -1, 0, kSamples - 1);
        benchmark::DoNotOptimize(s);
    }
    Check(state, s, Scan(h.plain));
    state.counters["pulses"] = double(s.period.count);
}

void BM_Scan(benchmark::State& state) {
    const Held& h = Pulses(int32_t(state.range(0)));
    for (auto _ : state) {
        BitStats s = Scan(h.plain);
        benchmark::DoNotOptimize(s);
    }
}

// 2^24 / 256: about 2^16 pulses. 6: a pulse every few samples.
BENCHMARK(BM_Walk)->Arg(256)->Arg(6)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Scan)->Arg(256)->Arg(6)->Unit(benchmark::kMillisecond);

void PrintRatios(const RatioReporter& r) {
    for (const char* arg : {"256", "6"}) {
        const double ratio =
            r.ThroughputRatio(std::string("BM_Walk/") + arg, std::string("BM_Scan/") + arg);
        if (ratio > 0)
            std::printf("statistics of 2^24 samples, a pulse every ~%s: scan/walk time %.2f\n", arg,
                        ratio);
    }
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    return RunAndReport(argc, argv, PrintRatios);
}
