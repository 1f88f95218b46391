// SPDX-License-Identifier: GPL-3.0-or-later
// Decoding a UART line at 115200 baud sampled at 1 MHz over 2^24 samples: Korvane's decode of
// the document (its words taken out, decoded, the annotations written out) against sigrok-cli
// decoding the document's own value change dump with the same decoder, reading the file
// included, both in this run. Absolute times on shared machines are noise; the figure that
// counts is the ratio printed at the end, sigrok-cli's time over Korvane's (1.0 = as fast, the
// goal is 1.0 or more), in wall-clock time and in processor time (sigrok-cli's as the system
// counts its process, Korvane's as this process's, the library's decode thread included).
//
// `--size=small` decodes 2^16 samples (a smoke run).

#include "decode/AnnotationWriter.h"
#include "decode/DecodeRun.h"
#include "decode/DecoderLibrary.h"
#include "decode/DocumentWords.h"
#include "model/KorvaneDoc.h"
#include "model/VcdWriter.h"
#include "tests/support/SerialLines.h"

#include "bench/BenchArgs.h"
#include "bench/BenchDir.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

int64_t g_samples = int64_t{1} << 24;
constexpr double kSamplesPerBit = 1e6 / 115200;
const char* const kSpec = "uart:rx=0:baudrate=115200";

struct Times {
    std::vector<double> wall, cpu;
    size_t annotations = 0;
};
Times g_korvane, g_sigrok;
bool g_failed = false; // a run that could not measure fails the program, smoke runs included

// A document of one line, rx on bit 0, carrying text without a pause; and its dump beside it
// (one-bit lines only, which is what sigrok-cli's dump reader takes).
const CKorvaneDoc& Document() {
    static const CKorvaneDoc* doc = [] {
        CLineWriter lines;
        const std::string text = "The quick brown fox jumps over the lazy dog. 0123456789\r\n";
        for (size_t k = 0; lines.Now() + 12 * kSamplesPerBit < uint64_t(g_samples); ++k)
            UartFrame(lines, 0, static_cast<uint8_t>(text[k % text.size()]), kSamplesPerBit);
        lines.HoldUntil(uint64_t(g_samples));
        auto* d = new CKorvaneDoc;
        d->RemoveAllSignals();
        CSignal* rx = &d->AppendSignal();
        rx->m_name = u"rx";
        rx->SetField(0, 1);
        std::vector<uint32_t> values(lines.Words().size());
        std::transform(lines.Words().begin(), lines.Words().end(), values.begin(),
                       [](uint32_t w) { return w & 1u; });
        rx->SetValues(values.data(), static_cast<int32_t>(values.size()));
        SamplePeriod period;
        std::string error;
        if (!ParseSamplePeriod("1us", period, error) ||
            !CVcdWriter::Write(d->Signals(), BenchDir() + "/rx.vcd", error, period)) {
            std::fprintf(stderr, "cannot write the dump: %s\n", error.c_str());
            std::exit(1);
        }
        return d;
    }();
    return *doc;
}

double ProcessSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double Seconds(const timeval& t) {
    return double(t.tv_sec) + double(t.tv_usec) * 1e-6;
}

// Runs sigrok-cli on the dump with its output into out; its processor time in cpu.
bool RunSigrokCli(const std::string& out, double& cpu) {
    const std::string input = BenchDir() + "/rx.vcd";
    const char* argv[] = {"sigrok-cli",
                          "-I",
                          "vcd",
                          "-i",
                          input.c_str(),
                          "-P",
                          "uart:rx=rx:baudrate=115200",
                          "--protocol-decoder-samplenum",
                          nullptr};
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, out.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int rc =
        posix_spawnp(&pid, "sigrok-cli", &files, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&files);
    if (rc != 0)
        return false;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return false;
    cpu = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
    return true;
}

void BM_KorvaneDecode(benchmark::State& state) {
    const CKorvaneDoc& doc = Document();
    std::vector<DecodeSpecStep> steps;
    DecodeRequest request;
    request.stacks.resize(1);
    std::string error;
    if (!ParseDecodeSpec(kSpec, steps, error) ||
        !CDecoderLibrary::Resolve(steps, request.stacks[0], error)) {
        state.SkipWithError(error.c_str());
        g_failed = true;
        return;
    }
    request.samplePeriod = 1e-6;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const double cpu = ProcessSeconds();
        request.input = DocumentWords(doc);
        const DecodeResult result = RunDecode(request);
        if (result.AnyFailed() || !CAnnotationWriter::Write(result, "/dev/null", error)) {
            state.SkipWithError("the decode failed");
            g_failed = true;
            return;
        }
        g_korvane.cpu.push_back(ProcessSeconds() - cpu);
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        g_korvane.wall.push_back(wall);
        g_korvane.annotations = result.stacks[0].annotations.size();
        state.SetIterationTime(wall);
    }
}

void BM_SigrokCli(benchmark::State& state) {
    Document();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        double cpu = 0;
        if (!RunSigrokCli("/dev/null", cpu)) {
            state.SkipWithError("sigrok-cli failed (Debian package sigrok-cli)");
            g_failed = true;
            return;
        }
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        g_sigrok.wall.push_back(wall);
        g_sigrok.cpu.push_back(cpu);
        state.SetIterationTime(wall);
    }
}

BENCHMARK(BM_KorvaneDecode)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SigrokCli)->UseManualTime()->Unit(benchmark::kMillisecond);

double Median(std::vector<double> v) {
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void PrintRatios() {
    if (g_korvane.wall.empty() || g_sigrok.wall.empty())
        return;
    // What sigrok-cli printed, counted once outside the measured runs.
    double unused = 0;
    const std::string lines = BenchDir() + "/sigrok.txt";
    if (RunSigrokCli(lines, unused)) {
        FILE* f = std::fopen(lines.c_str(), "r");
        for (int c; f != nullptr && (c = std::fgetc(f)) != EOF;)
            g_sigrok.annotations += c == '\n';
        if (f != nullptr)
            std::fclose(f);
    }
    const double kw = Median(g_korvane.wall), kc = Median(g_korvane.cpu);
    const double sw = Median(g_sigrok.wall), sc = Median(g_sigrok.cpu);
    std::printf("UART decode of %lld samples: Korvane %.3f s wall, %.3f s cpu (%zu annotations); "
                "sigrok-cli %.3f s wall, %.3f s cpu (%zu annotations)\n",
                static_cast<long long>(g_samples), kw, kc, g_korvane.annotations, sw, sc,
                g_sigrok.annotations);
    std::printf("sigrok-cli/Korvane time ratio: wall %.2f, cpu %.2f\n", sw / kw, sc / kc);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    if (TakeFlag(argc, argv, "--size=small")) {
        g_samples = int64_t{1} << 16;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    std::string error;
    if (!CDecoderLibrary::Start(error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    PrintRatios();
    benchmark::Shutdown();
    std::filesystem::remove_all(BenchDir());
    return g_failed ? 1 : 0;
}
