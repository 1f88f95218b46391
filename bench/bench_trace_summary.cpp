// SPDX-License-Identifier: GPL-3.0-or-later
// Drawing zoomed out over big captures. Building a signal's change summary against memcpy of
// its values, at 2^12, 2^20 and 2^24 samples. Absolute times on shared machines are noise; the
// figures that count are the ratios printed at the end.

#include "model/ChangeIndex.h"

#include "bench/CounterWords.h"
#include "bench/RatioReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int64_t kSizes[] = {int64_t{1} << 12, int64_t{1} << 20, int64_t{1} << 24};

const std::vector<uint32_t>& Words() {
    static const std::vector<uint32_t> words = CounterWords(kSizes[2]);
    return words;
}

void BM_BuildSummary(benchmark::State& state) {
    const auto n = static_cast<int32_t>(state.range(0));
    const SignalValues values(Words().data(), n);
    CChangeIndex index;
    index.Build(values); // storage grows once, then is reused as between captures
    for (auto _ : state) {
        index.Build(values);
        benchmark::DoNotOptimize(&index);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * 4 * int64_t{n});
}

void BM_MemcpyValues(benchmark::State& state) {
    CopyWords(state, Words().data());
}

void Sizes(benchmark::internal::Benchmark* b) {
    for (int64_t n : kSizes) {
        b->Arg(n);
    }
}
BENCHMARK(BM_BuildSummary)->Apply(Sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcpyValues)->Apply(Sizes)->Unit(benchmark::kMicrosecond);

void PrintRatios(const RatioReporter& reporter) {
    std::printf("\nsummary build speed / memcpy of the values (goal: at least 0.5):\n");
    for (int64_t n : kSizes) {
        const double ratio = reporter.ThroughputRatio("BM_BuildSummary/" + std::to_string(n),
                                                      "BM_MemcpyValues/" + std::to_string(n));
        if (ratio >= 0) {
            std::printf("%10lld samples: %.2f\n", static_cast<long long>(n), ratio);
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    return RunAndReport(argc, argv, PrintRatios);
}
