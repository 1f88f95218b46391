// SPDX-License-Identifier: GPL-3.0-or-later
// What an open window costs while nothing happens: the main window with one document holding a
// capture of 2^20 samples, no capture arriving and no input. The figures are the process's CPU
// time (user and system, all threads) over the wall time, as a share of one core, and its
// wake-ups (voluntary context switches of all its threads, from /proc) per second, measured
// over 30 s. The reference in the same run is the same window woken every 10 ms to repaint,
// as a view that polls and does not know whether anything changed would.
//
// KORVANE_IDLE_SECONDS shortens the measurement (a smoke run).

#include "app/KorvaneAppCore.h"
#include "gui/MainFrame.h"
#include "model/KorvaneDoc.h"
#include "view/KorvaneView.h"

#include "bench/CounterWords.h"
#include "bench/RatioReporter.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

double g_seconds = 30.0;
double g_share[2] = {-1, -1};
double g_wakeups[2] = {-1, -1};

// Voluntary context switches of every thread of the process: each is a wait that ended.
long long WakeUps() {
    long long total = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream status(task.path() / "status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0) {
                total += std::atoll(line.c_str() + 24);
            }
        }
    }
    return total;
}

double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(u.ru_utime) + seconds(u.ru_stime);
}

void RunEventsFor(double seconds) {
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
}

// range(0): 0 for the window as it is, 1 for a repaint asked on every tick.
void BM_OpenWindow(benchmark::State& state) {
    const bool everyTick = state.range(0) != 0;
    CKorvaneAppCore core;
    CMainFrame frame(core);
    CKorvaneDoc* doc = frame.OnFileNew();
    const std::vector<uint32_t> words = CounterWords(int64_t{1} << 20);
    doc->TakeCapture(CaptureOf(words));
    frame.resize(1280, 800);
    frame.show();
    QTimer tick;
    if (everyTick) {
        CKorvaneView* view = frame.ActiveView();
        QObject::connect(&tick, &QTimer::timeout, view, [view] { view->update(); });
        tick.start(10);
    }
    RunEventsFor(0.5); // shown and painted once
    for (auto _ : state) {
        const double cpu0 = CpuSeconds();
        const long long wake0 = WakeUps();
        const auto wall0 = std::chrono::steady_clock::now();
        RunEventsFor(g_seconds);
        const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wall0;
        const double cpu = CpuSeconds() - cpu0;
        // The measurement's own end is one wake-up: it is not the window's.
        const double wakeups = double(std::max(0LL, WakeUps() - wake0 - 1)) / wall.count();
        state.SetIterationTime(wall.count());
        g_share[everyTick ? 1 : 0] = cpu / wall.count();
        g_wakeups[everyTick ? 1 : 0] = wakeups;
        state.counters["cpu_share_%"] = 100.0 * cpu / wall.count();
        state.counters["wakeups_per_s"] = wakeups;
    }
    doc->SetModifiedFlag(false); // closes without asking
}

} // namespace

int main(int argc, char** argv) {
    if (const char* s = std::getenv("KORVANE_IDLE_SECONDS")) {
        g_seconds = std::atof(s) > 0 ? std::atof(s) : g_seconds;
    }
    QApplication app(argc, argv);
    BENCHMARK(BM_OpenWindow)
        ->Arg(0)
        ->Arg(1)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kSecond);
    return RunAndReport(argc, argv, [](const RatioReporter&) {
        if (g_share[0] >= 0 && g_share[1] >= 0) {
            std::printf("\nOver %.0f s: idle window %.3f%% of one core and %.2f wake-ups/s; woken "
                        "every 10 ms to repaint %.3f%% and %.2f wake-ups/s (goal for the idle "
                        "window: under 0.1%% and under 2 wake-ups/s)\n",
                        g_seconds, 100.0 * g_share[0], g_wakeups[0], 100.0 * g_share[1],
                        g_wakeups[1]);
        }
    });
}
