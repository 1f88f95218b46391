// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/MeasureJob.h"

#include "model/Signal.h"

#include <algorithm>

// Measures a copied row in two passes over the same span: the first gathers the statistics, from
// which the histogram's bins are laid out, and the second fills them. The constructor fixes how
// many samples are needed, repeated Copy calls gather them, and Start hands the finished copy to
// Run on the job's thread. From then on only the two atomic flags are shared while the walk runs:
// one asks it to stop, the other publishes its results.
CMeasureJob::CMeasureJob(const CSignal& signal, int32_t lane, int32_t first, int32_t last,
                         Quantity quantity, size_t maxBins)
    : m_lane(lane), m_first(std::max(first, 0)), m_last(last), m_quantity(quantity),
      m_maxBins(maxBins), m_isBit(MeasuredAsBit(signal, lane)) {
    // Only what the walk reads: the samples up to the span's last, while the summary describes
    // them.
    const int32_t count = signal.Changes().Count() == signal.Count() ? signal.Count() : 0;
    m_last = std::min(m_last, count - 1);
    // The copy begins at sample 0, not at m_first, so its indices are the signal's own: a span of
    // 100..199 copies 200 samples. An empty span gives 0, and Copy is complete at once.
    m_count = m_first <= m_last ? m_last + 1 : 0;
    if (m_isBit) {
        // Rounded up to whole words, 65 samples taking two; zeroed because Copy ORs lane bits in.
        m_bitCopy.assign((static_cast<size_t>(m_count) + 63) / 64, 0);
    } else {
        m_valueCopy.resize(static_cast<size_t>(m_count));
    }
}

CMeasureJob::~CMeasureJob() {
    m_stop.store(true);
    if (m_thread.joinable()) {
        // A walk that finishes in its current slice doesn't look at the flag, so the done call may
        // still run during this wait.
        m_thread.join();
    }
}

bool CMeasureJob::Copy(const CSignal& signal, int32_t samples) {
    // Pieces end on whole words but the last, so that each word is written by one piece.
    const int64_t want = (int64_t{m_copied} + std::max(samples, 1) + 63) & ~int64_t{63};
    const auto end = static_cast<int32_t>(std::min<int64_t>(m_count, want));
    if (!m_isBit) {
        if (end > m_copied) {
            signal.Values().Read(m_copied, end - m_copied,
                                 m_valueCopy.data() + static_cast<size_t>(m_copied));
        }
        m_copied = end;
        return m_copied >= m_count;
    }
    // One bit a sample: a one-bit store's words as they are, a lane gathered from the values.
    const SignalValues values = signal.Values();
    if (const uint64_t* words = values.BitWords(); words != nullptr && m_lane <= 0) {
        const auto from = static_cast<size_t>(m_copied) / 64;
        const auto to = (static_cast<size_t>(end) + 63) / 64;
        std::copy(words + from, words + to, m_bitCopy.begin() + static_cast<std::ptrdiff_t>(from));
        m_copied = end;
        return m_copied >= m_count;
    }
    const int32_t bit = m_lane < 0 ? 0 : m_lane;
    uint32_t block[SignalValues::kBlockValues];
    for (int32_t at = m_copied; at < end;) {
        const int32_t n = std::min(end - at, SignalValues::kBlockValues);
        values.Read(at, n, block);
        for (int32_t k = 0; k < n; ++k) {
            // Shifting a 32-bit value by 32 or more is undefined, so such a lane reads as 0.
            const uint64_t b = bit < 32 ? (block[k] >> bit) & 1 : 0;
            const auto i = static_cast<size_t>(at + k);
            m_bitCopy[i / 64] |= b << (i % 64);
        }
        at += n;
    }
    m_copied = end;
    return m_copied >= m_count;
}

void CMeasureJob::Start(std::function<void()> done) {
    // A second start, or one before the copy is complete, is ignored and its callback dropped.
    if (m_thread.joinable() || m_copied < m_count) {
        return;
    }
    m_doneCall = std::move(done);
    m_thread = std::thread([this] { Run(); });
}

void CMeasureJob::Run() {
    RunSource source;
    source.count = m_count;
    source.numBits = m_isBit ? 1 : 32;
    // The copy is the row itself: one bit, or the bus's whole value.
    const int32_t lane = -1;
    if (m_isBit) {
        source.bits = m_bitCopy.data();
    } else {
        source.values = SignalValues(m_valueCopy.data(), m_count);
        m_changes.Build(source.values);
        source.changes = &m_changes;
    }
    const auto walk = [this](CRunWalker& walker) {
        while (!walker.Step(kEdgesPerSlice)) {
            if (m_stop.load()) {
                return false;
            }
        }
        return true;
    };
    CRunWalker stats(source, lane, m_first, m_last);
    if (!walk(stats)) {
        return;
    }
    m_bits = stats.Bits();
    m_bus = stats.Bus();
    const RunStats* chosen = &m_bus.runs;
    switch (m_quantity) {
    case Quantity::High:
        chosen = &m_bits.high;
        break;
    case Quantity::Low:
        chosen = &m_bits.low;
        break;
    case Quantity::Period:
        chosen = &m_bits.period;
        break;
    case Quantity::Duty:
        chosen = &m_bits.duty;
        break;
    case Quantity::Run:
        break;
    }
    m_bins = HistogramBins(m_quantity, *chosen, m_maxBins);
    if (!m_bins.counts.empty()) {
        CRunWalker bins(source, lane, m_first, m_last, m_quantity, m_bins);
        if (!walk(bins)) {
            return;
        }
    }
    // Release pairs with the acquire in Done: whoever sees true also sees the results written
    // above. Set before the callback, so Done already holds when that runs.
    m_done.store(true, std::memory_order_release);
    if (m_doneCall) {
        m_doneCall();
    }
}
