// SPDX-License-Identifier: GPL-3.0-or-later
// The "Captures" dock as the history grows: a capture arrives (one in, the oldest out, so the
// history stays at its length) and the window refreshes with the dock shown and repaints it.
// At 32,768 captures held against 16 (goal: at most 1.2 of its time: the dock costs the same
// at any length of history, and a refresh stays well under a frame).

#include "gui/HistoryBar.h"
#include "model/CaptureHistory.h"
#include "model/KorvaneDoc.h"

#include "bench/RatioReporter.h"

#include <QApplication>
#include <QDockWidget>
#include <QMainWindow>
#include <QTableView>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// A source nobody publishes on: the benchmark adds to the history itself.
class QuietSource final : public ICaptureSource {
public:
    int32_t PublishedNumber() const override { return -1; }
    void WithPublished(const std::function<void(const CaptureView&)>&) const override {}
    uint64_t Listen(std::function<void()> listener) const override {
        return m_listeners.Add(std::move(listener));
    }
    void Unlisten(uint64_t key) const override { m_listeners.Remove(key); }

private:
    mutable CaptureListeners m_listeners;
};

void BM_CaptureArrives(benchmark::State& state) {
    const auto held = static_cast<size_t>(state.range(0));
    const std::vector<uint32_t> words(16, 0x5A5A5A5A);
    CaptureView capture;
    capture.data = reinterpret_cast<const uint8_t*>(words.data());
    capture.bytes = 4 * words.size();
    capture.samples = static_cast<int32_t>(words.size());
    capture.bitsPerSample = 32;

    QMainWindow window;
    QuietSource source;
    auto doc = std::make_shared<CKorvaneDoc>();
    CHistoryBar bar(
        &window, source, [&doc] { return doc; }, [] { return nullptr; });
    window.addDockWidget(Qt::RightDockWidgetArea, bar.Dock());
    // Fewer rows in sight than the shorter history holds: both lengths paint as many.
    window.resize(800, 300);
    bar.Dock()->setMaximumHeight(200);
    window.show();
    bar.History().SetBudget(held * capture.bytes);
    for (size_t k = 0; k < held; ++k) {
        capture.number = static_cast<int32_t>(k);
        bar.History().Add(capture);
    }
    bar.Dock()->show();
    bar.Refresh();
    QApplication::processEvents();
    auto* table = qobject_cast<QTableView*>(bar.Dock()->widget());
    if (table->rowAt(table->viewport()->height() - 1) < 0)
        state.SkipWithError("the dock has room for more rows than the history holds");
    int32_t number = static_cast<int32_t>(held);
    for (auto _ : state) {
        capture.number = number++;
        bar.History().Add(capture);
        bar.Refresh();
        table->viewport()->repaint();
    }
    if (bar.History().Count() != held)
        state.SkipWithError("the history did not keep its length");
}

BENCHMARK(BM_CaptureArrives)->Arg(16)->Arg(32768)->Unit(benchmark::kMicrosecond);

void PrintRatios(const RatioReporter& reporter) {
    // The time at 32,768 over the time at 16.
    const double r = reporter.ThroughputRatio("BM_CaptureArrives/16", "BM_CaptureArrives/32768");
    if (r > 0)
        std::printf("a capture arriving with the Captures dock shown, 32768 captures held: %.2f of "
                    "the time at 16 (goal: at most 1.2)\n",
                    r);
}

} // namespace

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    return RunAndReport(argc, argv, PrintRatios);
}
