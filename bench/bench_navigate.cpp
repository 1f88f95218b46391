// SPDX-License-Identifier: GPL-3.0-or-later
// Navigating a 2^24-sample capture: the next edge, the edges between two samples and the next
// run of a value, answered from the signal's change summary, against a scan of the same values
// in the same run (vectorised as memchr is, and built as the search is, at -O3 with an AVX2
// clone). Absolute times on shared machines are noise; the figures that count are the ratios
// printed at the end.

#include "model/Signal.h"
#include "model/SignalSearch.h"
#include "platform/HotLoop.h"

#include "bench/RatioReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int32_t kSamples = int32_t{1} << 24;
constexpr int32_t kBlock = 64;

// The values of the capture held, as plain 32-bit words: what the reference scans read.
std::vector<uint32_t>& HeldPlain() {
    static std::vector<uint32_t> plain;
    return plain;
}

// One capture at a time in memory: the benchmarks of each run one after another.
const CSignal& Capture(const std::string& name, int32_t numBits,
                       const std::function<void(std::vector<uint32_t>&)>& fill) {
    static std::string held;
    static std::unique_ptr<CSignal> signal;
    if (held != name) {
        signal.reset();
        std::vector<uint32_t>& values = HeldPlain();
        values.assign(static_cast<size_t>(kSamples), 0);
        fill(values);
        signal = std::make_unique<CSignal>(nullptr);
        signal->SetField(0, numBits);
        signal->m_radix = RadixBinary;
        signal->SetValues(values.data(), kSamples);
        held = name;
    }
    return *signal;
}

// All low, high at the last sample.
const CSignal& OneChangeAtTheEnd() {
    return Capture("one change", 1, [](std::vector<uint32_t>& v) { v.back() = 1; });
}

// A 24-bit counter: every sample an edge, every value once.
const CSignal& Counter() {
    return Capture("counter", 24, [](std::vector<uint32_t>& v) {
        for (size_t i = 0; i < v.size(); ++i) {
            v[i] = static_cast<uint32_t>(i);
        }
    });
}

// An 8-bit bus that holds each of a few values for a few hundred samples, as buses do.
const CSignal& Runs() {
    return Capture("runs", 8, [](std::vector<uint32_t>& v) {
        std::mt19937 rng(1);
        const uint32_t few[] = {0x00, 0x01, 0x3C, 0x7F, 0x80, 0xFD};
        for (size_t i = 0; i < v.size();) {
            const size_t end = std::min(v.size(), i + 1 + rng() % 600);
            const uint32_t value = few[rng() % 6];
            for (; i < end; ++i) {
                v[i] = value;
            }
        }
    });
}

// 8-bit noise with bit 0 always clear: no node can be ruled out by its range for a pattern
// that wants bit 0 set, so every block is scanned. The search's worst case.
const CSignal& EvenNoise() {
    return Capture("even noise", 8, [](std::vector<uint32_t>& v) {
        std::mt19937 rng(2);
        for (auto& x : v) {
            x = rng() & 0xFE;
        }
    });
}

// The references: the first sample from `from` on whose value is another than the one before
// it, or matches; memchr's way, a whole block compared at once before the sample is looked for.
KORVANE_AVX2_CLONE bool BlockHasEdge(const uint32_t* __restrict p) {
    uint32_t any = 0;
    for (int32_t k = 0; k < kBlock; ++k) {
        any |= p[k] != p[k - 1] ? 1u : 0u;
    }
    return any != 0;
}

KORVANE_AVX2_CLONE bool BlockHasValue(const uint32_t* __restrict p, uint32_t care, uint32_t want) {
    uint32_t any = 0;
    for (int32_t k = 0; k < kBlock; ++k) {
        any |= (p[k] & care) == want ? 1u : 0u;
    }
    return any != 0;
}

int32_t Scan(const CSignal& s, int32_t from, uint32_t care, uint32_t want, bool edge) {
    const uint32_t* v = HeldPlain().data();
    const int32_t n = s.Count();
    auto hit = [&](int32_t j) { return edge ? j > 0 && v[j] != v[j - 1] : (v[j] & care) == want; };
    int32_t j = from;
    for (; j < n && (j % kBlock != 0 || j == 0); ++j) {
        if (hit(j)) {
            return j;
        }
    }
    for (; j + kBlock <= n; j += kBlock) {
        if (edge ? BlockHasEdge(v + j) : BlockHasValue(v + j, care, want)) {
            for (int32_t k = j;; ++k) {
                if (hit(k)) {
                    return k;
                }
            }
        }
    }
    for (; j < n; ++j) {
        if (hit(j)) {
            return j;
        }
    }
    return -1;
}

KORVANE_AVX2_CLONE int64_t ScanCount(const uint32_t* __restrict v, int32_t n) {
    int64_t count = 0;
    for (int32_t j = 1; j < n; ++j) {
        count += v[j] != v[j - 1] ? 1 : 0;
    }
    return count;
}

ValuePattern Pattern(const CSignal& s, const char* text) {
    ValuePattern p;
    std::string error;
    if (!ParseSearchPattern(s, kWholeValue, text, p, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::abort();
    }
    return p;
}

void BM_NextEdge(benchmark::State& state) {
    const CSignal& s = OneChangeAtTheEnd();
    for (auto _ : state) {
        benchmark::DoNotOptimize(NextEdge(s, kWholeValue, 0));
    }
}

void BM_ScanNextEdge(benchmark::State& state) {
    const CSignal& s = OneChangeAtTheEnd();
    for (auto _ : state) {
        benchmark::DoNotOptimize(Scan(s, 1, 0, 0, true));
    }
}

void BM_PreviousEdge(benchmark::State& state) {
    const CSignal& s = OneChangeAtTheEnd();
    for (auto _ : state) {
        benchmark::DoNotOptimize(PreviousEdge(s, kWholeValue, kSamples - 1));
    }
}

// Value searches from the start for a value that is not there or only at the very end: both
// ways go through the whole capture.
void Search(benchmark::State& state, const CSignal& s, const char* text) {
    const ValuePattern p = Pattern(s, text);
    for (auto _ : state) {
        benchmark::DoNotOptimize(NextMatch(s, kWholeValue, p, -1));
    }
}

void ScanFor(benchmark::State& state, const CSignal& s, const char* text) {
    const ValuePattern p = Pattern(s, text);
    for (auto _ : state) {
        benchmark::DoNotOptimize(Scan(s, 0, p.care, p.want, false));
    }
}

void BM_SearchCounter(benchmark::State& state) {
    Search(state, Counter(), "1111_1111_1111_1111_1111_0000");
}
void BM_ScanCounter(benchmark::State& state) {
    ScanFor(state, Counter(), "1111_1111_1111_1111_1111_0000");
}
void BM_SearchRuns(benchmark::State& state) {
    Search(state, Runs(), "0101_xxxx");
}
void BM_ScanRuns(benchmark::State& state) {
    ScanFor(state, Runs(), "0101_xxxx");
}
void BM_SearchNoise(benchmark::State& state) {
    Search(state, EvenNoise(), "xxxx_xxx1");
}
void BM_ScanNoise(benchmark::State& state) {
    ScanFor(state, EvenNoise(), "xxxx_xxx1");
}

// Edges between two samples far apart: the first count after a capture tallies the summary's
// blocks; the counts after it take constant time.
void BM_CountEdgesFirst(benchmark::State& state) {
    Runs();
    const std::vector<uint32_t> values = HeldPlain();
    CSignal s(nullptr);
    s.SetField(0, 8);
    for (auto _ : state) {
        state.PauseTiming();
        s.SetValues(values.data(), kSamples); // a new capture: the tallies go
        state.ResumeTiming();
        benchmark::DoNotOptimize(CountEdges(s, kWholeValue, 0, kSamples - 1));
    }
}

void BM_CountEdges(benchmark::State& state) {
    const CSignal& s = Runs();
    CountEdges(s, kWholeValue, 0, 1000);
    int32_t a = 17;
    for (auto _ : state) {
        benchmark::DoNotOptimize(CountEdges(s, kWholeValue, a, kSamples - 1 - a));
        a = (a + 977) % 4096;
    }
}

void BM_ScanCountEdges(benchmark::State& state) {
    Runs();
    for (auto _ : state) {
        benchmark::DoNotOptimize(ScanCount(HeldPlain().data(), kSamples));
    }
}

BENCHMARK(BM_NextEdge)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PreviousEdge)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScanNextEdge)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SearchCounter)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScanCounter)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SearchRuns)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScanRuns)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CountEdges)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CountEdgesFirst)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScanCountEdges)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SearchNoise)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScanNoise)->Unit(benchmark::kMicrosecond);

void PrintRatios(const RatioReporter& r) {
    auto line = [&](const char* what, const char* subject, const char* reference,
                    const char* goal) {
        const double ratio = r.ThroughputRatio(subject, reference);
        if (ratio >= 0) {
            std::printf("  %-46s %12.1f   %s\n", what, ratio, goal);
        }
    };
    std::printf("\n2^24 samples, speed as a ratio of a scan of the same values:\n");
    line("next edge, one change at the end", "BM_NextEdge", "BM_ScanNextEdge",
         "(goal: at least 1000)");
    line("previous edge from the end, the same", "BM_PreviousEdge", "BM_ScanNextEdge", "");
    line("value search, 24-bit counter, found at the end", "BM_SearchCounter", "BM_ScanCounter",
         "(goal: at least 1)");
    line("value search, bus of runs, not there", "BM_SearchRuns", "BM_ScanRuns",
         "(goal: at least 1)");
    line("value search, noise, every block scanned", "BM_SearchNoise", "BM_ScanNoise",
         "(goal: at least 1)");
    line("edges between two samples", "BM_CountEdges", "BM_ScanCountEdges", "");
    line("... the first count after a capture", "BM_CountEdgesFirst", "BM_ScanCountEdges", "");
}

} // namespace

int main(int argc, char** argv) {
    return RunAndReport(argc, argv, PrintRatios);
}
