// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/Signal.h"

#include "model/CaptureView.h"
#include "model/ExtractField.h"
#include "model/SignalEditor.h"
#include "model/ValuePacking.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <limits>

namespace {
std::atomic<uint64_t> g_nextUid{1};
} // namespace

CSignal::CSignal(SignalList* owner) : m_owner(owner), m_uid(g_nextUid.fetch_add(1)) {}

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

void CSignal::Resize(int32_t n, value_store::Packing packing) {
    n = std::max(n, 0);
    m_shared.reset();
    m_borrowed = nullptr;
    const size_t words = value_store::StoreWords(packing, n);
    if (static_cast<size_t>(m_capacity) < words) {
        // Release before allocating so a large store is never held twice; the values are
        // about to be overwritten, so nothing is carried over and nothing is initialised.
        // Should the allocation fail, the signal is left empty rather than counting values
        // it no longer has.
        m_count = 0;
        m_changes.Build(SignalValues());
        m_values.reset();
        m_capacity = 0;
        m_values = std::make_unique_for_overwrite<uint64_t[]>(words);
        m_capacity = static_cast<int32_t>(words);
    }
    m_packing = packing;
    m_count = n;
}

void CSignal::SetValues(const uint32_t* values, int32_t count) {
    const int32_t n = values != nullptr ? std::max(count, 0) : 0;
    Resize(n, value_store::PackingFor(WidestOf(values, n)));
    PackValues(values, n, m_values.get(), m_packing, 0);
    ValuesChanged();
}

value_store::Packing CSignal::FieldPacking() const {
    int32_t shift = m_allBits ? 0 : m_firstBit;
    uint32_t mask = m_allBits ? 0xFFFFFFFFu : m_mask;
    ClampField(shift, mask);
    return value_store::PackingFor(mask);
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
    const size_t words = value_store::StoreWords(FieldPacking(), n);
    if (static_cast<size_t>(m_capacity) < words) {
        // The values stay until the capture replaces them: held twice only while this one
        // store grows.
        auto grown = std::make_unique_for_overwrite<uint64_t[]>(words);
        // Values read from a capture stay readable there; only a store of our own is copied.
        const size_t held = m_shared ? 0 : value_store::StoreWords(m_packing, m_count);
        if (held > 0) {
            std::copy_n(m_values.get(), held, grown.get());
        }
        m_values = std::move(grown);
        m_capacity = static_cast<int32_t>(words);
    }
    m_changes.Reserve(n, FieldPacking() == value_store::Packing::Bits);
}

void CSignal::Extract(const CaptureView& capture) {
    if (m_freeze) {
        return;
    }
    // The summary is built as the values are written: a capture is read once, not read and
    // then read back.
    if (BeginExtract(capture)) {
        ExtractStretch(capture, 0, m_count);
        EndExtract();
    }
}

bool CSignal::BeginExtract(const CaptureView& capture, std::shared_ptr<const void> owner) {
    const int32_t n = m_freeze ? 0 : SamplesToTake(capture);
    if (n <= 0) {
        return false;
    }
    Stretches& s = m_stretches;
    PrepareField(s.shift, s.mask);
    // The whole word as the capture holds it: little-endian words read in place, where they
    // lie on a word's boundary.
    s.summaryOnly = owner != nullptr && s.shift == 0 && s.mask == 0xFFFFFFFFu &&
                    std::endian::native == std::endian::little &&
                    reinterpret_cast<uintptr_t>(capture.data) % alignof(uint32_t) == 0;
    if (s.summaryOnly) {
        // No store of its own while it reads the capture's: none is held twice.
        m_count = 0;
        m_changes.Build(SignalValues());
        m_values.reset();
        m_capacity = 0;
        m_packing = value_store::Packing::Words;
        m_shared = std::move(owner);
        m_borrowed = capture.data;
        m_count = n;
    } else {
        Resize(n, value_store::PackingFor(s.mask));
    }
    s.changes = m_changes.StartWriting(n, m_packing == value_store::Packing::Bits, s.lo, s.hi);
    return true;
}

void CSignal::ExtractStretch(const CaptureView& capture, int32_t first, int32_t end) {
    const Stretches& s = m_stretches;
    ExtractFieldPackedRange(capture.data, s.summaryOnly ? nullptr : m_values.get(), m_packing,
                            m_count, first, end, s.shift, s.mask, s.changes, s.lo, s.hi);
    if (m_packing == value_store::Packing::Bits) {
        m_changes.WriteBits(Values(), first, end);
    }
}

uint64_t* CSignal::LaneStore(int32_t& bit) const {
    const Stretches& s = m_stretches;
    if (s.summaryOnly || m_packing != value_store::Packing::Bits || s.mask != 1u) {
        return nullptr;
    }
    bit = s.shift;
    return m_values.get();
}

void CSignal::LaneBlocks(int32_t count, int32_t first, int32_t end, int32_t& from, int32_t& to) {
    constexpr int32_t B = CChangeIndex::kBlock;
    // Block 0 has no word before it and a short last block no whole word of bits: the
    // signal's own path takes those.
    from = std::max(first / B, 1);
    to = std::min((std::min(end, count) + B - 1) / B, count / B);
}

void CSignal::FinishLaneStretch(const CaptureView& capture, int32_t first, int32_t end) {
    constexpr int32_t B = CChangeIndex::kBlock;
    const Stretches& s = m_stretches;
    const int32_t n = m_count;
    uint64_t* store = m_values.get();
    if (first == 0) {
        ExtractFieldPackedRange(capture.data, store, m_packing, n, 0, std::min(B, n), s.shift,
                                s.mask, s.changes, s.lo, s.hi);
    }
    const int32_t whole = n / B;
    if (end >= n && whole >= 1 && whole * B < n) {
        ExtractFieldPackedRange(capture.data, store, m_packing, n, whole * B, n, s.shift, s.mask,
                                s.changes, s.lo, s.hi);
    }
    m_changes.WriteBits(Values(), first, end);
}

void CSignal::EndExtract() {
    m_changes.FinishWriting(Values());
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
    int32_t shift;
    uint32_t mask;
    PrepareField(shift, mask);
    SignalValues from = source.Values();
    // The first signal re-derived from itself reads its values while it writes them at another
    // width: the old store (or the capture it reads) is set aside until the new one is written.
    std::unique_ptr<uint64_t[]> aside;
    std::shared_ptr<const void> shared;
    if (&source == this) {
        shared = m_shared;
        const void* data = Store();
        aside = std::move(m_values);
        from = SignalValues(data, n, m_packing);
        m_capacity = 0;
        m_count = 0;
    }
    Resize(n, value_store::PackingFor(mask));
    uint32_t buffer[SignalValues::kBlockValues];
    from.ForBlocks(0, n, [&](const uint32_t* v, int32_t at, int32_t count) {
        for (int32_t k = 0; k < count; k += SignalValues::kBlockValues) {
            const int32_t c = std::min(count - k, SignalValues::kBlockValues);
            ShiftMaskValues(v + k, buffer, c, shift, mask);
            PackValues(buffer, c, m_values.get(), m_packing, at + k);
        }
    });
    ValuesChanged();
}

void CSignal::CopyFrom(const CSignal& other) {
    if (&other == this) {
        return;
    }
    Resize(other.m_count, other.m_packing);
    const size_t words = value_store::StoreWords(other.m_packing, other.m_count);
    if (words > 0) {
        // Values read from a capture end with its last word, not with a word of the store's.
        const size_t bytes = other.m_packing == value_store::Packing::Words
                                 ? sizeof(uint32_t) * static_cast<size_t>(other.m_count)
                                 : sizeof(uint64_t) * words;
        std::memcpy(m_values.get(), other.Store(), bytes);
    }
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
