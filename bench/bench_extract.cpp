// SPDX-License-Identifier: GPL-3.0-or-later
// Extraction of one bit field from a capture against memcpy of the same bytes, at a small, a
// typical and a very large capture. Absolute times on shared machines are noise, so the figure
// that counts is the ratio printed at the end: extraction throughput / memcpy throughput.
// Beside it, a whole document of 32 signals takes the capture, its signals spread over the
// cores: its throughput counts every signal's values, against the same memcpy and against one
// signal extracted alone. And a document of the whole word and its 32 lanes takes the capture,
// in wall time against memcpy of the capture's words, with the memory the document holds.

#include "model/Capture.h"
#include "model/CaptureView.h"
#include "model/KorvaneDoc.h"
#include "model/Signal.h"

#include "bench/RatioReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int64_t kSizes[] = {4096, int64_t{1} << 20, int64_t{1} << 24};

// One source of random words shared by both benchmarks, as large as the largest capture.
const std::vector<uint8_t>& Words() {
    static const std::vector<uint8_t> words = [] {
        std::vector<uint8_t> w(4 * static_cast<size_t>(kSizes[2]));
        std::mt19937 rng(12345);
        for (auto& b : w) {
            b = static_cast<uint8_t>(rng());
        }
        return w;
    }();
    return words;
}

void BM_Extract(benchmark::State& state) {
    const auto n = static_cast<int32_t>(state.range(0));
    CaptureView capture;
    capture.data = Words().data();
    capture.bytes = 4 * size_t(n);
    capture.samples = n;
    capture.bitsPerSample = 32;
    SignalList list;
    CSignal signal(&list);
    signal.SetField(4, 8);
    signal.Extract(capture); // the store is grown once, then reused as between captures
    for (auto _ : state) {
        signal.Extract(capture);
        benchmark::DoNotOptimize(signal.Values());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * 4 * int64_t{n});
}

// 8 buses of 8 bits and 24 lanes, as a live document might cut the word.
void BM_TakeDocument(benchmark::State& state) {
    const auto n = static_cast<int32_t>(state.range(0));
    CaptureView capture;
    capture.data = Words().data();
    capture.bytes = 4 * size_t(n);
    capture.samples = n;
    capture.bitsPerSample = 32;
    CKorvaneDoc doc;
    doc.RemoveAllSignals();
    for (int32_t k = 0; k < 32; ++k) {
        CSignal* s = &doc.AppendSignal();
        s->SetField(k < 8 ? 3 * k : k - 8, k < 8 ? 8 : 1);
    }
    doc.TakeCapture(capture); // stores grown once, then reused as between captures
    for (auto _ : state) {
        doc.TakeCapture(capture);
        benchmark::DoNotOptimize(doc.Signals().back()->Values());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * 32 * 4 * int64_t{n});
}

// What one document of the word and its 32 lanes costs in memory, per size: the room its
// signals' stores and change summaries hold (a word read where the capture keeps it holds
// none). Counted rather than read off the resident memory, which the allocator's reuse of
// freed room makes say nothing at times.
std::map<int64_t, size_t>& DocumentBytes() {
    static std::map<int64_t, size_t> bytes;
    return bytes;
}

// The whole word and its 32 bits as lanes, as a document that shows every bit keeps it, taking
// the shared capture as the window does; in wall time, since its signals are taken on the
// pool's threads.
void BM_TakeWordAndLanes(benchmark::State& state) {
    const auto n = static_cast<int32_t>(state.range(0));
    CaptureView capture;
    capture.data = Words().data();
    capture.bytes = 4 * size_t(n);
    capture.samples = n;
    capture.bitsPerSample = 32;
    // The capture as the engine publishes it, shared with the document.
    const CapturePtr shared = CCapture::CopyOf(capture, 1);
    {
        CKorvaneDoc doc;
        doc.RemoveAllSignals();
        for (int32_t k = -1; k < 32; ++k) {
            doc.AppendSignal().SetField(k < 0 ? 0 : k, k < 0 ? 32 : 1);
        }
        doc.TakeCapture(shared);
        size_t held = 0;
        for (const auto& s : doc.Signals()) {
            held += s->StoreBytes() + s->Changes().NodeBytes();
        }
        DocumentBytes()[n] = held;
        for (auto _ : state) {
            doc.TakeCapture(shared);
            benchmark::DoNotOptimize(doc.Signals().back()->Values());
            benchmark::ClobberMemory();
        }
    }
    state.SetBytesProcessed(state.iterations() * 4 * int64_t{n});
}

void BM_Memcpy(benchmark::State& state) {
    CopyWords(state, Words().data());
}

void Sizes(benchmark::internal::Benchmark* b) {
    for (int64_t n : kSizes) {
        b->Arg(n);
    }
}
BENCHMARK(BM_Extract)->Apply(Sizes);
BENCHMARK(BM_TakeDocument)->Apply(Sizes);
BENCHMARK(BM_TakeWordAndLanes)->Apply(Sizes)->UseRealTime();
BENCHMARK(BM_Memcpy)->Apply(Sizes);

void PrintRatios(const RatioReporter& reporter) {
    for (int64_t n : kSizes) {
        const double ratio = reporter.ThroughputRatio("BM_Extract/" + std::to_string(n),
                                                      "BM_Memcpy/" + std::to_string(n));
        if (ratio >= 0)
            std::printf("extract/memcpy throughput ratio at %lld samples: %.2f\n",
                        static_cast<long long>(n), ratio);
    }
    for (int64_t n : kSizes) {
        const std::string size = std::to_string(n);
        // Times of one iteration: the document's moves 32 times the bytes.
        const double toCopy =
            32 * reporter.ThroughputRatio("BM_TakeDocument/" + size, "BM_Memcpy/" + size);
        const double toOne =
            32 * reporter.ThroughputRatio("BM_TakeDocument/" + size, "BM_Extract/" + size);
        if (toCopy >= 0 && toOne >= 0)
            std::printf("document of 32 signals at %lld samples: %.2f of memcpy, %.2f of one "
                        "signal alone\n",
                        static_cast<long long>(n), toCopy, toOne);
    }
    for (int64_t n : kSizes) {
        const std::string size = std::to_string(n);
        const double wall = reporter.WallTimeRatio("BM_TakeWordAndLanes/" + size + "/real_time",
                                                   "BM_Memcpy/" + size);
        const auto bytes = DocumentBytes().find(n);
        if (wall >= 0)
            std::printf("the word and 32 lanes taking %lld samples: %.2f times memcpy of the words "
                        "in wall time (goal at 2^24: at most 1.5)\n",
                        static_cast<long long>(n), wall);
        if (bytes != DocumentBytes().end())
            std::printf("the document of the word and 32 lanes at %lld samples holds %.2f MiB, "
                        "%.2f times the words\n",
                        static_cast<long long>(n), double(bytes->second) / (1 << 20),
                        double(bytes->second) / double(4 * n));
    }
}

} // namespace

int main(int argc, char** argv) {
    return RunAndReport(argc, argv, PrintRatios);
}
