// SPDX-License-Identifier: GPL-3.0-or-later
// The capture receive path against a bare receive loop, both fed by the simulated analyzer
// over loopback with the same datagrams at the same rate in the same run. The analyzer free
// runs towards whoever sends it the first command, so the engine is measured exactly as it
// runs (arm, receive burst, reassembly, publish, 10 ms pause, arm again).
//
// Figures printed at the end:
//  - throughput at the rates analyzers send at: engine datagrams/s over bare-loop
//    datagrams/s (goal >= 0.9), with the datagrams each of them lost; and the same flat out;
//  - faults: the paced 2^20 run with 5 % of the datagrams duplicated and 5 % reordered (none
//    lost), its complete captures per second over those of the run without faults (goal
//    >= 0.9);
//  - gigabit: 2^20 x 32-bit captures back to back at 114,000 datagrams/s for 10 s, captures
//    lost per run (goal: none in 5 runs of 5).
// Everything stays on 127.0.0.1; the program moves into a private network namespace first
// when it may.

#include "bench/PrivateNetwork.h"
#include "link/CaptureLink.h"
#include "platform/Sleep.h"
#include "sim/SimAnalyzer.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Outcome {
    double seconds = 0;
    uint64_t received = 0, published = 0, sentDatagrams = 0, sentCaptures = 0;
    double Rate() const { return seconds > 0 ? double(received) / seconds : 0; }
    uint64_t LostDatagrams() const { return sentDatagrams - std::min(sentDatagrams, received); }
};

std::map<std::string, Outcome> g_outcomes;

struct Faults {
    double duplicate = 0, reorder = 0;
};

SimOptions FreeRun(int b7, double rate, double seconds, Faults faults = {}) {
    SimOptions o;
    o.bindAddress = "127.0.0.1";
    o.discoveryPort = 0;
    o.b6 = 2;
    o.b7 = b7;
    o.pattern = "counter";
    o.freeRunRate = rate;
    o.freeRunSeconds = seconds;
    o.freeRunTarget = ""; // towards the first commander
    o.duplicate = faults.duplicate;
    o.reorder = faults.reorder;
    return o;
}

Outcome RunEngine(int b7, double rate, double seconds, Faults faults = {}) {
    SimAnalyzer sim(FreeRun(b7, rate, seconds, faults));
    Outcome r;
    if (!sim.Start())
        return r;
    CCaptureLink link;
    link.SetAnalyzer("127.0.0.1", sim.CommandPort());
    if (!link.Start())
        return r;
    // Count from the first datagram the sender put out until the engine has taken the last.
    while (sim.DatagramsSent() == 0)
        SleepMs(1);
    Clock::time_point start = Clock::now();
    SleepMs(int(seconds * 1000));
    uint64_t last = ~uint64_t{0};
    Clock::time_point end = Clock::now();
    while (link.DatagramsAccepted() != last) { // drained when nothing arrives for 50 ms
        last = link.DatagramsAccepted();
        end = Clock::now();
        SleepMs(50);
    }
    r.seconds = std::chrono::duration<double>(end - start).count();
    r.received = link.DatagramsAccepted();
    r.published = link.CapturesPublished();
    link.RequestStop();
    sim.Stop();
    r.sentDatagrams = sim.DatagramsSent();
    r.sentCaptures = sim.CapturesSent();
    return r;
}

Outcome RunBare(int b7, double rate, double seconds) {
    SimAnalyzer sim(FreeRun(b7, rate, seconds));
    Outcome r;
    if (!sim.Start())
        return r;
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    int want = CCaptureLink::kWantedReceiveBuffer;
    if (setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &want, sizeof want) != 0)
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &want, sizeof want);
    timeval tv{0, 50 * 1000};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(sim.CommandPort());
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    const uint8_t arm[2] = {0xE2, 0xC2};
    sendto(fd, arm, sizeof arm, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    uint8_t buffer[CCaptureLink::kReceiveBytes];
    Clock::time_point start{}, end{};
    bool started = false;
    Clock::time_point give_up = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                   std::chrono::duration<double>(seconds + 5));
    while (Clock::now() < give_up) {
        ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n < 0) {
            if (started && sim.DatagramsSent() > 0 &&
                Clock::now() - end > std::chrono::milliseconds(50))
                break;
            continue;
        }
        if (!started) {
            start = Clock::now();
            started = true;
        }
        end = Clock::now();
        benchmark::DoNotOptimize(buffer[7]);
        ++r.received;
    }
    close(fd);
    sim.Stop();
    r.seconds = std::chrono::duration<double>(end - start).count();
    r.sentDatagrams = sim.DatagramsSent();
    r.sentCaptures = sim.CapturesSent();
    return r;
}

void Report(benchmark::State& state, const std::string& key, const Outcome& r) {
    g_outcomes[key] = r;
    state.SetIterationTime(r.seconds);
    state.counters["dgram_per_s"] = r.Rate();
    state.counters["captures_per_s"] = r.seconds > 0 ? double(r.published) / r.seconds : 0;
    state.counters["lost_dgrams"] = double(r.LostDatagrams());
    state.counters["lost_captures"] =
        r.published ? double(r.sentCaptures - std::min(r.sentCaptures, r.published)) : 0;
}

// Paced runs: the rates a real analyzer sends at. A small capture is sent once per arm, and
// the engine pauses 10 ms after every capture, so 4096-sample captures come at most about 99
// times a second; 2^20-sample captures come back to back at gigabit rate.
struct Paced {
    int b7;
    double rate;
};
constexpr Paced kPaced[] = {{12, 1200}, {20, 114'000}};
constexpr double kPacedSeconds = 3;
// Flat out: the sender as fast as it can, so the receivers set the throughput (and lose).
constexpr double kFlatOut = 2'000'000;
constexpr double kFlatOutSeconds = 2;

std::string Key(const char* what, int b7, const char* how) {
    return std::string(what) + std::to_string(b7) + how;
}

void BM_BareLoop(benchmark::State& state) {
    const Paced p = kPaced[state.range(0)];
    for (auto _ : state)
        Report(state, Key("bare", p.b7, "paced"), RunBare(p.b7, p.rate, kPacedSeconds));
}

void BM_Engine(benchmark::State& state) {
    const Paced p = kPaced[state.range(0)];
    for (auto _ : state)
        Report(state, Key("engine", p.b7, "paced"), RunEngine(p.b7, p.rate, kPacedSeconds));
}

void BM_BareLoopFlatOut(benchmark::State& state) {
    const int b7 = int(state.range(0));
    for (auto _ : state)
        Report(state, Key("bare", b7, "flat"), RunBare(b7, kFlatOut, kFlatOutSeconds));
}

void BM_EngineFlatOut(benchmark::State& state) {
    const int b7 = int(state.range(0));
    for (auto _ : state)
        Report(state, Key("engine", b7, "flat"), RunEngine(b7, kFlatOut, kFlatOutSeconds));
}

void BM_EngineFaults(benchmark::State& state) {
    const Paced p = kPaced[1];
    for (auto _ : state)
        Report(state, Key("faults", p.b7, "paced"),
               RunEngine(p.b7, p.rate, kPacedSeconds, Faults{0.05, 0.05}));
}

constexpr double kGigabit = 114'000;
constexpr int kGigabitRuns = 5;
int g_gigabitRun = 0; // repetitions call the benchmark anew

void BM_EngineGigabit(benchmark::State& state) {
    for (auto _ : state)
        Report(state, "gigabit" + std::to_string(g_gigabitRun++), RunEngine(20, kGigabit, 10));
}

BENCHMARK(BM_BareLoop)
    ->DenseRange(0, 1)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Engine)->DenseRange(0, 1)->Iterations(1)->UseManualTime()->Unit(
    benchmark::kMillisecond);
BENCHMARK(BM_EngineFaults)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareLoopFlatOut)
    ->Arg(12)
    ->Arg(20)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineFlatOut)
    ->Arg(12)
    ->Arg(20)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineGigabit)
    ->Iterations(1)
    ->Repetitions(kGigabitRuns)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void PrintPair(const char* how, int b7, double rate) {
    const Outcome& bare = g_outcomes[Key("bare", b7, how)];
    const Outcome& engine = g_outcomes[Key("engine", b7, how)];
    if (bare.Rate() <= 0)
        return;
    std::printf("  2^%d x 32-bit, sent at %.0f dgram/s: engine %.0f dgram/s (%.1f captures/s), "
                "lost %llu dgrams; bare %.0f dgram/s, lost %llu dgrams; ratio %.3f\n",
                b7, rate, engine.Rate(), engine.seconds > 0 ? engine.published / engine.seconds : 0,
                (unsigned long long)engine.LostDatagrams(), bare.Rate(),
                (unsigned long long)bare.LostDatagrams(), engine.Rate() / bare.Rate());
}

void PrintSummary() {
    std::printf("\nreceive path against a bare receive loop (same sender, same run)\n");
    std::printf(" paced:\n");
    for (const Paced& p : kPaced)
        PrintPair("paced", p.b7, p.rate);
    const Outcome& plain = g_outcomes[Key("engine", 20, "paced")];
    const Outcome& faulty = g_outcomes[Key("faults", 20, "paced")];
    if (plain.published > 0 && plain.seconds > 0 && faulty.seconds > 0) {
        const double cleanRate = double(plain.published) / plain.seconds;
        const double faultyRate = double(faulty.published) / faulty.seconds;
        std::printf(" 2^20 x 32-bit with 5 %% duplicated and 5 %% reordered: %.1f complete "
                    "captures/s of %llu sent, against %.1f/s without faults; ratio %.3f "
                    "(goal >= 0.9)\n",
                    faultyRate, (unsigned long long)faulty.sentCaptures, cleanRate,
                    faultyRate / cleanRate);
    }
    std::printf(" flat out (the engine pauses 10 ms after every capture by design):\n");
    for (int b7 : {12, 20})
        PrintPair("flat", b7, kFlatOut);
    int clean = 0;
    std::printf("2^20 x 32-bit back to back at %.0f dgram/s for 10 s:\n", kGigabit);
    for (int run = 0; run < kGigabitRuns; ++run) {
        auto it = g_outcomes.find("gigabit" + std::to_string(run));
        if (it == g_outcomes.end())
            continue;
        const Outcome& r = it->second;
        uint64_t lost = r.sentCaptures - std::min(r.sentCaptures, r.published);
        clean += lost == 0;
        std::printf("  run %d: %llu captures sent, %llu published, %llu lost\n", run + 1,
                    (unsigned long long)r.sentCaptures, (unsigned long long)r.published,
                    (unsigned long long)lost);
    }
    std::printf("  runs without a lost capture: %d of %d\n", clean, kGigabitRuns);
}

} // namespace

int main(int argc, char** argv) {
    TryPrivateNetwork();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintSummary();
    return 0;
}
