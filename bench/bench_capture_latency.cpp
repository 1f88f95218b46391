// SPDX-License-Identifier: GPL-3.0-or-later
// Capture to screen: how long after the engine publishes a capture a window shows it. The real
// engine arms the simulated analyzer over loopback, which captures 1 ms later and sends; a
// 1920 x 1080 view of 32 rows (8 buses of 8 bits, expanded, and 24 one-bit lanes) fitted to the
// capture takes each capture and repaints. A capture's clock starts in a listener of the engine,
// which the worker calls right after the datagram that completed the capture was stored and
// the capture published (a publication waits while the view copies the one before, so the clock
// starts once the capture is readable); it stops at the end of the first paint whose document
// holds that capture. Captures the view passed over because a newer one came first have no
// paint and are counted apart.
//
// The reference, measured in the same run on the same capture: the document's taking of it (the
// extraction with its change summary, into a copy of the document that already holds one) plus
// one full paint of the same view, measured alone; the medians of several, summed. What the
// latency has above it is the queued call, the wait for the paint and the other threads' share
// of the cores; the breakdown printed beside it says which. Beside the medians, the same taking
// and paint run back to back alone as many times as captures were shown: their own p99 is what
// the machine's noise gives the work with no pipeline around it. A second table, without a goal,
// repeats the measurement with the engine arming again only once a capture is shown, so that
// the next capture does not stream in meanwhile: the difference is what its arrival costs. A
// third repeats the first with the window's company as a user has it: the History bar taking
// every capture and a UART decoder on the document, decoding each capture shown.
//
// The simulated analyzer stands in for a device with a processor of its own: it runs in a
// process of its own at the lowest priority, so that it takes what the cores have left rather
// than a share of them that a real analyzer never takes. The engine's receiving of the next
// capture still competes with the view. `--sim-in-process` runs it on threads of this process at
// the same priority as the rest instead, as the windowed program's `--simulate` does.
//
// `--sizes=small` measures 2^12 samples only, `--samples-log2=N` 2^N samples only, and
// `--captures=N` sets the captures measured at every size (a smoke run: the 2^24-sample document
// takes two gigabytes). Everything stays on 127.0.0.1; the program moves into a private network
// namespace first when it may.

#include "gui/DecoderBar.h"
#include "gui/HistoryBar.h"
#include "link/CaptureLink.h"
#include "model/KorvaneDoc.h"
#include "model/Signal.h"
#include "sim/SimAnalyzer.h"
#include "view/KorvaneView.h"

#include "bench/BenchArgs.h"
#include "bench/CounterWords.h"
#include "bench/PrivateNetwork.h"
#include "bench/RatioReporter.h"

#include <QApplication>
#include <QEventLoop>
#include <QMainWindow>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <net/if.h>
#include <sched.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int32_t kTraceLeft = 100;
// The first captures of a size allocate the document's storage and warm the caches.
constexpr int kWarmUpCaptures = 2;

std::vector<int64_t> g_sizes = {int64_t{1} << 12, int64_t{1} << 20, int64_t{1} << 24};
int g_captures = 0; // 0: the default of each size
bool g_simInProcess = false;

int CapturesFor(int64_t n) {
    if (g_captures > 0) {
        return g_captures;
    }
    // A 64 MiB capture takes a good part of a second to send and to take.
    return n >= (int64_t{1} << 24) ? 20 : 200;
}

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

struct Spread {
    double p50 = 0;
    double p99 = 0;
};

// Nearest-rank percentiles.
Spread SpreadOf(std::vector<double> v) {
    Spread s;
    if (v.empty()) {
        return s;
    }
    std::sort(v.begin(), v.end());
    const auto rank = [&](double p) {
        const auto k = static_cast<size_t>(std::ceil(p * static_cast<double>(v.size())));
        return v[std::clamp<size_t>(k, 1, v.size()) - 1];
    };
    s.p50 = rank(0.50);
    s.p99 = rank(0.99);
    return s;
}

double Median(std::vector<double> v) {
    return SpreadOf(std::move(v)).p50;
}

struct Result {
    Spread latency;
    double extractMs = 0;
    double paintMs = 0;
    int shown = 0;
    int skipped = 0;
    // Paints of the view per capture shown (1 when nothing else repaints it), and the window's
    // thread's processor time per capture shown: what the company adds to the window's work,
    // whatever the machine's load.
    double paintsPerShown = 0;
    double windowCpuMs = 0;
    // Where the latency goes, for the captures shown.
    Spread queued;  // publication to the start of the queued call
    Spread taking;  // that start to the capture taken
    Spread waiting; // taken to the start of the paint
    Spread painting;
    // The taking and a paint one after the other, alone, as often as captures were shown: the
    // spread the work has on this machine with nothing else running.
    Spread alone;
    double Reference() const { return extractMs + paintMs; }
};

// By whether the engine waited for each capture to be shown, then by size.
// How the captures come: back to back; one at a time; back to back with the History bar and a
// decoder.
enum Mode { kContinuous, kOneAtATime, kCompany };
std::map<std::pair<int, int64_t>, Result> g_results;

// 8 buses over counting and slow bits, then 24 lanes over all of them.
void AddRows(CKorvaneDoc& doc) {
    doc.RemoveAllSignals();
    const auto add = [&](int32_t firstBit, int32_t numBits, const std::string& name) {
        CSignal* s = &doc.AppendSignal();
        s->SetField(firstBit, numBits);
        s->m_expanded = true;
        s->m_name = std::u16string(name.begin(), name.end());
    };
    for (int k = 0; k < 8; ++k) {
        add(3 * k, 8, "bus" + std::to_string(k));
    }
    for (int k = 0; k < 24; ++k) {
        add(k + 8 * (k / 12), 1, "lane" + std::to_string(k));
    }
}

// The view with a clock on its paints.
class TimedView : public CKorvaneView {
public:
    using CKorvaneView::CKorvaneView;
    std::function<void(Clock::time_point start, Clock::time_point end)> painted;

protected:
    void paintEvent(QPaintEvent* event) override {
        const Clock::time_point start = Clock::now();
        CKorvaneView::paintEvent(event);
        if (painted) {
            painted(start, Clock::now());
        }
    }
};

// Times of one capture on its way to the screen, by its number.
struct Passage {
    Clock::time_point published;
    Clock::time_point queued;
    Clock::time_point taken;
};

// The simulated analyzer in a child process at the lowest priority, or on threads of this one.
class SimulatedAnalyzer {
public:
    ~SimulatedAnalyzer() {
        m_sim.reset();
        if (m_child > 0) {
            close(m_toChild); // the child ends when it reads the end of the pipe
            int status = 0;
            while (waitpid(m_child, &status, 0) < 0 && errno == EINTR) {
            }
        }
    }

    // The analyzer's command port, or 0 with a reason.
    uint16_t Start(const SimOptions& options, std::string& error) {
        if (g_simInProcess) {
            m_sim = std::make_unique<SimAnalyzer>(options);
            return m_sim->Start(&error) ? m_sim->CommandPort() : 0;
        }
        int toChild[2], fromChild[2];
        if (pipe(toChild) != 0 || pipe(fromChild) != 0) {
            error = "no pipe for the simulated analyzer";
            return 0;
        }
        m_child = fork();
        if (m_child == 0) {
            // Only this thread lives on in the child: it starts the analyzer's own threads,
            // which take the priority set here, and waits for the parent to close the pipe.
            close(toChild[1]);
            close(fromChild[0]);
            setpriority(PRIO_PROCESS, 0, 19);
            SimAnalyzer sim(options);
            std::string why;
            const uint16_t port = sim.Start(&why) ? sim.CommandPort() : 0;
            if (write(fromChild[1], &port, sizeof port) != static_cast<ssize_t>(sizeof port)) {
                _exit(1);
            }
            char c = 0;
            for (;;) {
                const ssize_t got = read(toChild[0], &c, 1);
                if (got == 0 || (got < 0 && errno != EINTR)) {
                    break;
                }
            }
            sim.Stop();
            _exit(0);
        }
        close(toChild[0]);
        close(fromChild[1]);
        m_toChild = toChild[1];
        uint16_t port = 0;
        if (m_child < 0 ||
            read(fromChild[0], &port, sizeof port) != static_cast<ssize_t>(sizeof port)) {
            port = 0;
        }
        close(fromChild[0]);
        if (port == 0) {
            error = "the simulated analyzer did not start";
        }
        return port;
    }

private:
    std::unique_ptr<SimAnalyzer> m_sim;
    pid_t m_child = -1;
    int m_toChild = -1;
};

class LatencyRun {
public:
    // oneAtATime: the engine arms again only once the view has shown the capture, so that no
    // capture streams in while the view takes and paints one.
    // company: the History bar and a UART decoder on the document, as in the window.
    LatencyRun(int64_t samples, Mode mode)
        : m_samples(samples), m_oneAtATime(mode == kOneAtATime), m_company(mode == kCompany) {}

    // False with a reason when the analyzer or the engine cannot start.
    bool Run(Result& result, std::string& error) {
        SimOptions options;
        options.bindAddress = "127.0.0.1";
        options.discoveryPort = 0;
        options.b6 = 2;
        options.b7 = std::countr_zero(static_cast<uint64_t>(m_samples));
        options.triggerDelayMs = 1;
        options.pattern = "counter";
        auto sim = std::make_unique<SimulatedAnalyzer>();
        const uint16_t port = sim->Start(options, error);
        if (port == 0) {
            return false;
        }
        auto link = std::make_unique<CCaptureLink>();
        link->SetAnalyzer("127.0.0.1", port);
        m_engine = link.get();

        const auto shared = std::make_shared<CKorvaneDoc>();
        CKorvaneDoc& doc = *shared;
        AddRows(doc);
        QObject probe; // the queued calls that time the queue are made to it
        // Registered before the view's listener: the clock starts before the view hears.
        const uint64_t key = link->Listen([this, &engine = *link, &probe] {
            const Clock::time_point now = Clock::now();
            const int32_t number = engine.PublishedNumber();
            if (m_oneAtATime) {
                engine.SetRun(false); // before the worker's next command step
            }
            {
                std::lock_guard<std::mutex> hold(m_lock);
                m_passages[number] = Passage{now, {}, {}};
            }
            QMetaObject::invokeMethod(
                &probe,
                [this, number] {
                    std::lock_guard<std::mutex> hold(m_lock);
                    const auto it = m_passages.find(number);
                    if (it != m_passages.end() && it->second.queued == Clock::time_point{}) {
                        it->second.queued = Clock::now();
                    }
                },
                Qt::QueuedConnection);
        });

        auto view = std::make_unique<TimedView>(shared, link.get());
        view->resize(kWidth, kHeight);
        view->SetZoom(static_cast<double>(kWidth - kTraceLeft) / static_cast<double>(m_samples));
        view->ScrollToSample(0);
        QObject::connect(view.get(), &CKorvaneView::captureTaken, view.get(), [this, &doc] {
            std::lock_guard<std::mutex> hold(m_lock);
            const auto it = m_passages.find(doc.CaptureNumber());
            if (it != m_passages.end()) {
                it->second.taken = Clock::now();
            }
        });
        const int wanted = CapturesFor(m_samples);
        QEventLoop loop;
        view->painted = [&](Clock::time_point start, Clock::time_point end) {
            OnPainted(doc.CaptureNumber(), start, end, wanted, loop);
        };
        view->show();
        // Gone before the engine and the view, and before the references are measured.
        std::unique_ptr<QMainWindow> company;
        if (m_company) {
            company = std::make_unique<QMainWindow>();
            CKorvaneView* shown = view.get();
            new CHistoryBar(
                company.get(), *link, [shared] { return shared; }, [shown] { return shown; });
            auto* decoders = new CDecoderBar(company.get(), [shared] { return shared; });
            doc.SetSamplePeriod(1e-6);
            decoders->SetDecoders(shared, {"uart:rx=0:baudrate=115200"});
        }

        // Stops when enough captures were shown, or when none has been for a long while.
        const auto stall = std::chrono::seconds(m_samples >= (int64_t{1} << 24) ? 30 : 10);
        QTimer watchdog;
        QObject::connect(&watchdog, &QTimer::timeout, &loop, [&] {
            if (Clock::now() - m_lastShown > stall) {
                loop.quit();
            }
        });
        watchdog.start(100);
        m_lastShown = Clock::now();
        if (!link->Start()) {
            error = "the engine did not start";
            view.reset();
            link->Unlisten(key);
            return false;
        }
        loop.exec();
        if (m_cpuEnd == 0) {
            m_cpuEnd = ThreadCpuMs();
        }
        watchdog.stop();
        view->painted = nullptr;
        company.reset();

        // Quiet from here: the last capture published is the one the references take.
        link->SetRun(false);
        link->RequestStop();
        // The worker may be waiting out a receive time-out.
        while (link->IsRunning()) {
            QApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        QApplication::processEvents();
        std::vector<uint32_t> words;
        link->WithPublished([&](const CaptureView& c) {
            words.resize(c.bytes / sizeof(uint32_t));
            std::memcpy(words.data(), c.data, words.size() * sizeof(uint32_t));
        });
        view->TakePublished();
        QApplication::processEvents();

        result.paintMs = MedianRepaint(*view);
        result.alone = TakeAndPaintAlone(doc, *view, words);
        view.reset();
        link->Unlisten(key);
        link.reset();
        sim.reset();
        doc.RemoveAllSignals(); // its storage goes before the copy's comes
        result.extractMs = MedianExtraction(words);
        Summarise(result);
        return true;
    }

private:
    static double ThreadCpuMs() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
    }

    void OnPainted(int32_t number, Clock::time_point start, Clock::time_point end, int wanted,
                   QEventLoop& loop) {
        if (m_seen >= kWarmUpCaptures && m_cpuEnd == 0) {
            ++m_paints;
        }
        if (number == m_lastNumber || number < 0) {
            return; // a paint of what was shown already
        }
        m_lastNumber = number;
        m_lastShown = end;
        if (m_oneAtATime) {
            m_engine->SetRun(true);
        }
        Passage p;
        int passedOver = 0;
        {
            std::lock_guard<std::mutex> hold(m_lock);
            const auto it = m_passages.find(number);
            if (it == m_passages.end()) {
                return;
            }
            p = it->second;
            // Those published before it were passed over and will never be shown; those
            // published since are still on their way.
            const size_t gone = std::erase_if(m_passages, [&](const auto& entry) {
                return entry.second.published <= p.published;
            });
            passedOver = static_cast<int>(gone) - 1; // the one shown is among them
        }
        if (++m_seen <= kWarmUpCaptures) {
            if (m_seen == kWarmUpCaptures) {
                m_cpuStart = ThreadCpuMs();
            }
            return;
        }
        m_skipped += passedOver;
        // A step whose time was not recorded counts as taking none.
        const auto orElse = [](Clock::time_point t, Clock::time_point otherwise) {
            return t == Clock::time_point{} ? otherwise : t;
        };
        p.queued = orElse(p.queued, p.published);
        p.taken = orElse(p.taken, p.queued);
        m_latency.push_back(Ms(end - p.published));
        m_queued.push_back(Ms(p.queued - p.published));
        m_taking.push_back(Ms(p.taken - p.queued));
        m_waiting.push_back(Ms(start - p.taken));
        m_painting.push_back(Ms(end - start));
        if (static_cast<int>(m_latency.size()) >= wanted) {
            m_cpuEnd = ThreadCpuMs();
            loop.quit();
        }
    }

    int RepeatsFor() const { return m_samples >= (int64_t{1} << 24) ? 7 : 31; }

    double MedianRepaint(TimedView& view) const {
        std::vector<double> ms;
        for (int k = 0; k < RepeatsFor(); ++k) {
            const Clock::time_point start = Clock::now();
            view.repaint();
            ms.push_back(Ms(Clock::now() - start));
        }
        return Median(std::move(ms));
    }

    Spread TakeAndPaintAlone(CKorvaneDoc& doc, TimedView& view,
                             const std::vector<uint32_t>& words) const {
        const CaptureView capture = CaptureOf(words);
        std::vector<double> ms;
        for (int k = 0; k < CapturesFor(m_samples); ++k) {
            const Clock::time_point start = Clock::now();
            doc.TakeCapture(capture);
            view.repaint();
            ms.push_back(Ms(Clock::now() - start));
        }
        return SpreadOf(std::move(ms));
    }

    double MedianExtraction(const std::vector<uint32_t>& words) const {
        CKorvaneDoc copy;
        AddRows(copy);
        const CaptureView capture = CaptureOf(words);
        copy.TakeCapture(capture); // the live document always holds a capture already
        std::vector<double> ms;
        for (int k = 0; k < RepeatsFor(); ++k) {
            const Clock::time_point start = Clock::now();
            copy.TakeCapture(capture);
            ms.push_back(Ms(Clock::now() - start));
            benchmark::DoNotOptimize(copy.Signals().front()->Values());
        }
        return Median(std::move(ms));
    }

    void Summarise(Result& r) const {
        r.latency = SpreadOf(m_latency);
        r.queued = SpreadOf(m_queued);
        r.taking = SpreadOf(m_taking);
        r.waiting = SpreadOf(m_waiting);
        r.painting = SpreadOf(m_painting);
        r.shown = static_cast<int>(m_latency.size());
        r.skipped = m_skipped;
        if (r.shown > 0) {
            r.paintsPerShown = static_cast<double>(m_paints) / r.shown;
            r.windowCpuMs = (m_cpuEnd - m_cpuStart) / r.shown;
        }
    }

    const int64_t m_samples;
    const bool m_oneAtATime;
    const bool m_company;
    CCaptureLink* m_engine = nullptr;
    std::mutex m_lock;
    std::unordered_map<int32_t, Passage> m_passages; // guarded by m_lock
    // User-interface thread only.
    int m_seen = 0;
    int m_skipped = 0;
    int m_paints = 0; // after the warm-up
    double m_cpuStart = 0;
    double m_cpuEnd = 0;
    int32_t m_lastNumber = -1;
    Clock::time_point m_lastShown;
    std::vector<double> m_latency, m_queued, m_taking, m_waiting, m_painting;
};

void MeasureLatency(benchmark::State& state, Mode mode) {
    const int64_t n = state.range(0);
    for (auto _ : state) {
        Result r;
        std::string error;
        LatencyRun run(n, mode);
        if (!run.Run(r, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        state.SetIterationTime(r.latency.p99 / 1000.0);
        state.counters["p50_ms"] = r.latency.p50;
        state.counters["p99_ms"] = r.latency.p99;
        state.counters["ref_ms"] = r.Reference();
        state.counters["extract_ms"] = r.extractMs;
        state.counters["paint_ms"] = r.paintMs;
        state.counters["p99_per_ref"] = r.Reference() > 0 ? r.latency.p99 / r.Reference() : 0;
        state.counters["alone_p99_ms"] = r.alone.p99;
        state.counters["shown"] = r.shown;
        state.counters["skipped"] = r.skipped;
        state.counters["paints_per_shown"] = r.paintsPerShown;
        state.counters["window_cpu_ms"] = r.windowCpuMs;
        g_results[{mode, n}] = r;
    }
}

void BM_CaptureToScreen(benchmark::State& state) {
    MeasureLatency(state, kContinuous);
}

// Not a goal: how much of the latency the next capture's arrival costs.
void BM_CaptureToScreenOneAtATime(benchmark::State& state) {
    MeasureLatency(state, kOneAtATime);
}

void BM_CaptureToScreenWithCompany(benchmark::State& state) {
    MeasureLatency(state, kCompany);
}

void Sizes(benchmark::internal::Benchmark* b) {
    for (int64_t n : g_sizes) {
        b->Arg(n);
    }
}

void PrintTables(int mode) {
    std::printf("%10s %8s %8s %10s %10s %8s %8s\n", "samples", "p50", "p99", "reference", "p99/ref",
                "shown", "skipped");
    for (const auto& [key, r] : g_results) {
        if (key.first != mode) {
            continue;
        }
        std::printf("%10lld %8.2f %8.2f %10.2f %10.2f %8d %8d   (reference: taking %.2f + "
                    "paint %.2f)\n",
                    static_cast<long long>(key.second), r.latency.p50, r.latency.p99, r.Reference(),
                    r.Reference() > 0 ? r.latency.p99 / r.Reference() : 0.0, r.shown, r.skipped,
                    r.extractMs, r.paintMs);
    }
    std::printf(" the same work alone, %s, p50 / p99 (ms), and the latency's p99 against it:\n",
                "taking and paint one after the other as often as captures were shown");
    std::printf("%10s %16s %10s\n", "samples", "alone", "p99/alone");
    for (const auto& [key, r] : g_results) {
        if (key.first != mode) {
            continue;
        }
        std::printf("%10lld %7.2f / %6.2f %10.2f\n", static_cast<long long>(key.second),
                    r.alone.p50, r.alone.p99, r.alone.p99 > 0 ? r.latency.p99 / r.alone.p99 : 0.0);
    }
    std::printf(" the view's paints per capture shown, and the window's thread's processor time "
                "per capture shown (ms):\n");
    std::printf("%10s %8s %10s\n", "samples", "paints", "window");
    for (const auto& [key, r] : g_results) {
        if (key.first != mode) {
            continue;
        }
        std::printf("%10lld %8.2f %10.2f\n", static_cast<long long>(key.second), r.paintsPerShown,
                    r.windowCpuMs);
    }
    std::printf(" where it goes, p50 / p99 (ms):\n");
    std::printf("%10s %16s %16s %16s %16s\n", "samples", "queued call", "taking", "until paint",
                "paint");
    for (const auto& [key, r] : g_results) {
        if (key.first != mode) {
            continue;
        }
        std::printf("%10lld %7.2f / %6.2f %7.2f / %6.2f %7.2f / %6.2f %7.2f / %6.2f\n",
                    static_cast<long long>(key.second), r.queued.p50, r.queued.p99, r.taking.p50,
                    r.taking.p99, r.waiting.p50, r.waiting.p99, r.painting.p50, r.painting.p99);
    }
}

void PrintSummary(const RatioReporter&) {
    if (g_results.empty()) {
        return;
    }
    std::printf("\ncapture to screen, %dx%d view of 32 rows fitted to the capture, engine fed "
                "over loopback by a simulated analyzer %s, in ms:\n",
                kWidth, kHeight,
                g_simInProcess ? "on threads of this process"
                               : "in a process of its own at the lowest priority");
    PrintTables(kContinuous);
    std::printf("goals: p99 / reference at most 1.3; p99 under 15 ms at 2^20 samples\n");
    const auto measured = [](int mode) {
        return std::any_of(g_results.begin(), g_results.end(),
                           [mode](const auto& entry) { return entry.first.first == mode; });
    };
    if (measured(kOneAtATime)) {
        std::printf("\nthe same with the engine arming again only once a capture is shown, so "
                    "that none streams in meanwhile (no goal; what the arrival costs):\n");
        PrintTables(kOneAtATime);
    }
    if (measured(kCompany)) {
        std::printf("\nthe same, captures back to back, with the History bar taking each and a "
                    "UART decoder decoding each shown (goals: p99 at most 1.3 of the work's own "
                    "p99 alone, median within 1.2 of its median):\n");
        PrintTables(kCompany);
    }
}

// Takes the options of this program out of argv; false when one is malformed.
bool TakeOptions(int& argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--sim-in-process") == 0) {
            g_simInProcess = true;
        } else if (std::strcmp(arg, "--sizes=small") == 0) {
            g_sizes = {g_sizes.front()};
        } else if (std::strncmp(arg, "--samples-log2=", 15) == 0) {
            const int log2 = std::atoi(arg + 15);
            if (log2 < 1 || log2 > 26) {
                std::fprintf(stderr, "--samples-log2 wants 1 to 26\n");
                return false;
            }
            g_sizes = {int64_t{1} << log2};
        } else if (std::strncmp(arg, "--captures=", 11) == 0) {
            g_captures = std::atoi(arg + 11);
            if (g_captures <= 0) {
                std::fprintf(stderr, "--captures wants a count above 0\n");
                return false;
            }
        } else {
            continue;
        }
        TakeArgument(argc, argv, i);
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (!TakeOptions(argc, argv)) {
        return 1;
    }
    // Before any thread exists: a namespace is entered by the calling thread alone.
    TryPrivateNetwork();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    // Registered here: the sizes depend on the command line.
    BENCHMARK(BM_CaptureToScreen)
        ->Apply(Sizes)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    BENCHMARK(BM_CaptureToScreenWithCompany)
        ->Apply(Sizes)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    BENCHMARK(BM_CaptureToScreenOneAtATime)
        ->Apply(Sizes)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    return RunAndReport(argc, argv, PrintSummary);
}
