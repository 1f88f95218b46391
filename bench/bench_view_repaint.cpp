// SPDX-License-Identifier: GPL-3.0-or-later
// A full repaint of the waveform view (17 signals: expanded buses with their lanes, plain buses,
// one-bit lanes and an analog curve, under the header band) at a small and a large capture, zoomed
// in, at one sample per pixel and at 64 samples per pixel, against filling a surface of the same
// size and copying it. Absolute times on shared machines are noise; the figure that counts is the
// ratio printed at the end, with the number of samples each repaint walks, to show how the cost
// grows with them.

#include "model/KorvaneDoc.h"
#include "model/Signal.h"
#include "view/KorvaneView.h"
#include "view/ViewGeometry.h"

#include "bench/CounterWords.h"
#include "bench/RatioReporter.h"
#include "bench/ViewRender.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1000;
constexpr int kHeight = 900;
constexpr int64_t kSizes[] = {4096, int64_t{1} << 20};
constexpr double kZooms[] = {20.0, 1.0, 1.0 / 64};
constexpr const char* kZoomNames[] = {"20", "1", "1/64"};

// 4 expanded 4-bit buses, 4 plain 8-bit buses, 8 one-bit lanes and a 12-bit analog sawtooth:
// 844 pixels of rows.
std::shared_ptr<CKorvaneDoc> MakeDocument(int64_t n) {
    auto doc = std::make_shared<CKorvaneDoc>();
    doc->RemoveAllSignals();
    const auto add = [&](int32_t firstBit, int32_t numBits, bool expanded) -> CSignal& {
        CSignal* s = &doc->AppendSignal();
        s->SetField(firstBit, numBits);
        s->m_expanded = expanded;
        return *doc->Signals().back();
    };
    for (int k = 0; k < 4; ++k) {
        add(4 * k, 4, true);
    }
    for (int k = 0; k < 4; ++k) {
        add(4 + 4 * k, 8, false);
    }
    for (int k = 0; k < 8; ++k) {
        add(2 * k, 1, true);
    }
    CSignal& analog = add(0, 12, false);
    analog.m_analog = true;
    analog.m_max = 4095;
    const std::vector<uint32_t> words = CounterWords(n);
    doc->TakeCapture(CaptureOf(words));
    return doc;
}

void BM_Repaint(benchmark::State& state) {
    const int64_t n = state.range(0);
    const double zoom = kZooms[state.range(1)];
    auto doc = MakeDocument(n);
    CKorvaneView view(doc, nullptr);
    view.resize(kWidth, kHeight);
    view.SetZoom(zoom);
    RenderEachIteration(state, view);
}

void BM_FillAndCopy(benchmark::State& state) {
    QImage surface(kWidth, kHeight, QImage::Format_RGB32);
    QImage window(kWidth, kHeight, QImage::Format_RGB32);
    for (auto _ : state) {
        surface.fill(Qt::black);
        QPainter painter(&window);
        painter.drawImage(0, 0, surface);
        painter.end();
        benchmark::DoNotOptimize(window.constBits());
    }
}

void Cases(benchmark::internal::Benchmark* b) {
    for (int64_t n : kSizes) {
        for (int64_t z = 0; z < 3; ++z) {
            b->Args({n, z});
        }
    }
}
BENCHMARK(BM_Repaint)->Apply(Cases)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FillAndCopy)->Unit(benchmark::kMicrosecond);

void PrintRatios(const RatioReporter& reporter) {
    std::printf("\nrepaint cost in units of fill+copy of a %dx%d surface:\n", kWidth, kHeight);
    std::printf("%10s %6s %16s %10s\n", "samples", "zoom", "visible/row", "cost");
    for (int64_t n : kSizes) {
        for (int z = 0; z < 3; ++z) {
            const double ratio = reporter.ThroughputRatio(
                "BM_Repaint/" + std::to_string(n) + "/" + std::to_string(z), "BM_FillAndCopy");
            if (ratio <= 0) {
                continue;
            }
            const int64_t visible =
                std::min<int64_t>(n, VisibleCount(kWidth, 100, StepFromZoom(kZooms[z])) + 1);
            std::printf("%10lld %6s %16lld %10.2f\n", static_cast<long long>(n), kZoomNames[z],
                        static_cast<long long>(visible), 1.0 / ratio);
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return RunAndReport(argc, argv, PrintRatios);
}
