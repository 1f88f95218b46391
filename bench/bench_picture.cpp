// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures of a fitted view: the SVG export of a 1920-pixel-wide picture of 32 rows (8 buses of
// 8 bits, expanded, and 24 one-bit lanes) fitted to captures of 2^12, 2^20 and 2^24 samples,
// against the PNG export of the same picture, both written to a file as File > Export writes
// them. The figures that count are printed at the end: the SVG's time over the PNG's (goal: at
// most 3 at 2^24) and the files' sizes, which follow the pixels drawn, not the samples.
//
// `--sizes=small` measures 2^12 only (a smoke run: building the 2^24 document takes seconds).

#include "model/KorvaneDoc.h"
#include "model/Signal.h"
#include "view/ViewPicture.h"

#include "bench/BenchArgs.h"
#include "bench/CounterWords.h"
#include "bench/RatioReporter.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1920;
std::vector<int64_t> g_sizes = {int64_t{1} << 12, int64_t{1} << 20, int64_t{1} << 24};

struct Fixture {
    std::shared_ptr<CKorvaneDoc> doc;
    PicturePlace place;
};

// The document and its fitted place, one per size, made once.
Fixture& FixtureFor(int64_t n) {
    static std::map<int64_t, Fixture> fixtures;
    Fixture& f = fixtures[n];
    if (f.doc) {
        return f;
    }
    f.doc = BusesAndLanesDocument(n);
    f.place = FittedPlace(f.doc, kWidth);
    return f;
}

QTemporaryDir& Folder() {
    static QTemporaryDir dir;
    return dir;
}

std::map<std::string, uintmax_t>& Sizes() {
    static std::map<std::string, uintmax_t> sizes;
    return sizes;
}

std::string Name(const char* bench, int64_t n) {
    return std::string(bench) + "/" + std::to_string(n);
}

void Export(benchmark::State& state, PictureFormat format, const char* name) {
    Fixture& f = FixtureFor(state.range(0));
    const std::string path =
        Folder()
            .filePath(QString::fromLatin1(format == PictureFormat::Svg ? "p.svg" : "p.png"))
            .toStdString();
    std::string error;
    for (auto _ : state) {
        if (!WritePicture(f.doc, f.place, format, path, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    Sizes()[Name(name, state.range(0))] = std::filesystem::file_size(path);
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
}

void BM_ExportPng(benchmark::State& state) {
    Export(state, PictureFormat::Png, "BM_ExportPng");
}

void BM_ExportSvg(benchmark::State& state) {
    Export(state, PictureFormat::Svg, "BM_ExportSvg");
}

void Arguments(benchmark::internal::Benchmark* b) {
    for (int64_t n : g_sizes) {
        b->Arg(n);
    }
}

void PrintRatios(const RatioReporter& reporter) {
    std::printf("\npicture export, %d pixels wide, 32 rows fitted to the capture:\n", kWidth);
    std::printf("%10s %16s %14s %14s\n", "samples", "SVG / PNG time", "SVG bytes", "PNG bytes");
    for (int64_t n : g_sizes) {
        // The SVG's time over the PNG's: the PNG's throughput over the SVG's.
        const double ratio =
            reporter.ThroughputRatio(Name("BM_ExportPng", n), Name("BM_ExportSvg", n));
        if (ratio < 0) {
            continue;
        }
        std::printf("%10lld %16.2f %14ju %14ju\n", static_cast<long long>(n), ratio,
                    Sizes()[Name("BM_ExportSvg", n)], Sizes()[Name("BM_ExportPng", n)]);
    }
    std::printf("goals: SVG / PNG time at most 3 at 2^24; the SVG's bytes do not grow with the "
                "samples\n");
}

} // namespace

int main(int argc, char** argv) {
    if (TakeFlag(argc, argv, "--sizes=small")) {
        g_sizes = {g_sizes.front()};
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    BENCHMARK(BM_ExportPng)->Apply(Arguments)->Unit(benchmark::kMillisecond);
    BENCHMARK(BM_ExportSvg)->Apply(Arguments)->Unit(benchmark::kMillisecond);
    return RunAndReport(argc, argv, PrintRatios);
}
