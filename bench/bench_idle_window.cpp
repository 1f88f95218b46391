// SPDX-License-Identifier: GPL-3.0-or-later
// What an open window costs while nothing happens: the main window with one document holding a
// capture of 2^20 samples, no capture arriving and no input. The figures are the process's CPU
// time (user and system, all threads) over the wall time, as a share of one core, and its
// wake-ups (voluntary context switches of all its threads, from /proc) per second, measured
// over 30 s. The reference in the same run is the same window woken every 10 ms to repaint,
// as a view that polls and does not know whether anything changed would. A third run has the
// engine's worker started on an analyzer (a silent socket on loopback) with Run off, as a
// user who stopped the captures leaves it: the worker sleeps until something is asked.
//
// KORVANE_IDLE_SECONDS shortens the measurement (a smoke run).

#include "app/KorvaneAppCore.h"
#include "gui/LinkStatus.h"
#include "gui/MainFrame.h"
#include "model/KorvaneDoc.h"
#include "view/KorvaneView.h"

#include "bench/CounterWords.h"
#include "bench/PrivateNetwork.h"
#include "bench/RatioReporter.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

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
enum Kind { kIdle, kEveryTick, kEngineRunOff, kKinds };
double g_share[kKinds] = {-1, -1, -1};
double g_wakeups[kKinds] = {-1, -1, -1};

// A UDP socket on loopback that plays an analyzer nobody asks anything of.
class SilentAnalyzer {
public:
    SilentAnalyzer() {
        m_fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t length = sizeof a;
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &length);
        m_port = ntohs(a.sin_port);
    }
    ~SilentAnalyzer() { close(m_fd); }
    int Port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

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

// range(0): a Kind: the window as it is, a repaint asked on every tick, or the window with the
// engine started and Run off.
void BM_OpenWindow(benchmark::State& state) {
    const Kind kind = static_cast<Kind>(state.range(0));
    const bool everyTick = kind == kEveryTick;
    SilentAnalyzer analyzer;
    CKorvaneAppCore core;
    CMainFrame frame(core);
    if (kind == kEngineRunOff) {
        core.m_link.SetRun(false);
        core.UseAnalyzer("127.0.0.1", analyzer.Port());
        frame.LinkStatus()->Wake();
    }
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
    // Shown and painted once; with the engine, its status looks once more after the start and
    // then stops looking as the worker sleeps.
    RunEventsFor(kind == kEngineRunOff ? 1.5 : 0.5);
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
        g_share[kind] = cpu / wall.count();
        g_wakeups[kind] = wakeups;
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
    TryPrivateNetwork();
    QApplication app(argc, argv);
    BENCHMARK(BM_OpenWindow)
        ->Arg(kIdle)
        ->Arg(kEveryTick)
        ->Arg(kEngineRunOff)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kSecond);
    return RunAndReport(argc, argv, [](const RatioReporter&) {
        if (g_share[kEngineRunOff] >= 0)
            std::printf("\nOver %.0f s: window with the engine on an analyzer and Run off "
                        "%.3f%% of one core and %.2f wake-ups/s (goal: 0 wake-ups and under "
                        "0.1%%)\n",
                        g_seconds, 100.0 * g_share[kEngineRunOff], g_wakeups[kEngineRunOff]);
        if (g_share[0] >= 0 && g_share[1] >= 0) {
            std::printf("\nOver %.0f s: idle window %.3f%% of one core and %.2f wake-ups/s; woken "
                        "every 10 ms to repaint %.3f%% and %.2f wake-ups/s (goal for the idle "
                        "window: under 0.1%% and under 2 wake-ups/s)\n",
                        g_seconds, 100.0 * g_share[0], g_wakeups[0], 100.0 * g_share[1],
                        g_wakeups[1]);
        }
    });
}
