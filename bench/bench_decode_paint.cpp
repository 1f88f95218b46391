// SPDX-License-Identifier: GPL-3.0-or-later
// A full paint of the waveform view with a decoder's rows below the signals, against the same
// paint of the same document without decoders, in one run. The decoder has a row of 10,000
// annotations (a UART-like byte every 10 samples) and a row of their bits; fitted, all of them
// are in view and merge into blocks from the rows' summaries, and zoomed in, the few in view are
// boxes with their texts fitted in. The figure is the ratio of the two paints at each zoom.

#include "bench/CounterWords.h"
#include "bench/RatioReporter.h"
#include "bench/ViewRender.h"
#include "model/AnnotationTrack.h"
#include "model/KorvaneDoc.h"
#include "model/Signal.h"
#include "view/KorvaneView.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1000;
constexpr int kHeight = 900;
constexpr int64_t kAnnotations = 10000;
constexpr int64_t kSamplesEach = 10;
constexpr int64_t kSamples = kAnnotations * kSamplesEach + 100;
constexpr double kZoomIn = 4.0; // about 22 annotations in view, each a box of 40 pixels
const char* const kZoomNames[] = {"fit", "4 px/sample"};

// 4 expanded 4-bit buses and 8 one-bit lanes over a counter.
std::shared_ptr<CKorvaneDoc> MakeDocument(bool decoder) {
    auto doc = std::make_shared<CKorvaneDoc>();
    doc->RemoveAllSignals();
    const auto add = [&](int32_t firstBit, int32_t numBits) {
        CSignal* s = &doc->AppendSignal();
        s->SetField(firstBit, numBits);
        s->m_expanded = true;
    };
    for (int k = 0; k < 4; ++k) {
        add(4 * k, 4);
    }
    for (int k = 0; k < 8; ++k) {
        add(2 * k, 1);
    }
    static const std::vector<uint32_t> words = CounterWords(kSamples);
    doc->TakeCapture(CaptureOf(words));
    if (decoder) {
        auto track = std::make_shared<AnnotationTrack>();
        track->stackText = "uart:rx=0";
        CAnnotationRow data("UART: RX");
        CAnnotationRow bits("UART: RX bits");
        for (int64_t k = 0; k < kAnnotations; ++k) {
            const auto start = static_cast<uint64_t>(50 + k * kSamplesEach);
            const auto byte = static_cast<unsigned>(k & 0xFF);
            char hex[8];
            std::snprintf(hex, sizeof hex, "%02X", byte);
            data.Add(start + 1, start + 9, 0,
                     {"Data: 0x" + std::string(hex), std::string(hex), "D"});
            for (uint64_t b = 0; b < 8; ++b) {
                bits.Add(start + 1 + b, start + 2 + b, 12, {std::to_string((byte >> b) & 1)});
            }
        }
        data.Finish();
        bits.Finish();
        track->rows.push_back(std::move(data));
        track->rows.push_back(std::move(bits));
        doc->SetAnnotationTracks({track});
    }
    return doc;
}

void BM_Paint(benchmark::State& state) {
    auto doc = MakeDocument(state.range(0) != 0);
    CKorvaneView view(doc, nullptr);
    view.resize(kWidth, kHeight);
    if (state.range(1) == 0) {
        view.ZoomToFit();
    } else {
        view.SetZoom(kZoomIn);
        view.ScrollToSample(5000);
    }
    RenderEachIteration(state, view);
}

BENCHMARK(BM_Paint)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMicrosecond);

void PrintRatios(const RatioReporter& reporter) {
    std::printf("\npaint with a decoder's rows (%lld annotations and their bits) in units of the "
                "same paint without them:\n",
                static_cast<long long>(kAnnotations));
    for (int z = 0; z < 2; ++z) {
        const double ratio = reporter.ThroughputRatio("BM_Paint/1/" + std::to_string(z),
                                                      "BM_Paint/0/" + std::to_string(z));
        if (ratio > 0) {
            std::printf("%14s %8.2f\n", kZoomNames[z], 1.0 / ratio);
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return RunAndReport(argc, argv, PrintRatios);
}
