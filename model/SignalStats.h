// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Statistics of one row's runs over a span of samples, walked edge by edge through the
// signal's change summary, so that a quiet stretch costs nothing: for one bit the high and low
// times, the period (rising edge to rising edge) and the duty cycle; for a bus the number of
// changes, the run lengths and the distinct values; and a histogram of any one quantity. A
// store of one bit a sample is read 64 samples a word instead, its edges found in vectors.
// Plain functions and a resumable builder, on the thread that may read the values (a signal's:
// the user-interface thread; a copy's: any); a long one-bit walk spreads itself over threads
// of its own while the caller waits.
//
// The span is the samples first..last, both included. A run counts when both its ends are
// edges inside the span (an edge at first counts: a marker set on an edge measures from it),
// so a run cut by the span's or the capture's ends is never counted. A row is the whole value
// or one lane (model/SignalSearch.h).

#include "model/SignalValues.h"

#include <cstdint>
#include <limits>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class CChangeIndex;
class CSignal;

// count, minimum, mean, maximum and standard deviation (of the population) of one quantity,
// with the first sample of an instance of the minimum and of the maximum (-1 when count is 0).
struct RunStats {
    int64_t count = 0;
    double min = 0;
    double max = 0;
    double mean = 0;
    double stddev = 0;
    int32_t minAt = -1;
    int32_t maxAt = -1;

    // Adds one instance that starts at sample `at`.
    void Add(double value, int32_t at) {
        ++count;
        if (count == 1 || value < min) {
            min = value;
            minAt = at;
        }
        if (count == 1 || value > max) {
            max = value;
            maxAt = at;
        }
        if (count == 1) {
            m_shift = value;
        }
        const double d = value - m_shift;
        m_sum += d;
        m_squares += d * d;
    }
    // Turns the sums into mean and deviation; once, after the last Add (or Merge).
    void Finish();
    // Takes in the instances other counted, which are not this one's; of equal extremes the
    // earlier instance stays, as Add keeps the first.
    void Merge(const RunStats& other);

private:
    // Sums of the values less the first, which keeps the deviation exact enough for millions
    // of runs of millions of samples at the cost of two multiply-adds an instance.
    double m_shift = 0;
    double m_sum = 0;
    double m_squares = 0;
};

enum class Quantity { High, Low, Period, Duty, Run };

// A one-bit row: every quantity in samples but the duty cycle, in percent of its period (the
// high time that starts at a rising edge over the period from that edge).
struct BitStats {
    RunStats high;
    RunStats low;
    RunStats period;
    RunStats duty;
    int64_t edges = 0; // edges inside the span
};

// A bus: how often the value changes, the lengths of its whole runs, and the values seen in
// the span (cut runs included) with how many runs of each, most first (equal counts by value),
// at most kMaxValues of them; otherwise moreValues says how many were left out.
struct BusStats {
    static constexpr size_t kMaxValues = 256;
    int64_t changes = 0;
    RunStats runs;
    std::vector<std::pair<uint32_t, int64_t>> values;
    int64_t moreValues = 0;
};

struct Histogram;

// What a walk reads: a signal's values with their change summary, or a copy made for a walk
// on another thread (a store of one bit a sample needs no summary).
struct RunSource {
    SignalValues values;
    const CChangeIndex* changes = nullptr; // null only with bits
    const uint64_t* bits = nullptr; // one bit a sample, sample i at bit i % 64 of word i / 64
    int32_t count = 0;              // samples the walk may read
    int32_t numBits = 1;
    // The signal's own values, which may be walked while the summary describes them.
    static RunSource Of(const CSignal& signal);
};

// Walks the runs of a row over a span in steps of a bounded number of edges, so that a caller
// on the window's thread can measure a long span between its frames. Keeps a reference to the
// signal: the signal must not change while it walks.
class CRunWalker {
public:
    // Makes BitStats for a one-bit row (MeasuredAsBit), BusStats for any other.
    CRunWalker(const CSignal& signal, int32_t lane, int32_t first, int32_t last);
    CRunWalker(const RunSource& source, int32_t lane, int32_t first, int32_t last);
    // Instead of statistics, counts the instances of quantity into the bins of histogram,
    // which must outlive the walk (see MeasureHistogram).
    CRunWalker(const CSignal& signal, int32_t lane, int32_t first, int32_t last, Quantity quantity,
               Histogram& histogram);
    CRunWalker(const RunSource& source, int32_t lane, int32_t first, int32_t last,
               Quantity quantity, Histogram& histogram);
    // Takes up to `edges` more edges; true once the span is done.
    bool Step(int64_t edges);
    bool Done() const { return m_done; }
    // How far the walk has come, 0..1.
    double Progress() const;

    // The results once Done.
    const BitStats& Bits() const { return m_bits; }
    const BusStats& Bus() const { return m_bus; }
    bool IsBit() const { return m_isBit; }

private:
    void Finish();
    // Called for every edge j inside the span, in order, with the row's value there.
    void Edge(int32_t j, uint32_t now);
    // Step over a store of one bit a sample, a word at a time.
    bool StepBits(const uint64_t* words, int64_t edges);
    // The same for the statistics alone, into whole-number sums.
    bool StepBitSums(const uint64_t* words, int64_t edges);
    // Sums of one quantity in whole samples: exact, since the runs (and the periods) of a span
    // never overlap and so add up to at most its length.
    struct Sums {
        int64_t count = 0;
        uint64_t sum = 0;
        uint64_t squares = 0;
        int64_t min = std::numeric_limits<int64_t>::max();
        int64_t max = -1;
        int32_t minAt = -1;
        int32_t maxAt = -1;
        void Add(int64_t value, int32_t at) {
            ++count;
            sum += static_cast<uint64_t>(value);
            squares += static_cast<uint64_t>(value * value);
            // A new minimum or maximum is rare after the first few: a branch that is
            // foreseen costs less than moving both values every time.
            if (value < min) {
                min = value;
                minAt = at;
            }
            if (value > max) {
                max = value;
                maxAt = at;
            }
        }
        RunStats Stats() const;
        void Merge(const Sums& other);
    };
    friend BitStats MeasureBitsAside(const RunSource& source, int32_t first, int32_t last,
                                     unsigned threads);
    // One instance of a quantity that starts at sample at.
    void Take(Quantity quantity, double value, int32_t at);
    uint32_t RowValue(int32_t i) const;

    RunSource m_source;
    uint32_t m_mask = 0;
    bool m_isBit = false;
    int32_t m_first = 0;
    int32_t m_last = -1;
    int32_t m_at = 0;        // edges up to here were taken
    int32_t m_lastEdge = -1; // the latest edge inside the span
    int32_t m_lastRise = -1; // the latest rising edge inside the span
    int64_t m_riseHigh = -1; // the high time that started at m_lastRise, once it ended
    int32_t m_lane = -1;
    bool m_done = false;
    BitStats m_bits;
    BusStats m_bus;
    std::unordered_map<uint32_t, int64_t> m_seen; // runs of each value, for a bus
    Histogram* m_histogram = nullptr;
    Quantity m_quantity = Quantity::High;
    bool m_summed = false; // the statistics are in the sums below
    Sums m_highSums;
    Sums m_lowSums;
    Sums m_periodSums;
};

// The whole walk at once; a long span of a one-bit store in stretches on several threads.
BitStats MeasureBits(const CSignal& signal, int32_t lane, int32_t first, int32_t last);
// The walk of a store of one bit a sample (source.bits) in `threads` stretches of whole words,
// each on a thread of its own but the first, which the caller's takes: the same counts,
// extremes and places as one walk, the means and deviations to rounding.
BitStats MeasureBitsAside(const RunSource& source, int32_t first, int32_t last, unsigned threads);
BusStats MeasureBus(const CSignal& signal, int32_t lane, int32_t first, int32_t last);
// Whether a row is measured as one bit: a lane, or a signal one bit wide.
bool MeasuredAsBit(const CSignal& signal, int32_t lane);
bool MeasuredAsBit(int32_t numBits, int32_t lane);

// Bins over the instances of one quantity: bin k holds the values in
// [lo + k * width, lo + (k + 1) * width), the last one its upper end too, so that every value
// from stats.min to stats.max lies in exactly one bin; at[k] is the first sample of the first
// instance in bin k (-1 for an empty bin).
struct Histogram {
    double lo = 0;
    double width = 1;
    std::vector<int64_t> counts;
    std::vector<int32_t> at;

    // The bin that holds value (clamped into the bins).
    size_t BinOf(double value) const;
};

// Empty bins for the instances of quantity that stats describe: at most maxBins, and one
// sample wide at least for the quantities counted in samples; none when stats count none.
Histogram HistogramBins(Quantity quantity, const RunStats& stats, size_t maxBins = 64);
// The bins of quantity over the span, given its statistics from the same span, filled.
Histogram MeasureHistogram(const CSignal& signal, int32_t lane, int32_t first, int32_t last,
                           Quantity quantity, const RunStats& stats, size_t maxBins = 64);

// A quantity's name as the console prints it: "high", "low", "period", "duty", "run".
const char* QuantityName(Quantity quantity);
