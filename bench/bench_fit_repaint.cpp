// SPDX-License-Identifier: GPL-3.0-or-later
// Zoomed fully out over big captures: a full repaint of a 1920 x 1080 view holding 32 rows
// (8 buses of 8 bits, expanded, and 24 one-bit lanes) fitted to captures of 2^12, 2^20 and 2^24
// samples, and the traces of the same rows drawn by the per-sample walks that are kept as the
// reference. Absolute times on shared machines are noise; the figures that count are the
// ratios printed at the end: how the repaint grows from the smallest capture, and how much
// faster it is than walking every sample.
//
// `--sizes=small` measures 2^12 only (a smoke run: building the 2^24 document takes seconds and
// two gigabytes).

#include "model/KorvaneDoc.h"
#include "model/Signal.h"
#include "tests/support/TraceWalk.h"
#include "view/ChangeWalk.h"
#include "view/DC.h"
#include "view/KorvaneView.h"

#include "bench/BenchArgs.h"
#include "bench/CounterWords.h"
#include "bench/RatioReporter.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int32_t kTraceLeft = 100;
std::vector<int64_t> g_sizes = {int64_t{1} << 12, int64_t{1} << 20, int64_t{1} << 24};

struct Fixture {
    std::shared_ptr<CKorvaneDoc> doc;
    std::unique_ptr<CKorvaneView> view;
};

// The document and its view fitted to the capture, one per size, made once.
Fixture& FixtureFor(int64_t n) {
    static std::map<int64_t, Fixture> fixtures;
    Fixture& f = fixtures[n];
    if (f.doc) {
        return f;
    }
    f.doc = BusesAndLanesDocument(n);
    f.view = std::make_unique<CKorvaneView>(f.doc, nullptr);
    f.view->resize(kWidth, kHeight);
    // The fewest samples per pixel that show the whole capture.
    f.view->ZoomToFit();
    QImage window(kWidth, kHeight, QImage::Format_RGB32);
    f.view->render(&window); // places the rows and settles the visible range
    return f;
}

void BM_Repaint(benchmark::State& state) {
    Fixture& f = FixtureFor(state.range(0));
    QImage window(kWidth, kHeight, QImage::Format_RGB32);
    for (auto _ : state) {
        f.view->render(&window);
        benchmark::DoNotOptimize(window.constBits());
    }
    state.counters["step"] = f.view->Layout().step;
}

// The traces of every row the view shows, drawn where the view draws them, by one of the two
// paths; the header, names and grid are left out, which favours the walk.
void DrawTraces(Fixture& f, QImage& image, bool walk) {
    image.fill(Qt::black);
    QPainter painter(&image);
    CDC dc(painter);
    dc.SelectObject(CFont::PointFont(80, QStringLiteral("Verdana")));
    dc.SetTextAlign(TextAlign::Center);
    dc.SetBkMode(BkMode::Transparent);
    dc.SetTextColor(qRgb(200, 200, 200));
    dc.SelectObject(CPen{qRgb(0, 255, 0), 1});
    const QRgb fill = qRgb(0, 90, 0);
    const QRgb line = qRgb(0, 255, 0);
    const int32_t step = f.view->Layout().step;
    const int32_t first = f.view->FirstSample();
    for (const auto& s : f.doc->Signals()) {
        const CRect r = f.view->TraceRect(*s);
        if (r.bottom <= r.top || r.top >= kHeight) {
            continue;
        }
        const int32_t last = std::min(f.view->Layout().lastSample, s->Count() - 1);
        const int32_t y0 = r.top;
        if (s->NumBits() == 1) {
            (walk ? DrawLane : DrawLaneByChanges)(dc, *s, first, last, kTraceLeft, step, y0, 1,
                                                  fill, line);
            continue;
        }
        (walk ? DrawBusRow : DrawBusRowByChanges)(dc, *s, first, last, kTraceLeft, step, y0, fill,
                                                  line);
        for (int32_t k = 0; k < s->NumBits(); ++k) {
            const int32_t top =
                y0 + s->m_busHeight + s->m_laneGap + k * (s->m_laneHeight + s->m_laneGap);
            if (top >= kHeight) {
                break;
            }
            (walk ? DrawLane : DrawLaneByChanges)(dc, *s, first, last, kTraceLeft, step, top,
                                                  uint32_t{1} << (s->NumBits() - 1 - k), fill,
                                                  line);
        }
    }
}

void BM_TracesByWalk(benchmark::State& state) {
    Fixture& f = FixtureFor(state.range(0));
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    for (auto _ : state) {
        DrawTraces(f, image, true);
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_TracesByChanges(benchmark::State& state) {
    Fixture& f = FixtureFor(state.range(0));
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    for (auto _ : state) {
        DrawTraces(f, image, false);
        benchmark::DoNotOptimize(image.constBits());
    }
}

void Sizes(benchmark::internal::Benchmark* b) {
    for (int64_t n : g_sizes) {
        b->Arg(n);
    }
}

std::string Name(const char* bench, int64_t n) {
    return std::string(bench) + "/" + std::to_string(n);
}

void PrintRatios(const RatioReporter& reporter) {
    const int64_t smallest = g_sizes.front();
    std::printf("\nfull repaint, %dx%d, 32 rows fitted to the capture:\n", kWidth, kHeight);
    std::printf("%10s %22s %24s %26s\n", "samples", "repaint / 2^12 repaint",
                "walked traces / repaint", "walked / summary traces");
    for (int64_t n : g_sizes) {
        // Ratios of times: the reference's throughput over the subject's is time(s) / time(r).
        const double growth =
            reporter.ThroughputRatio(Name("BM_Repaint", smallest), Name("BM_Repaint", n));
        const double speedup =
            reporter.ThroughputRatio(Name("BM_Repaint", n), Name("BM_TracesByWalk", n));
        const double traces =
            reporter.ThroughputRatio(Name("BM_TracesByChanges", n), Name("BM_TracesByWalk", n));
        if (growth < 0 || speedup < 0 || traces < 0) {
            continue;
        }
        std::printf("%10lld %22.2f %24.1f %26.1f\n", static_cast<long long>(n), growth, speedup,
                    traces);
    }
    std::printf("goals at 2^24: repaint / 2^12 repaint at most 1.5; walked traces / repaint at "
                "least 300\n");
}

} // namespace

int main(int argc, char** argv) {
    if (TakeFlag(argc, argv, "--sizes=small")) {
        g_sizes = {g_sizes.front()};
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Registered here: the sizes depend on the command line.
    BENCHMARK(BM_Repaint)->Apply(Sizes)->Unit(benchmark::kMillisecond);
    BENCHMARK(BM_TracesByChanges)->Apply(Sizes)->Unit(benchmark::kMillisecond);
    BENCHMARK(BM_TracesByWalk)->Apply(Sizes)->Unit(benchmark::kMillisecond);
    return RunAndReport(argc, argv, PrintRatios);
}
