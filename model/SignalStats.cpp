// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/SignalStats.h"

// Built at -O3 (see model/CMakeLists.txt): the edge words of a one-bit store are found in
// vectors.
#include "model/Signal.h"
#include "platform/HotLoop.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <thread>

namespace {

// Bit b of out[i] is set where sample 64 * (first + i) + b differs from the one before it
// (sample 0 never does), for the words first..end - 1 of a store of one bit a sample.
KORVANE_AVX2_CLONE void EdgeWords(const uint64_t* words, size_t first, size_t end, uint64_t* out) {
    size_t i = first;
    if (i == 0 && i < end) {
        out[0] = words[0] ^ ((words[0] << 1) | (words[0] & 1));
        ++i;
    }
    for (; i < end; ++i) {
        out[i - first] = words[i] ^ ((words[i] << 1) | (words[i - 1] >> 63));
    }
}

uint32_t RowMask(int32_t lane) {
    if (lane < 0) {
        return 0xFFFFFFFFu;
    }
    return lane < 32 ? uint32_t{1} << lane : 0;
}

// What the whole pulses of a stretch add up to: pulse m rises at rises[m], falls at falls[m]
// and ends where the next rises, rises[m + 1]. Its high time and period go to highs and
// periods for the duty cycles.
struct PulseSums {
    uint64_t high = 0, highSquares = 0, low = 0, lowSquares = 0, period = 0, periodSquares = 0;
    int32_t minHigh = INT32_MAX, maxHigh = -1, minLow = INT32_MAX, maxLow = -1;
    int32_t minPeriod = INT32_MAX, maxPeriod = -1;
};

KORVANE_AVX2_CLONE PulseSums SumPulses(const int32_t* rises, const int32_t* falls, int32_t pulses,
                                       int32_t* highs, int32_t* periods) {
    PulseSums s;
    for (int32_t m = 0; m < pulses; ++m) {
        const int32_t h = falls[m] - rises[m];
        const int32_t l = rises[m + 1] - falls[m];
        const int32_t p = rises[m + 1] - rises[m];
        highs[m] = h;
        periods[m] = p;
        s.high += static_cast<uint64_t>(h);
        s.highSquares += static_cast<uint64_t>(int64_t{h} * h);
        s.low += static_cast<uint64_t>(l);
        s.lowSquares += static_cast<uint64_t>(int64_t{l} * l);
        s.period += static_cast<uint64_t>(p);
        s.periodSquares += static_cast<uint64_t>(int64_t{p} * p);
        s.minHigh = std::min(s.minHigh, h);
        s.maxHigh = std::max(s.maxHigh, h);
        s.minLow = std::min(s.minLow, l);
        s.maxLow = std::max(s.maxLow, l);
        s.minPeriod = std::min(s.minPeriod, p);
        s.maxPeriod = std::max(s.maxPeriod, p);
    }
    return s;
}

} // namespace

void RunStats::Finish() {
    if (count == 0) {
        mean = stddev = 0;
        return;
    }
    const auto n = static_cast<double>(count);
    mean = m_shift + m_sum / n;
    stddev = std::sqrt(std::max(0.0, (m_squares - m_sum * m_sum / n) / n));
}

void RunStats::Merge(const RunStats& other) {
    if (other.count == 0) {
        return;
    }
    if (count == 0) {
        *this = other;
        return;
    }
    // The other's sums are of its values less its own first: moved to this one's.
    const double d = other.m_shift - m_shift;
    const auto n = static_cast<double>(other.count);
    m_squares += other.m_squares + 2 * d * other.m_sum + n * d * d;
    m_sum += other.m_sum + n * d;
    count += other.count;
    if (other.min < min || (other.min == min && other.minAt < minAt)) {
        min = other.min;
        minAt = other.minAt;
    }
    if (other.max > max || (other.max == max && other.maxAt < maxAt)) {
        max = other.max;
        maxAt = other.maxAt;
    }
}

void CRunWalker::Sums::Merge(const Sums& other) {
    count += other.count;
    sum += other.sum;
    squares += other.squares;
    if (other.count > 0 && (other.min < min || (other.min == min && other.minAt < minAt))) {
        min = other.min;
        minAt = other.minAt;
    }
    if (other.count > 0 && (other.max > max || (other.max == max && other.maxAt < maxAt))) {
        max = other.max;
        maxAt = other.maxAt;
    }
}

bool MeasuredAsBit(int32_t numBits, int32_t lane) {
    return lane >= 0 || numBits == 1;
}

bool MeasuredAsBit(const CSignal& signal, int32_t lane) {
    return MeasuredAsBit(signal.NumBits(), lane);
}

RunSource RunSource::Of(const CSignal& signal) {
    RunSource source;
    source.values = signal.Values();
    source.changes = &signal.Changes();
    source.bits = source.values.BitWords();
    source.count = signal.Changes().Count() == signal.Count() ? signal.Count() : 0;
    source.numBits = signal.NumBits();
    return source;
}

CRunWalker::CRunWalker(const CSignal& signal, int32_t lane, int32_t first, int32_t last)
    : CRunWalker(RunSource::Of(signal), lane, first, last) {}

CRunWalker::CRunWalker(const RunSource& source, int32_t lane, int32_t first, int32_t last)
    : m_source(source), m_mask(RowMask(lane)), m_isBit(MeasuredAsBit(source.numBits, lane)),
      m_lane(lane) {
    // Values of a signal of one bit hold nothing above bit 0.
    if (lane < 0 && m_isBit) {
        m_mask = 1;
    }
    const int32_t count = source.count;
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
    : CRunWalker(RunSource::Of(signal), lane, first, last, quantity, histogram) {}

CRunWalker::CRunWalker(const RunSource& source, int32_t lane, int32_t first, int32_t last,
                       Quantity quantity, Histogram& histogram)
    : CRunWalker(source, lane, first, last) {
    m_histogram = &histogram;
    m_quantity = quantity;
}

uint32_t CRunWalker::RowValue(int32_t i) const {
    if (m_source.bits != nullptr) {
        return static_cast<uint32_t>((m_source.bits[i >> 6] >> (i & 63)) & 1) & m_mask;
    }
    const uint32_t v = m_source.values.Value(i) & m_mask;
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
    if (const uint64_t* words = m_source.bits; words != nullptr && m_mask == 1) {
        return m_histogram == nullptr ? StepBitSums(words, edges) : StepBits(words, edges);
    }
    const SignalValues& values = m_source.values;
    const CChangeIndex& changes = *m_source.changes;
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

bool CRunWalker::StepBitSums(const uint64_t* words, int64_t edges) {
    m_summed = true;
    // In two passes a stretch: where the edges are, found without a branch that depends on
    // the data (the words' edge bits in vectors, then the words that hold any, then a word's
    // second edge taken whether it has one or not, writing past the last), then what the runs
    // between them add up to. The edges of one bit alternate, so whether each rises follows from
    // the first.
    constexpr size_t kWords = 512;
    constexpr int32_t kStretch = 4096;
    uint64_t edgeWords[kWords];
    uint32_t busy[kWords];
    int32_t at[kStretch + 64];
    int32_t pulseAt[(kStretch + 64) / 2 + 2];
    int32_t pulseFall[(kStretch + 64) / 2 + 1];
    int32_t pulseHigh[(kStretch + 64) / 2 + 1];
    int32_t pulsePeriod[(kStretch + 64) / 2 + 1];
    double dutyOf[(kStretch + 64) / 2 + 1];
    int64_t left = edges;
    while (left > 0 && m_at <= m_last) {
        int32_t n = 0;
        const int32_t j = std::max(m_at, 1);
        const auto firstWord = static_cast<size_t>(j >> 6);
        const auto lastWord = static_cast<size_t>(m_last >> 6);
        const size_t endWord = std::min(lastWord + 1, firstWord + kWords);
        const size_t count = endWord - firstWord;
        EdgeWords(words, firstWord, endWord, edgeWords);
        edgeWords[0] &= ~uint64_t{0} << (j & 63);
        if (endWord == lastWord + 1) {
            edgeWords[count - 1] &= (uint64_t{2} << (m_last & 63)) - 1;
        }
        // The words that hold an edge, listed without a branch: about half of them where the
        // pulses are a few words long.
        size_t listed = 0;
        for (size_t i = 0; i < count; ++i) {
            busy[listed] = static_cast<uint32_t>(i);
            listed += edgeWords[i] != 0 ? 1 : 0;
        }
        size_t k = endWord;
        for (size_t b = 0; b < listed; ++b) {
            if (n >= kStretch) {
                k = firstWord + busy[b];
                break;
            }
            uint64_t e = edgeWords[busy[b]];
            const auto base = static_cast<int32_t>((firstWord + busy[b]) * 64);
            // Bit 63 stands in for a spent word's lowest bit: ctz is then 63, written past
            // the edges and never counted. (No popcount: the baseline has none.)
            at[n] = base + __builtin_ctzll(e);
            ++n;
            e &= e - 1;
            at[n] = base + __builtin_ctzll(e | (uint64_t{1} << 63));
            n += e != 0 ? 1 : 0;
            e &= e - 1;
            while (e != 0) {
                at[n++] = base + __builtin_ctzll(e);
                e &= e - 1;
            }
        }
        // The edges beyond this step's share are found again by the next.
        const auto taken = static_cast<int32_t>(std::min<int64_t>(n, left));
        left -= taken;
        m_at = taken < n
                   ? at[taken]
                   : static_cast<int32_t>(std::min<int64_t>(int64_t(k) * 64, int64_t{m_last} + 1));
        if (taken == 0) {
            continue;
        }
        // The sums in locals: members would go to memory after every pulse.
        Sums highSums = m_highSums;
        Sums lowSums = m_lowSums;
        Sums periodSums = m_periodSums;
        RunStats duty = m_bits.duty;
        int32_t lastEdge = m_lastEdge;
        int32_t lastRise = m_lastRise;
        int64_t riseHigh = m_riseHigh;
        bool rise = ((words[static_cast<size_t>(at[0] >> 6)] >> (at[0] & 63)) & 1) != 0;
        const auto one = [&](int32_t edge, bool rising) {
            if (lastEdge >= 0) {
                const int64_t length = edge - lastEdge;
                if (rising) {
                    lowSums.Add(length, lastEdge);
                } else {
                    highSums.Add(length, lastEdge);
                    riseHigh = lastEdge == lastRise ? length : riseHigh;
                }
            }
            if (rising) {
                if (lastRise >= 0) {
                    const int32_t period = edge - lastRise;
                    periodSums.Add(period, lastRise);
                    if (riseHigh >= 0) {
                        duty.Add(100.0 * static_cast<double>(riseHigh) /
                                     static_cast<double>(period),
                                 lastRise);
                    }
                }
                lastRise = edge;
                riseHigh = -1;
            }
            lastEdge = edge;
        };
        int32_t i = 0;
        // Up to the first rise, one edge at a time; from there each fall and the rise after it
        // make a whole pulse, taken in one step without a branch.
        for (; i < taken && !(lastRise >= 0 && lastEdge == lastRise); ++i, rise = !rise) {
            one(at[i], rise);
        }
        // Whole pulses from here: their sums in vectors, then where a new extreme lies (a
        // search that a stretch needs only when it holds one), then the duty cycles, whose
        // divisions run side by side.
        const int32_t pulses = (taken - i) / 2;
        pulseAt[0] = lastRise;
        for (int32_t m = 0; m < pulses; ++m) {
            pulseFall[m] = at[i + 2 * m];
            pulseAt[m + 1] = at[i + 2 * m + 1];
        }
        if (pulses > 0) {
            const PulseSums sums = SumPulses(pulseAt, pulseFall, pulses, pulseHigh, pulsePeriod);
            const auto take = [&](Sums& into, uint64_t sum, uint64_t squares, int32_t lo,
                                  int32_t hi, auto length, auto start) {
                into.count += pulses;
                into.sum += sum;
                into.squares += squares;
                if (lo < into.min) {
                    int32_t m = 0;
                    while (length(m) != lo) {
                        ++m;
                    }
                    into.min = lo;
                    into.minAt = start(m);
                }
                if (hi > into.max) {
                    int32_t m = 0;
                    while (length(m) != hi) {
                        ++m;
                    }
                    into.max = hi;
                    into.maxAt = start(m);
                }
            };
            const auto riseOf = [&](int32_t m) { return pulseAt[m]; };
            take(
                highSums, sums.high, sums.highSquares, sums.minHigh, sums.maxHigh,
                [&](int32_t m) { return pulseHigh[m]; }, riseOf);
            take(
                lowSums, sums.low, sums.lowSquares, sums.minLow, sums.maxLow,
                [&](int32_t m) { return pulseAt[m + 1] - pulseFall[m]; },
                [&](int32_t m) { return pulseFall[m]; });
            take(
                periodSums, sums.period, sums.periodSquares, sums.minPeriod, sums.maxPeriod,
                [&](int32_t m) { return pulsePeriod[m]; }, riseOf);
            lastRise = lastEdge = pulseAt[pulses];
            i += 2 * pulses;
        }
        for (int32_t p = 0; p < pulses; ++p) {
            dutyOf[p] =
                100.0 * static_cast<double>(pulseHigh[p]) / static_cast<double>(pulsePeriod[p]);
        }
        for (int32_t p = 0; p < pulses; ++p) {
            duty.Add(dutyOf[p], pulseAt[p]);
        }
        riseHigh = pulses > 0 ? -1 : riseHigh;
        for (; i < taken; ++i, rise = !rise) {
            one(at[i], rise);
        }
        m_highSums = highSums;
        m_lowSums = lowSums;
        m_periodSums = periodSums;
        m_bits.duty = duty;
        m_lastEdge = lastEdge;
        m_lastRise = lastRise;
        m_riseHigh = riseHigh;
        m_bits.edges += taken;
    }
    if (m_at <= m_last) {
        return false;
    }
    m_at = m_last + 1;
    Finish();
    return true;
}

RunStats CRunWalker::Sums::Stats() const {
    RunStats s;
    s.count = count;
    if (count == 0) {
        return s;
    }
    s.min = static_cast<double>(min);
    s.max = static_cast<double>(max);
    s.minAt = minAt;
    s.maxAt = maxAt;
    const auto n = static_cast<double>(count);
    s.mean = static_cast<double>(sum) / n;
    // n * squares - sum^2 exactly, in twice the width: the deviation of equal runs is 0.
    __extension__ using Wide = unsigned __int128;
    const Wide spread = Wide{squares} * static_cast<uint64_t>(count) - Wide{sum} * sum;
    s.stddev = std::sqrt(static_cast<double>(spread)) / n;
    return s;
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
        // An edge on the span's first sample starts the run the constructor already saw.
        if (m_histogram == nullptr && j != m_first) {
            ++m_seen[now];
        }
    }
    m_lastEdge = j;
}

void CRunWalker::Finish() {
    m_done = true;
    if (m_summed) {
        m_bits.high = m_highSums.Stats();
        m_bits.low = m_lowSums.Stats();
        m_bits.period = m_periodSums.Stats();
    } else {
        m_bits.high.Finish();
        m_bits.low.Finish();
        m_bits.period.Finish();
    }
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

namespace {

// The first edges at or after sample from (at least 1) up to last, and whether each rises.
int32_t FirstEdges(const uint64_t* words, int32_t from, int32_t last, int32_t (&at)[2],
                   bool (&rise)[2]) {
    int32_t found = 0;
    for (int64_t j = std::max(from, 1); j <= last && found < 2;) {
        const auto k = static_cast<size_t>(j >> 6);
        const uint64_t w = words[k];
        const uint64_t below = k > 0 ? words[k - 1] >> 63 : (w & 1);
        uint64_t e = (w ^ ((w << 1) | below)) & (~uint64_t{0} << (j & 63));
        while (e != 0 && found < 2) {
            const int64_t edge = int64_t(k) * 64 + __builtin_ctzll(e);
            if (edge > last) {
                return found;
            }
            at[found] = static_cast<int32_t>(edge);
            rise[found] = ((w >> (edge & 63)) & 1) != 0;
            ++found;
            e &= e - 1;
        }
        j = int64_t(k) * 64 + 64;
    }
    return found;
}

} // namespace

BitStats MeasureBitsAside(const RunSource& source, int32_t first, int32_t last, unsigned threads) {
    first = std::max(first, 0);
    last = std::min(last, source.count - 1);
    const int64_t span = int64_t{last} - first + 1;
    threads = static_cast<unsigned>(std::clamp<int64_t>(span / 64, 1, std::max(threads, 1u)));
    // Stretches of whole words: stretch t holds the edges at starts[t]..starts[t + 1] - 1.
    std::vector<int32_t> starts(threads + 1);
    for (unsigned t = 0; t < threads; ++t) {
        const int64_t at = first + span * t / threads;
        starts[t] = t == 0 ? first : static_cast<int32_t>(at & ~int64_t{63});
    }
    starts[threads] = last + 1;
    std::vector<std::unique_ptr<CRunWalker>> walkers;
    for (unsigned t = 0; t < threads; ++t) {
        walkers.push_back(std::make_unique<CRunWalker>(source, -1, starts[t], starts[t + 1] - 1));
    }
    {
        std::vector<std::thread> aside;
        for (unsigned t = 1; t < threads; ++t) {
            aside.emplace_back([&walkers, t] {
                while (!walkers[t]->Step(int64_t{1} << 30)) {
                }
            });
        }
        while (!walkers[0]->Step(int64_t{1} << 30)) {
        }
        for (std::thread& thread : aside) {
            thread.join();
        }
    }
    // Each stretch counted what lies between its own edges; what its first two edges close
    // on runs, periods and pulses that began before it is taken here, in order.
    CRunWalker& total = *walkers[0];
    int32_t lastEdge = total.m_lastEdge;
    int32_t lastRise = total.m_lastRise;
    int64_t riseHigh = total.m_riseHigh;
    for (unsigned t = 1; t < threads; ++t) {
        const CRunWalker& w = *walkers[t];
        const int32_t start = starts[t];
        int32_t at[2];
        bool rise[2];
        const int32_t edges = FirstEdges(source.bits, start, starts[t + 1] - 1, at, rise);
        for (int32_t k = 0; k < edges; ++k) {
            if (lastEdge >= 0) {
                const int64_t length = at[k] - lastEdge;
                if (lastEdge < start) {
                    (rise[k] ? total.m_lowSums : total.m_highSums).Add(length, lastEdge);
                }
                if (!rise[k] && lastEdge == lastRise) {
                    riseHigh = length;
                }
            }
            if (rise[k]) {
                if (lastRise >= 0 && lastRise < start) {
                    const int32_t period = at[k] - lastRise;
                    total.m_periodSums.Add(period, lastRise);
                    if (riseHigh >= 0) {
                        total.m_bits.duty.Add(100.0 * static_cast<double>(riseHigh) /
                                                  static_cast<double>(period),
                                              lastRise);
                    }
                }
                lastRise = at[k];
                riseHigh = -1;
            }
            lastEdge = at[k];
        }
        total.m_highSums.Merge(w.m_highSums);
        total.m_lowSums.Merge(w.m_lowSums);
        total.m_periodSums.Merge(w.m_periodSums);
        total.m_bits.duty.Merge(w.m_bits.duty);
        total.m_bits.edges += w.m_bits.edges;
        if (edges >= 2) {
            // Past its first rise a stretch knows its own state.
            lastEdge = w.m_lastEdge;
            lastRise = w.m_lastRise;
            riseHigh = w.m_riseHigh;
        }
    }
    BitStats s = total.m_bits;
    s.high = total.m_highSums.Stats();
    s.low = total.m_lowSums.Stats();
    s.period = total.m_periodSums.Stats();
    s.duty.Finish();
    return s;
}

BitStats MeasureBits(const CSignal& signal, int32_t lane, int32_t first, int32_t last) {
    const RunSource source = RunSource::Of(signal);
    // A long span of a one-bit store: stretches of a million samples or more side by side.
    constexpr int64_t kStretch = int64_t{1} << 20;
    const int64_t span = int64_t{std::min(last, source.count - 1)} - std::max(first, 0) + 1;
    if (lane <= 0 && source.bits != nullptr && source.numBits == 1 && span >= 2 * kStretch) {
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        return MeasureBitsAside(source, first, last,
                                static_cast<unsigned>(std::min<int64_t>(
                                    {int64_t{cores}, span / kStretch, int64_t{4}})));
    }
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
