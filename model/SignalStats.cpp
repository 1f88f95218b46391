// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/SignalStats.h"

#include "model/Signal.h"

#include <algorithm>
#include <cmath>

namespace {

uint32_t RowMask(int32_t lane) {
    if (lane < 0) {
        return 0xFFFFFFFFu;
    }
    return lane < 32 ? uint32_t{1} << lane : 0;
}

} // namespace

void RunStats::Add(double value, int32_t at) {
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

void RunStats::Finish() {
    if (count == 0) {
        mean = stddev = 0;
        return;
    }
    const auto n = static_cast<double>(count);
    mean = m_shift + m_sum / n;
    stddev = std::sqrt(std::max(0.0, (m_squares - m_sum * m_sum / n) / n));
}

bool MeasuredAsBit(const CSignal& signal, int32_t lane) {
    return lane >= 0 || signal.NumBits() == 1;
}

CRunWalker::CRunWalker(const CSignal& signal, int32_t lane, int32_t first, int32_t last)
    : m_signal(signal), m_mask(RowMask(lane)), m_isBit(MeasuredAsBit(signal, lane)), m_lane(lane) {
    // Values of a signal of one bit hold nothing above bit 0.
    if (lane < 0 && m_isBit) {
        m_mask = 1;
    }
    const int32_t count = signal.Changes().Count() == signal.Count() ? signal.Count() : 0;
    m_first = std::max(first, 0);
    m_last = std::min(last, count - 1);
    m_at = m_first;
    if (m_first > m_last) {
        Finish();
        return;
    }
    if (!m_isBit) {
        // The run that holds the span's first sample is seen, whole or not.
        ++m_seen[RowValue(m_first)];
    }
}

CRunWalker::CRunWalker(const CSignal& signal, int32_t lane, int32_t first, int32_t last,
                       Quantity quantity, Histogram& histogram)
    : CRunWalker(signal, lane, first, last) {
    m_histogram = &histogram;
    m_quantity = quantity;
}

uint32_t CRunWalker::RowValue(int32_t i) const {
    const uint32_t v = m_signal.Value(i) & m_mask;
    return m_lane >= 0 && m_lane < 32 ? v >> m_lane : v;
}

double CRunWalker::Progress() const {
    if (m_done || m_last < m_first) {
        return 1;
    }
    return static_cast<double>(m_at - m_first) / (static_cast<double>(m_last - m_first) + 1);
}

bool CRunWalker::Step(int64_t edges) {
    if (m_done) {
        return true;
    }
    const SignalValues values = m_signal.Values();
    if (const uint64_t* words = values.BitWords(); words != nullptr && m_mask == 1) {
        return StepBits(words, edges);
    }
    const CChangeIndex& changes = m_signal.Changes();
    for (int64_t taken = 0; taken < edges; ++taken) {
        // The first edge at or after m_at (sample 0 is never one).
        const int32_t j = changes.NextChange(values, std::max(m_at - 1, 0), m_mask);
        if (j > m_last) {
            m_at = m_last + 1;
            Finish();
            return true;
        }
        Edge(j, RowValue(j));
        m_at = j + 1;
    }
    return false;
}

bool CRunWalker::StepBits(const uint64_t* words, int64_t edges) {
    // Sixty-four samples a word: the edges of a word are its bits that differ from the bit
    // below (the word before's top bit below bit 0), found without reading a sample.
    int64_t taken = 0;
    int32_t j = std::max(m_at, 1);
    while (j <= m_last) {
        const auto k = static_cast<size_t>(j >> 6);
        const uint64_t w = words[k];
        const uint64_t below = k > 0 ? words[k - 1] >> 63 : (w & 1);
        uint64_t e = (w ^ ((w << 1) | below)) & (~uint64_t{0} << (j & 63));
        const int64_t wordLast = int64_t(k) * 64 + 63;
        if (m_last < wordLast) {
            e &= (uint64_t{2} << (m_last & 63)) - 1;
        }
        while (e != 0) {
            const auto at = static_cast<int32_t>(int64_t(k) * 64 + __builtin_ctzll(e));
            if (taken == edges) {
                m_at = at;
                return false;
            }
            Edge(at, static_cast<uint32_t>((w >> (at & 63)) & 1));
            ++taken;
            e &= e - 1;
        }
        j = static_cast<int32_t>(std::min<int64_t>(wordLast + 1, int64_t{m_last} + 1));
    }
    m_at = m_last + 1;
    Finish();
    return true;
}

void CRunWalker::Take(Quantity quantity, double value, int32_t at) {
    if (m_histogram != nullptr) {
        if (quantity == m_quantity) {
            const size_t k = m_histogram->BinOf(value);
            if (m_histogram->counts[k]++ == 0) {
                m_histogram->at[k] = at;
            }
        }
        return;
    }
    switch (quantity) {
    case Quantity::High:
        m_bits.high.Add(value, at);
        break;
    case Quantity::Low:
        m_bits.low.Add(value, at);
        break;
    case Quantity::Period:
        m_bits.period.Add(value, at);
        break;
    case Quantity::Duty:
        m_bits.duty.Add(value, at);
        break;
    case Quantity::Run:
        m_bus.runs.Add(value, at);
        break;
    }
}

void CRunWalker::Edge(int32_t j, uint32_t now) {
    if (m_isBit) {
        ++m_bits.edges;
        if (m_lastEdge >= 0) {
            const auto length = static_cast<double>(j - m_lastEdge);
            const bool wasHigh = now == 0;
            Take(wasHigh ? Quantity::High : Quantity::Low, length, m_lastEdge);
            if (wasHigh && m_lastEdge == m_lastRise) {
                m_riseHigh = j - m_lastEdge;
            }
        }
        if (now != 0) {
            if (m_lastRise >= 0) {
                const int32_t period = j - m_lastRise;
                Take(Quantity::Period, period, m_lastRise);
                if (m_riseHigh >= 0) {
                    Take(Quantity::Duty,
                         100.0 * static_cast<double>(m_riseHigh) / static_cast<double>(period),
                         m_lastRise);
                }
            }
            m_lastRise = j;
            m_riseHigh = -1;
        }
    } else {
        ++m_bus.changes;
        if (m_lastEdge >= 0) {
            Take(Quantity::Run, static_cast<double>(j - m_lastEdge), m_lastEdge);
        }
        if (m_histogram == nullptr) {
            ++m_seen[now];
        }
    }
    m_lastEdge = j;
}

void CRunWalker::Finish() {
    m_done = true;
    m_bits.high.Finish();
    m_bits.low.Finish();
    m_bits.period.Finish();
    m_bits.duty.Finish();
    m_bus.runs.Finish();
    if (m_isBit || m_histogram != nullptr) {
        return;
    }
    std::vector<std::pair<uint32_t, int64_t>> values(m_seen.begin(), m_seen.end());
    const auto byCount = [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    };
    const size_t kept = std::min(values.size(), BusStats::kMaxValues);
    std::partial_sort(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(kept),
                      values.end(), byCount);
    m_bus.moreValues = static_cast<int64_t>(values.size() - kept);
    values.resize(kept);
    m_bus.values = std::move(values);
    m_seen.clear();
}

BitStats MeasureBits(const CSignal& signal, int32_t lane, int32_t first, int32_t last) {
    CRunWalker walker(signal, lane, first, last);
    while (!walker.Step(int64_t{1} << 30)) {
    }
    return walker.Bits();
}

BusStats MeasureBus(const CSignal& signal, int32_t lane, int32_t first, int32_t last) {
    CRunWalker walker(signal, lane, first, last);
    while (!walker.Step(int64_t{1} << 30)) {
    }
    return walker.Bus();
}

size_t Histogram::BinOf(double value) const {
    if (counts.empty()) {
        return 0;
    }
    const double k = std::floor((value - lo) / width);
    if (!(k > 0)) {
        return 0;
    }
    return std::min(counts.size() - 1, static_cast<size_t>(std::min(k, 1e18)));
}

Histogram HistogramBins(Quantity quantity, const RunStats& stats, size_t maxBins) {
    Histogram h;
    if (stats.count == 0) {
        return h;
    }
    maxBins = std::max<size_t>(maxBins, 1);
    h.lo = stats.min;
    const double span = stats.max - stats.min;
    size_t bins = 1;
    if (quantity == Quantity::Duty) {
        bins = span > 0 ? maxBins : 1;
        h.width = span > 0 ? span / static_cast<double>(bins) : 1;
    } else {
        // Whole samples: a bin never splits one length, and never holds none of its own.
        const double lengths = span + 1;
        h.width = std::max(1.0, std::ceil(lengths / static_cast<double>(maxBins)));
        bins = static_cast<size_t>(std::ceil(lengths / h.width));
    }
    h.counts.assign(bins, 0);
    h.at.assign(bins, -1);
    return h;
}

Histogram MeasureHistogram(const CSignal& signal, int32_t lane, int32_t first, int32_t last,
                           Quantity quantity, const RunStats& stats, size_t maxBins) {
    Histogram h = HistogramBins(quantity, stats, maxBins);
    if (h.counts.empty()) {
        return h;
    }
    CRunWalker walker(signal, lane, first, last, quantity, h);
    while (!walker.Step(int64_t{1} << 30)) {
    }
    return h;
}

const char* QuantityName(Quantity quantity) {
    switch (quantity) {
    case Quantity::High:
        return "high";
    case Quantity::Low:
        return "low";
    case Quantity::Period:
        return "period";
    case Quantity::Duty:
        return "duty";
    case Quantity::Run:
        return "run";
    }
    return "";
}
