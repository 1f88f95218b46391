// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A measurement of one row (model/SignalStats.h) on a thread of its own, for spans too long to
// walk between a window's frames. The signal's values are rewritten in place by the next
// capture, so the job walks a copy of its own: the owner copies the row in pieces of bounded
// size on its thread (a lane or a one-bit signal as one bit a sample, a bus as its values) and
// then starts the walk, which builds the copy's change summary, the statistics and the
// histogram of one quantity. Destroying the job stops the walk at its next slice and waits for
// it. Copy, Start, Done and the results: the owner's thread; done() runs on the job's thread.

#include "model/ChangeIndex.h"
#include "model/SignalStats.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

class CSignal;

class CMeasureJob {
public:
    // The row of signal over the samples first..last; the histogram of quantity with at most
    // maxBins bins. Copies nothing yet.
    CMeasureJob(const CSignal& signal, int32_t lane, int32_t first, int32_t last, Quantity quantity,
                size_t maxBins = 64);
    ~CMeasureJob();
    CMeasureJob(const CMeasureJob&) = delete;
    CMeasureJob& operator=(const CMeasureJob&) = delete;

    // Copies up to `samples` more of the row from signal, which must be the one the job was
    // made for with the values it had at the first call; true once the copy is complete.
    bool Copy(const CSignal& signal, int32_t samples);
    // Starts the walk once the copy is complete; done() is called on the job's thread when the
    // results are ready, and should only pass the news on.
    void Start(std::function<void()> done);
    bool Started() const { return m_thread.joinable(); }
    bool Done() const { return m_done.load(std::memory_order_acquire); }

    // The results once Done.
    bool IsBit() const { return m_isBit; }
    const BitStats& Bits() const { return m_bits; }
    const BusStats& Bus() const { return m_bus; }
    const Histogram& Bins() const { return m_bins; }

    // Samples walked between two looks at whether the job is to stop.
    static constexpr int64_t kEdgesPerSlice = int64_t{1} << 16;

private:
    void Run();

    int32_t m_lane;
    int32_t m_first;
    int32_t m_last;
    Quantity m_quantity;
    size_t m_maxBins;
    bool m_isBit;
    int32_t m_count = 0;  // samples to copy: 0..m_last
    int32_t m_copied = 0; // of them so far
    std::vector<uint64_t> m_bitCopy;
    std::vector<uint32_t> m_valueCopy;
    CChangeIndex m_changes;
    BitStats m_bits;
    BusStats m_bus;
    Histogram m_bins;
    std::function<void()> m_doneCall;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};
