// SPDX-License-Identifier: GPL-3.0-or-later
// Looking back through the capture history. Stepping to an older capture of 2^20 samples in a
// document of 32 signals, against taking a new capture of the same size into it (goal: no
// slower); and the differences of two captures' values for one signal at 2^24 samples, against
// memcpy of those values (goal: at least half its speed). The differences are measured where
// they cost most, values changing every few samples, and where the summaries answer, changes
// a few thousand samples apart. And adding a published capture to the history at 2^20 and 2^24
// samples, against memcpy of its words (goal: at most 0.01 of its time: it copies nothing).

#include "model/CaptureDiff.h"
#include "model/CaptureHistory.h"
#include "model/KorvaneDoc.h"
#include "model/Signal.h"

#include "bench/RatioReporter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int32_t kStepSamples = int32_t{1} << 20;
constexpr int32_t kDiffSamples = int32_t{1} << 24;
constexpr int32_t kAddSmall = int32_t{1} << 20;

std::vector<uint32_t> RandomWords(size_t n, uint32_t seed) {
    std::vector<uint32_t> w(n);
    std::mt19937 rng(seed);
    for (auto& x : w) {
        x = static_cast<uint32_t>(rng());
    }
    return w;
}

CaptureView ViewOf(const std::vector<uint32_t>& words, int32_t number) {
    CaptureView v;
    v.data = reinterpret_cast<const uint8_t*>(words.data());
    v.bytes = 4 * words.size();
    v.samples = static_cast<int32_t>(words.size());
    v.bitsPerSample = 32;
    v.number = number;
    return v;
}

// 8 buses of 8 bits and 24 lanes.
void AddRows(CKorvaneDoc& doc) {
    doc.RemoveAllSignals();
    for (int32_t k = 0; k < 32; ++k) {
        CSignal* s = &doc.AppendSignal();
        s->SetField(k < 8 ? 3 * k : k - 8, k < 8 ? 8 : 1);
    }
}

void BM_TakeNew(benchmark::State& state) {
    const std::vector<uint32_t> words = RandomWords(kStepSamples, 1);
    CKorvaneDoc doc;
    AddRows(doc);
    doc.TakeCapture(ViewOf(words, 1));
    for (auto _ : state) {
        doc.TakeCapture(ViewOf(words, 2));
        benchmark::ClobberMemory();
    }
}

void BM_StepBack(benchmark::State& state) {
    CCaptureHistory history;
    for (uint32_t k = 0; k < 4; ++k) {
        history.Add(ViewOf(RandomWords(kStepSamples, k + 1), static_cast<int32_t>(k)));
    }
    const uint64_t older = history.Entries().front().id;
    CKorvaneDoc doc;
    AddRows(doc);
    doc.TakeCapture(history.Find(history.NewestId())->View());
    for (auto _ : state) {
        const std::optional<HistoryEntry> entry = history.Find(older);
        doc.TakeCapture(entry->View());
        benchmark::ClobberMemory();
    }
}

// Two captures of one 8-bit field whose values hold for runs of about meanRun samples, and
// differ from each other in every few runs.
struct DiffPair {
    explicit DiffPair(uint32_t meanRun) {
        std::vector<uint32_t> va(kDiffSamples);
        std::vector<uint32_t> vb(kDiffSamples);
        std::mt19937 rng(meanRun);
        uint32_t x = 0;
        for (size_t i = 0; i < va.size(); ++i) {
            if (rng() % meanRun == 0) {
                x = rng() & 0xFF;
            }
            va[i] = x;
            vb[i] = rng() % (64 * meanRun) == 0 ? x ^ 1 : x;
        }
        a.SetValues(va.data(), kDiffSamples);
        b.SetValues(vb.data(), kDiffSamples);
    }
    CSignal a{nullptr};
    CSignal b{nullptr};
};

void BM_Differences(benchmark::State& state) {
    const DiffPair pair(static_cast<uint32_t>(state.range(0)));
    for (auto _ : state) {
        auto runs = DifferingRuns({pair.a.Values(), &pair.a.Changes()},
                                  {pair.b.Values(), &pair.b.Changes()});
        benchmark::DoNotOptimize(runs.data());
    }
}

void BM_MemcpyValues(benchmark::State& state) {
    const std::vector<uint32_t> words = RandomWords(size_t(state.range(0)), 5);
    CopyWords(state, words.data());
}

// As the window's history takes each capture the engine publishes: a reference, taken while
// the engine still publishes the capture, which it lets go of at the next one. The captures
// are distinct objects over three buffers handed round, as the engine's pool hands them;
// making one is the engine's work and is not timed; only the call to Add is. The budget holds
// one capture, so every add also drops the one before, as a full history does.
void BM_HistoryAdd(benchmark::State& state) {
    const std::vector<uint32_t> words = RandomWords(size_t(state.range(0)), 6);
    const size_t bytes = words.size() * sizeof(uint32_t);
    std::vector<std::unique_ptr<uint8_t[]>> pool;
    for (int k = 0; k < 3; ++k) { // two held by the history, one being filled
        pool.push_back(std::make_unique<uint8_t[]>(bytes));
        std::memcpy(pool.back().get(), words.data(), bytes);
    }
    CCaptureHistory history(bytes);
    uint64_t serial = 0;
    for (auto _ : state) {
        CCapture::Header header;
        header.serial = ++serial;
        header.samples = static_cast<int32_t>(words.size());
        header.bitsPerSample = 32;
        std::unique_ptr<uint8_t[]> data = std::move(pool.back());
        pool.pop_back();
        CapturePtr published = std::make_shared<const CCapture>(
            header, std::move(data), bytes,
            [&pool](std::unique_ptr<uint8_t[]> back, size_t) { pool.push_back(std::move(back)); });
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(history.Add(published));
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        published.reset(); // the engine's next publication
    }
}

BENCHMARK(BM_TakeNew)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StepBack)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Differences)->Arg(4)->Arg(4096)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyValues)->Arg(kAddSmall)->Arg(kDiffSamples)->Unit(benchmark::kMillisecond);
// In the unit of the reference: the ratio compares the two figures as reported.
BENCHMARK(BM_HistoryAdd)
    ->Arg(kAddSmall)
    ->Arg(kDiffSamples)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void PrintRatios(const RatioReporter& reporter) {
    const double step = reporter.ThroughputRatio("BM_StepBack", "BM_TakeNew");
    if (step >= 0) {
        std::printf("stepping back to a capture of 2^20 samples, 32 signals: %.2f of the speed "
                    "of taking a new one (goal: at least 1, within noise)\n",
                    step);
    }
    for (int32_t samples : {kAddSmall, kDiffSamples}) {
        const std::string n = std::to_string(samples);
        const double r =
            reporter.ThroughputRatio("BM_MemcpyValues/" + n, "BM_HistoryAdd/" + n + "/manual_time");
        if (r >= 0) {
            std::printf("adding a capture of 2^%d samples to the history: %.1e of the time of "
                        "memcpy of its words (goal: at most 0.01)\n",
                        samples == kAddSmall ? 20 : 24, r);
        }
    }
    const std::string copy = "BM_MemcpyValues/" + std::to_string(kDiffSamples);
    for (const char* run : {"4", "4096"}) {
        const double r = reporter.ThroughputRatio(std::string("BM_Differences/") + run, copy);
        if (r >= 0) {
            std::printf("differences at 2^24 samples, runs of about %s samples: %.2f of memcpy "
                        "(goal: at least 0.5)\n",
                        run, r);
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    return RunAndReport(argc, argv, PrintRatios);
}
