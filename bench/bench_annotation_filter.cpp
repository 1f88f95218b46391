// SPDX-License-Identifier: GPL-3.0-or-later
// Filtering the annotations of the decode benchmark's UART line (2,121,243 of them: start bit,
// eight data bits, the byte and the stop bit of each frame of "The quick brown fox ...",
// built here with the texts and classes the uart decoder gives, since decoding them takes
// longer than the rest of the suite) by a substring, as the Decoded Data dock does, against
// `grep -c -i -F` of the same texts written to a file one annotation a line, in the same run;
// and how long the first screen of matches takes. Absolute times on shared machines are
// noise; the figures that count are printed at the end (grep's time over the filter's; the
// goal is 1 or more, and the first screen within a frame, 16 ms).
//
// `--size=small` filters 2^16 annotations (a smoke run).

#include "model/AnnotationSearch.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

size_t g_annotations = 2121243;
const char* const kFind = "6f"; // the byte of each 'o'
bool g_failed = false;
std::vector<double> g_filter, g_grep, g_first;
size_t g_found = 0, g_grepFound = 0;

std::string Dir() {
    static const std::string dir = [] {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "korvane-benchXXXXXX").string();
        return std::string(::mkdtemp(tmpl.data()));
    }();
    return dir;
}

const std::shared_ptr<const CAnnotationList>& List() {
    static const std::shared_ptr<const CAnnotationList> list = [] {
        const std::string text = "The quick brown fox jumps over the lazy dog. 0123456789\r\n";
        CAnnotationRow data("UART: RX data"), bits("UART: RX bits");
        data.SetDecoder("uart", {"rx-data", "tx-data", "rx-start", "tx-start", "rx-parity-ok",
                                 "tx-parity-ok", "rx-parity-err", "tx-parity-err", "rx-stop",
                                 "tx-stop", "rx-warning", "tx-warning", "rx-data-bit"});
        bits.SetDecoder("uart", {});
        FILE* out = std::fopen((Dir() + "/texts.txt").c_str(), "w");
        const double bit = 1e6 / 115200;
        size_t n = 0;
        const auto add = [&](CAnnotationRow& row, double s, double e, int32_t c,
                             std::vector<std::string> texts) {
            if (n++ >= g_annotations)
                return;
            for (size_t k = 0; k < texts.size(); ++k)
                std::fprintf(out, k + 1 < texts.size() ? "%s\t" : "%s\n", texts[k].c_str());
            row.Add(uint64_t(s), uint64_t(e), c, texts);
        };
        for (size_t f = 0; n < g_annotations; ++f) {
            const double at = double(f) * 10 * bit;
            const auto byte = static_cast<uint8_t>(text[f % text.size()]);
            add(data, at, at + bit, 2, {"Start bit", "Start", "S"});
            for (int b = 0; b < 8; ++b)
                add(bits, at + (1 + b) * bit, at + (2 + b) * bit, 12,
                    {std::to_string((byte >> b) & 1)});
            char hex[4];
            std::snprintf(hex, sizeof hex, "%02X", byte);
            add(data, at + bit, at + 9 * bit, 0, {hex});
            add(data, at + 9 * bit, at + 10 * bit, 8, {"Stop bit", "Stop", "T"});
        }
        std::fclose(out);
        data.Finish();
        bits.Finish();
        auto track = std::make_shared<AnnotationTrack>();
        track->rows.push_back(std::move(data));
        track->rows.push_back(std::move(bits));
        return std::make_shared<const CAnnotationList>(CAnnotationList::Tracks{track});
    }();
    return list;
}

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// grep's count of the lines that hold the text, in any case; false when it cannot run.
bool Grep(size_t& found) {
    const std::string input = Dir() + "/texts.txt", output = Dir() + "/count.txt";
    const char* argv[] = {"grep", "-c", "-i", "-F", kFind, input.c_str(), nullptr};
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, output.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, "grep", &files, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&files);
    int status = 0;
    if (rc != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) > 1)
        return false;
    FILE* f = std::fopen(output.c_str(), "r");
    unsigned long long n = 0;
    const bool read = f != nullptr && std::fscanf(f, "%llu", &n) == 1;
    if (f != nullptr)
        std::fclose(f);
    found = size_t(n);
    return read;
}

void BM_Filter(benchmark::State& state) {
    const auto& list = List();
    CAnnotationFilter filter;
    std::string error;
    filter.Parse(kFind, error);
    for (auto _ : state) {
        const double start = Now();
        const std::vector<AnnotationRef> found = SearchAnnotations(*list, filter, {});
        const double took = Now() - start;
        g_filter.push_back(took);
        g_found = found.size();
        state.SetIterationTime(took);
    }
}

// The search as the dock runs it, on its own thread: the time until a screen of matches (40
// rows) can be taken.
void BM_FirstScreen(benchmark::State& state) {
    const auto& list = List();
    CAnnotationFilter filter;
    std::string error;
    filter.Parse(kFind, error);
    for (auto _ : state) {
        const double start = Now();
        CAnnotationSearch search(list, filter, {}, {});
        std::vector<AnnotationRef> found;
        while (found.size() < 40 && !search.Take(found)) {
        }
        const double took = Now() - start;
        g_first.push_back(took);
        state.SetIterationTime(took);
    }
}

void BM_Grep(benchmark::State& state) {
    List();
    for (auto _ : state) {
        const double start = Now();
        if (!Grep(g_grepFound)) {
            state.SkipWithError("grep failed");
            g_failed = true;
            return;
        }
        const double took = Now() - start;
        g_grep.push_back(took);
        state.SetIterationTime(took);
    }
}

BENCHMARK(BM_Filter)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstScreen)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Grep)->UseManualTime()->Unit(benchmark::kMillisecond);

double Median(std::vector<double> v) {
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--size=small") == 0)
            g_annotations = size_t{1} << 16;
        else
            args.push_back(argv[i]);
    }
    int n = int(args.size());
    benchmark::Initialize(&n, args.data());
    if (benchmark::ReportUnrecognizedArguments(n, args.data()))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    if (!g_filter.empty() && !g_grep.empty()) {
        if (g_found != g_grepFound) {
            std::fprintf(stderr, "the filter found %zu, grep %zu\n", g_found, g_grepFound);
            g_failed = true;
        }
        std::printf("filter of %zu annotations by \"%s\" (%zu found): grep/filter time %.2f; "
                    "first screen %.2f ms\n",
                    List()->Size(), kFind, g_found, Median(g_grep) / Median(g_filter),
                    Median(g_first) * 1e3);
    }
    std::filesystem::remove_all(Dir());
    return g_failed ? 1 : 0;
}
