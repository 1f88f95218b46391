// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Console reporter that also keeps each benchmark's CPU time per iteration (the machines are
// shared, so wall time counts other people's work too); with repetitions, the median. The
// figures that count are ratios of two benchmarks measured in the same run.

#include <benchmark/benchmark.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            const std::string name = run.run_name.str();
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                m_seconds[name] = run.GetAdjustedCPUTime();
                m_wallSeconds[name] = run.GetAdjustedRealTime();
                m_fromMedian[name] = true;
            } else if (run.run_type == Run::RT_Iteration && !m_fromMedian[name]) {
                m_seconds[name] = run.GetAdjustedCPUTime();
                m_wallSeconds[name] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Throughput of subject over that of reference, both moving the same bytes: the ratio of
    // their times the other way round. Negative when either did not run.
    double ThroughputRatio(const std::string& subject, const std::string& reference) const {
        const auto s = m_seconds.find(subject);
        const auto r = m_seconds.find(reference);
        if (s == m_seconds.end() || r == m_seconds.end() || s->second <= 0)
            return -1;
        return r->second / s->second;
    }

    // Wall time of subject over that of reference: for work spread over threads other than
    // the calling one, whose processor time misses it. Negative when either did not run.
    double WallTimeRatio(const std::string& subject, const std::string& reference) const {
        const auto s = m_wallSeconds.find(subject);
        const auto r = m_wallSeconds.find(reference);
        if (s == m_wallSeconds.end() || r == m_wallSeconds.end() || r->second <= 0)
            return -1;
        return s->second / r->second;
    }

private:
    std::map<std::string, double> m_seconds;
    std::map<std::string, double> m_wallSeconds;
    std::map<std::string, bool> m_fromMedian;
};

// Runs the benchmarks the command line selects through a RatioReporter, then hands it to
// `report` for the figures of the run. 1 when an argument is not understood.
inline int RunAndReport(int argc, char** argv,
                        const std::function<void(const RatioReporter&)>& report) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    report(reporter);
    benchmark::Shutdown();
    return 0;
}

// The reference of the benchmarks that take a capture's values in one pass: memcpy of
// state.range(0) 32-bit words from source.
inline void CopyWords(benchmark::State& state, const void* source) {
    const auto bytes = static_cast<size_t>(4 * state.range(0));
    auto out = std::make_unique<uint8_t[]>(bytes);
    std::memcpy(out.get(), source, bytes);
    for (auto _ : state) {
        std::memcpy(out.get(), source, bytes);
        benchmark::DoNotOptimize(out.get());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}
