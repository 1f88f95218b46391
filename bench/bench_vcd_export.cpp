// SPDX-License-Identifier: GPL-3.0-or-later
// The Value Change Dump export of 16 signals x 2^20 values against the text export of the same
// document, both to a file in the same folder. Absolute times on shared machines are noise,
// so the figure that counts is the ratio printed at the end: text export time / dump time
// (1.0 = as fast as the text export, the goal is 1.0 or more).
//
// It also prints how much heap each export needs above the document itself, for a capture
// of 2^16 and one of 2^20 values: a streaming export needs the same small amount for both.

#include "model/KorvaneDoc.h"
#include "model/TextWriter.h"
#include "model/VcdWriter.h"

#include "bench/BenchDir.h"
#include "bench/RatioReporter.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <random>
#include <string>
#include <vector>

// Every allocation of the program is counted, so an export's peak heap can be read off.
namespace {

std::atomic<int64_t> g_live{0};
std::atomic<int64_t> g_peak{0};
constexpr size_t kHeader = alignof(std::max_align_t);

void* Allocate(size_t size) {
    auto* p = static_cast<unsigned char*>(std::malloc(size + kHeader));
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    *reinterpret_cast<size_t*>(p) = size;
    const int64_t live = g_live += static_cast<int64_t>(size);
    int64_t peak = g_peak.load();
    while (live > peak && !g_peak.compare_exchange_weak(peak, live)) {
    }
    return p + kHeader;
}

void Release(void* q) noexcept {
    if (q == nullptr) {
        return;
    }
    auto* p = static_cast<unsigned char*>(q) - kHeader;
    g_live -= static_cast<int64_t>(*reinterpret_cast<size_t*>(p));
    std::free(p);
}

} // namespace

void* operator new(size_t size) {
    return Allocate(size);
}
void* operator new[](size_t size) {
    return Allocate(size);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept {
    Release(p);
}
void operator delete[](void* p) noexcept {
    Release(p);
}
void operator delete(void* p, size_t) noexcept {
    Release(p);
}
void operator delete[](void* p, size_t) noexcept {
    Release(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    Release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    Release(p);
}

namespace {

constexpr int32_t kSignals = 16;
constexpr int32_t kValues = 1 << 20;

// What a bus of an FPGA design looks like to the analyzer: a clock and its half, strobes and
// control lines that toggle now and then, a reset that is released once, a byte counter, a
// data byte and two 32-bit buses that change on some cycles.
void FillDocument(CKorvaneDoc& doc, int32_t values) {
    doc.RemoveAllSignals();
    std::mt19937 rng(4242);
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    struct Lane {
        const char16_t* name;
        int32_t bits;
        double toggle; // chance that the value changes from one sample to the next
    };
    const Lane lanes[kSignals] = {
        {u"clk", 1, 1.0},       {u"clk_div2", 1, 0.5}, {u"reset", 1, 0.0},    {u"valid", 1, 0.2},
        {u"ready", 1, 0.1},     {u"strobe", 1, 0.05},  {u"irq", 1, 0.001},    {u"tx", 1, 0.02},
        {u"rx", 1, 0.02},       {u"cs", 1, 0.01},      {u"busy", 1, 0.0005},  {u"error", 1, 0.0001},
        {u"counter", 8, 0.125}, {u"data", 8, 0.25},    {u"address", 32, 0.1}, {u"word", 32, 0.5},
    };
    for (const Lane& lane : lanes) {
        CSignal* s = &doc.AppendSignal();
        s->m_name = lane.name;
        s->SetField(0, lane.bits);
        std::vector<uint32_t> held(static_cast<size_t>(values));
        uint32_t v = 0;
        for (int32_t i = 0; i < values; ++i) {
            if (lane.name == std::u16string_view(u"reset")) {
                v = i < values / 100 ? 1 : 0;
            } else if (lane.bits == 1 && lane.toggle >= 0.5) {
                v = lane.toggle == 1.0 ? (i & 1) : ((i >> 1) & 1);
            } else if (chance(rng) < lane.toggle) {
                v = lane.bits == 1 ? v ^ 1
                                   : (lane.bits == 8 && lane.toggle == 0.125 ? v + 1 : rng());
            }
            held[static_cast<size_t>(i)] = v & s->Mask();
        }
        s->SetValues(held.data(), values);
    }
}

const CKorvaneDoc& Document() {
    static const CKorvaneDoc* doc = [] {
        auto* d = new CKorvaneDoc;
        FillDocument(*d, kValues);
        return d;
    }();
    return *doc;
}

void BM_VcdExport(benchmark::State& state) {
    const CKorvaneDoc& doc = Document();
    const std::string path = BenchDir() + "/capture.vcd";
    std::string error;
    for (auto _ : state) {
        if (!CVcdWriter::Write(doc.Signals(), path, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
    state.counters["MiB"] = static_cast<double>(std::filesystem::file_size(path)) / (1 << 20);
}

void BM_TextExport(benchmark::State& state) {
    const CKorvaneDoc& doc = Document();
    const std::string path = BenchDir() + "/capture.txt";
    std::string error;
    for (auto _ : state) {
        if (!CTextWriter::Write(doc.Signals(), path, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
    state.counters["MiB"] = static_cast<double>(std::filesystem::file_size(path)) / (1 << 20);
}

BENCHMARK(BM_VcdExport)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextExport)->Unit(benchmark::kMillisecond);

// The heap an export needs above what was live before it: the document's values are already
// counted in what was live.
template <typename Export> int64_t PeakAbove(Export write) {
    const int64_t before = g_live.load();
    g_peak = before;
    write();
    return g_peak.load() - before;
}

void PrintMemory() {
    for (const int32_t values : {1 << 16, kValues}) {
        CKorvaneDoc doc;
        FillDocument(doc, values);
        std::string error;
        const int64_t vcd =
            PeakAbove([&] { CVcdWriter::Write(doc.Signals(), BenchDir() + "/memory.vcd", error); });
        const int64_t text = PeakAbove(
            [&] { CTextWriter::Write(doc.Signals(), BenchDir() + "/memory.txt", error); });
        std::printf("heap above the document (%d signals x %d values, values %lld KiB): "
                    "dump %lld KiB, text %lld KiB\n",
                    kSignals, values, static_cast<long long>(values) * kSignals * 4 / 1024,
                    static_cast<long long>(vcd / 1024), static_cast<long long>(text / 1024));
    }
}

} // namespace

int main(int argc, char** argv) {
    const int rc = RunAndReport(argc, argv, [](const RatioReporter& reporter) {
        const double ratio = reporter.ThroughputRatio("BM_VcdExport", "BM_TextExport");
        if (ratio >= 0) {
            std::printf("dump/text export speed ratio (%d signals x %d values): %.2f\n", kSignals,
                        kValues, ratio);
        }
        PrintMemory();
    });
    std::filesystem::remove_all(BenchDir());
    return rc;
}
