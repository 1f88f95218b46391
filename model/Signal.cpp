// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/Signal.h"

#include "model/CaptureView.h"
#include "model/ExtractField.h"
#include "model/SignalEditor.h"

#include <algorithm>
#include <limits>

CSignal::CSignal(SignalList* owner) : m_owner(owner) {}

CSignal::~CSignal() = default;

int32_t CSignal::RowHeight() const {
    if (m_numBits == 1) {
        return m_laneHeight;
    }
    if (m_analog) {
        return m_graphHeight;
    }
    if (m_expanded) {
        // A width read from a file can be anything; keep the product from overflowing.
        const int64_t h = int64_t{m_numBits} * (m_laneHeight + m_laneGap) + m_busHeight;
        return static_cast<int32_t>(std::clamp<int64_t>(h, std::numeric_limits<int32_t>::min(),
                                                        std::numeric_limits<int32_t>::max()));
    }
    return m_busHeight;
}

uint32_t CSignal::MaskFor(int32_t numBits) {
    if (numBits <= 0) {
        return 0;
    }
    if (numBits >= 32) {
        return 0xFFFFFFFFu;
    }
    return (uint32_t{1} << numBits) - 1;
}

void CSignal::Resize(int32_t n) {
    n = std::max(n, 0);
    if (m_capacity < n) {
        // Release before allocating so a large store is never held twice; the values are
        // about to be overwritten, so nothing is carried over and nothing is initialised.
        // Should the allocation fail, the signal is left empty rather than counting values
        // it no longer has.
        m_count = 0;
        m_changes.Build(SignalValues());
        m_values.reset();
        m_capacity = 0;
        m_values = std::make_unique_for_overwrite<uint32_t[]>(static_cast<size_t>(n));
        m_capacity = n;
    }
    // The summary's room too, before the values are counted: a summary that cannot grow leaves
    // the signal as it was, never holding values its summary does not describe.
    m_changes.Reserve(n);
    m_count = n;
}

void CSignal::SetValues(const uint32_t* values, int32_t count) {
    Resize(count);
    if (m_count > 0) {
        std::copy_n(values, m_count, m_values.get());
    }
    ValuesChanged();
}

namespace {
// The samples a signal takes from the capture: never past the bytes the view holds, whatever
// its header fields say; none from a capture whose words it cannot read.
int32_t SamplesToTake(const CaptureView& capture) {
    if (capture.bitsPerSample != 32 || capture.data == nullptr) {
        return 0;
    }
    return static_cast<int32_t>(
        std::min<size_t>(size_t(std::max(capture.samples, 0)), capture.bytes / 4));
}
} // namespace

void CSignal::ReserveFor(const CaptureView& capture) {
    const int32_t n = m_freeze ? 0 : SamplesToTake(capture);
    if (m_capacity < n) {
        // The values stay until the capture replaces them: held twice only while this one
        // store grows.
        auto grown = std::make_unique_for_overwrite<uint32_t[]>(static_cast<size_t>(n));
        if (m_count > 0) {
            std::copy_n(m_values.get(), m_count, grown.get());
        }
        m_values = std::move(grown);
        m_capacity = n;
    }
    m_changes.Reserve(n);
}

void CSignal::Extract(const CaptureView& capture) {
    if (m_freeze) {
        return;
    }
    const int32_t n = SamplesToTake(capture);
    if (n <= 0) {
        return;
    }
    Resize(n);
    int32_t shift;
    uint32_t mask;
    PrepareField(shift, mask);
    // The summary is built as the values are written: a capture is read once, not read and
    // then read back.
    uint32_t* values = m_values.get();
    m_changes.BuildWhileWriting(n, [&](uint32_t* changes, uint32_t* lo, uint32_t* hi) {
        ExtractFieldSummarised(capture.data, values, n, shift, mask, changes, lo, hi);
    });
}

void CSignal::PrepareField(int32_t& shift, uint32_t& mask) {
    if (m_allBits) {
        // The whole word, and the mask with it: a width of 32 under a narrower mask would
        // show a field the signal no longer claims to have.
        SetField(0, 32);
    }
    shift = m_firstBit;
    mask = m_mask;
    ClampField(shift, mask);
}

void CSignal::Rederive() {
    if (m_owner == nullptr || m_owner->empty() || m_owner->front() == nullptr) {
        return;
    }
    const CSignal& source = *m_owner->front();
    const int32_t n = source.m_count;
    // When this is the source its store already holds n values, so Resize keeps it.
    Resize(n);
    int32_t shift;
    uint32_t mask;
    PrepareField(shift, mask);
    ShiftMaskValues(source.m_values.get(), m_values.get(), n, shift, mask);
    ValuesChanged();
}

void CSignal::CopyFrom(const CSignal& other) {
    if (&other == this) {
        return;
    }
    Resize(other.m_count);
    std::copy_n(other.m_values.get(), other.m_count, m_values.get());
    ValuesChanged();
    // Every setting but the freeze, which stays this signal's own.
    const bool freeze = m_freeze;
    static_cast<SignalSettings&>(*this) = other;
    m_freeze = freeze;
    m_numBits = other.m_numBits;
    m_firstBit = other.m_firstBit;
    m_allBits = other.m_allBits;
    m_mask = other.m_mask;
}

bool CSignal::EditProperties(ISignalEditor& editor) {
    if (!editor.Edit(*this)) {
        return false;
    }
    RecomputeMask();
    Rederive();
    return true;
}
