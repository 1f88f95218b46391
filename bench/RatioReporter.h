#pragma once
// Console reporter that also keeps each benchmark's CPU time per iteration (the machines are
// shared, so wall time counts other people's work too); with repetitions, the median. The
// figures that count are ratios of two benchmarks measured in the same run.

#include <benchmark/benchmark.h>

#include <map>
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
                m_fromMedian[name] = true;
            } else if (run.run_type == Run::RT_Iteration && !m_fromMedian[name]) {
                m_seconds[name] = run.GetAdjustedCPUTime();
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

private:
    std::map<std::string, double> m_seconds;
    std::map<std::string, bool> m_fromMedian;
};
