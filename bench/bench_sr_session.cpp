// SPDX-License-Identifier: GPL-3.0-or-later
// sigrok session files of a 2^24-sample capture: the export against zip -1 (Debian zip) of
// the same raw words written to a file, and the open against unzip -p of the session file to
// /dev/null, all in one run and in the same folder. The tools are processes of their own, so
// wall time is compared. Figures: zip time / export time and unzip time / open time (1.0 = as
// fast as the tool; the goal is 0.8 or more for both).

#include "exchange/SrSession.h"
#include "model/KorvaneDoc.h"

#include "bench/BenchDir.h"
#include "bench/RatioReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int32_t kSamples = 1 << 24;

std::string In(const char* name) {
    return BenchDir() + "/" + name;
}

// A capture as the analyzer sends one: a counter in the low bits, strobes that toggle now and
// then and a data byte that changes on some samples.
const std::vector<uint32_t>& Words() {
    static const std::vector<uint32_t> words = [] {
        std::vector<uint32_t> w(kSamples);
        std::mt19937 rng(31);
        uint32_t data = 0, strobes = 0;
        for (int32_t i = 0; i < kSamples; ++i) {
            if (rng() % 16 == 0)
                data = rng() & 0xFF;
            if (rng() % 64 == 0)
                strobes ^= 1u << (rng() % 8);
            w[static_cast<size_t>(i)] =
                (static_cast<uint32_t>(i) & 0xFFF) | (data << 16) | (strobes << 24);
        }
        std::ofstream(In("raw.bin"), std::ios::binary)
            .write(reinterpret_cast<const char*>(w.data()),
                   static_cast<std::streamsize>(w.size() * 4));
        return w;
    }();
    return words;
}

CKorvaneDoc& Document() {
    static CKorvaneDoc doc;
    static const bool filled = [] {
        doc.Signals().front()->SetValues(Words().data(), kSamples);
        doc.SetSamplePeriod(10e-9);
        return true;
    }();
    (void)filled;
    return doc;
}

void Shell(benchmark::State& state, const std::string& command) {
    if (std::system(command.c_str()) != 0)
        state.SkipWithError(("failed: " + command).c_str());
}

void BM_SrExport(benchmark::State& state) {
    const CKorvaneDoc& doc = Document();
    for (auto _ : state) {
        std::string error;
        if (!WriteSrSession(doc, In("x.sr"), error))
            state.SkipWithError(error.c_str());
    }
}

void BM_ZipRaw(benchmark::State& state) {
    Words();
    for (auto _ : state) {
        std::filesystem::remove(In("raw.zip"));
        Shell(state, "zip -1 -q -j " + In("raw.zip") + " " + In("raw.bin"));
    }
}

void BM_SrOpen(benchmark::State& state) {
    std::string error;
    if (!WriteSrSession(Document(), In("x.sr"), error))
        state.SkipWithError(error.c_str());
    for (auto _ : state) {
        CKorvaneDoc doc;
        std::string note;
        if (!ReadSrSession(In("x.sr"), doc, note, error))
            state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(doc.Signals().front()->Count());
    }
}

void BM_Unzip(benchmark::State& state) {
    std::string error;
    if (!WriteSrSession(Document(), In("x.sr"), error))
        state.SkipWithError(error.c_str());
    for (auto _ : state)
        Shell(state, "unzip -p " + In("x.sr") + " >/dev/null");
}

BENCHMARK(BM_SrExport)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ZipRaw)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SrOpen)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Unzip)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    const int rc = RunAndReport(argc, argv, [](const RatioReporter& reporter) {
        // Times the other way round: how fast ours is against the tool's.
        const double exportRatio =
            reporter.WallTimeRatio("BM_ZipRaw/real_time", "BM_SrExport/real_time");
        const double openRatio =
            reporter.WallTimeRatio("BM_Unzip/real_time", "BM_SrOpen/real_time");
        if (exportRatio >= 0)
            std::printf(".sr export speed against zip -1 (2^24 samples): %.2f\n", exportRatio);
        if (openRatio >= 0)
            std::printf(".sr open speed against unzip -p (2^24 samples): %.2f\n", openRatio);
    });
    std::filesystem::remove_all(BenchDir());
    return rc;
}
