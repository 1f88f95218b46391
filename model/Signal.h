// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One row of the waveform display: a named bit field of the 32-bit sample word, its display
// settings and its own copy of the field's values for every sample of the last capture taken.
// User-interface thread only; Extract reads a capture only while its publisher hands it over.

#include "model/ChangeIndex.h"
#include "model/SignalValues.h"
#include "model/ThemeTable.h"

#include <cstdint>
#include <list>
#include <memory>
#include <string>

struct CaptureView;
class CArchive;
class CSignal;
class ISignalEditor;

// The document's signal list, in display order. The list owns its signals; a std::list keeps
// every signal where it is while others are added or removed, so views may hold on to one.
using SignalList = std::list<std::unique_ptr<CSignal>>;

enum Radix : int32_t {
    RadixUnsigned = 0,
    RadixSigned = 1,
    RadixHex = 2,
    RadixBinary = 3,
};

// How a signal is shown: every setting of a row that the file stores and the drawing reads,
// but the field and the values. One struct compared as a whole, so that a setting added here
// is seen by every check of whether something changed without being named there.
struct SignalSettings {
    std::u16string m_name = u"Signalx";
    bool m_freeze = false;
    bool m_expanded = true;
    bool m_selected = false;
    int32_t m_laneGap = 2;
    int32_t m_laneHeight = 16;
    int32_t m_busHeight = 26;
    int32_t m_colorTheme = kDefaultTheme;
    bool m_analog = false;
    int32_t m_min = 0;
    int32_t m_max = 1024;
    int32_t m_graphHeight = 50;
    int32_t m_radix = RadixHex;

    friend bool operator==(const SignalSettings&, const SignalSettings&) = default;
};

// Everything a row's drawing reads from its signal, as one value.
struct SignalLook {
    SignalSettings settings;
    int32_t numBits = 0;
    int32_t firstBit = 0;
    bool allBits = false;
    uint32_t mask = 0;
    uint64_t values = 0; // the generation of the values' change summary

    friend bool operator==(const SignalLook&, const SignalLook&) = default;
};

class CSignal : public SignalSettings {
public:
    explicit CSignal(SignalList* owner);
    ~CSignal();
    CSignal(const CSignal&) = delete;
    CSignal& operator=(const CSignal&) = delete;

    // Copies this signal's field out of a published capture; frozen signals keep their values.
    // Extraction allocates nothing after ReserveFor of the same capture.
    void Extract(const CaptureView& capture);
    // Extract in stretches, so that one capture's stretch is read from memory once for every
    // signal of a document: BeginExtract makes the store ready (false when this signal takes
    // nothing from the capture), ExtractStretch takes the samples first..end - 1 (first a
    // multiple of kStretch; stretches may run on several threads at once), EndExtract completes
    // the summary once every stretch is taken. Allocates nothing after ReserveFor.
    static constexpr int32_t kStretch = 1 << 14;
    static_assert(kStretch % CChangeIndex::kStretchBits == 0);
    // With an owner that keeps the capture's bytes, a field of the whole word from bit 0 reads
    // them where they are instead of keeping a copy, for as long as the signal shows them.
    bool BeginExtract(const CaptureView& capture, std::shared_ptr<const void> owner = {});
    void ExtractStretch(const CaptureView& capture, int32_t first, int32_t end);
    void EndExtract();
    // A one-bit field kept a bit a sample may be gathered with the document's other lanes, all
    // of a stretch's words read once: its store and the bit it takes, null for other fields.
    // The document gathers the whole blocks of a stretch past the first and short of the
    // last into the store and calls FinishLaneStretch in place of ExtractStretch, which takes
    // the rest of the stretch and the summary's nodes.
    uint64_t* LaneStore(int32_t& bit) const;
    void FinishLaneStretch(const CaptureView& capture, int32_t first, int32_t end);
    // The blocks of first..end - 1 a document gathers for its lanes, of count samples.
    static void LaneBlocks(int32_t count, int32_t first, int32_t end, int32_t& from, int32_t& to);
    // Grows the storage Extract of this capture needs, keeping the values. May throw
    // std::bad_alloc; the signal shows what it showed before when it does.
    void ReserveFor(const CaptureView& capture);
    // Brings the values in line with the field at once, from the first signal of the list.
    void Rederive();
    void CopyFrom(const CSignal& other);
    // Reads or writes one signal record; false when the archive failed or the record lies.
    bool Serialize(CArchive& ar);
    // Replaces text by value's representation in m_radix; an unknown radix leaves text as is.
    void FormatValue(std::u16string& text, uint32_t value) const;
    void GetMinMax(int32_t first, int32_t last, double& min, double& max) const;
    void AutoRange(int32_t first, int32_t last);
    int32_t RowHeight() const;
    // Opens the editor on this signal; on acceptance the mask is recomputed and the values
    // re-derived. Returns whether it was accepted.
    bool EditProperties(ISignalEditor& editor);

    // Read access for the views and the exports; the store holds Count() values, each read
    // as the unsigned 32-bit number it is however the store keeps it.
    int32_t Count() const { return m_count; }
    uint32_t Value(int32_t i) const { return Values().Value(i); }
    // The values for block reads and for the change summary's queries.
    SignalValues Values() const { return SignalValues(Store(), m_count, m_packing); }
    // The memory the value store holds, its room included (values read where a capture keeps
    // them cost it nothing).
    size_t StoreBytes() const { return sizeof(uint64_t) * static_cast<size_t>(m_capacity); }
    int32_t NumBits() const { return m_numBits; }
    int32_t FirstBit() const { return m_firstBit; }
    bool AllBits() const { return m_allBits; }
    uint32_t Mask() const { return m_mask; }
    // Where the values change, rebuilt whenever they are written.
    const CChangeIndex& Changes() const { return m_changes; }
    // The field and its mask change together, so the mask always matches the width.
    void SetField(int32_t firstBit, int32_t numBits) {
        m_firstBit = firstBit;
        m_numBits = numBits;
        RecomputeMask();
    }
    void SetAllBits(bool allBits) { m_allBits = allBits; }
    // Replaces the values by count values from values (a count below 0 counts as 0).
    void SetValues(const uint32_t* values, int32_t count);

    // The lowest numBits bits set: 0 for widths of 0 or less, all bits for 32 or more.
    static uint32_t MaskFor(int32_t numBits);

    // What the drawing reads from this signal now.
    SignalLook Look() const {
        return SignalLook{*this, m_numBits, m_firstBit, m_allBits, m_mask, m_changes.Generation()};
    }

    // Names this signal for as long as it lives and never another: a remote control's handle.
    uint64_t Uid() const { return m_uid; }

    SignalList* m_owner = nullptr;

private:
    const uint64_t m_uid;
    void RecomputeMask() { m_mask = MaskFor(m_numBits); }
    // Makes room for n values at packing (old values are not carried over) and sets m_count
    // to n.
    void Resize(int32_t n, value_store::Packing packing);
    // The packing Extract keeps this signal's field at: the narrowest that holds its mask.
    value_store::Packing FieldPacking() const;
    // Applies the whole-word setting and gives the shift and mask an extraction uses, with a
    // field outside the word read as 0.
    void PrepareField(int32_t& shift, uint32_t& mask);
    // Every write of the values ends here, but Extract's, which summarises as it writes.
    void ValuesChanged() { m_changes.Build(Values()); }

    // The value store: m_count valid values, kept at m_packing (the narrowest width that holds
    // what the field or the values written can hold), in room for m_capacity 64-bit words; the
    // room only grows. Only SignalValues reads it.
    std::unique_ptr<uint64_t[]> m_values;
    int32_t m_capacity = 0;
    int32_t m_count = 0;
    value_store::Packing m_packing = value_store::Packing::Words;
    // Values read where a capture keeps them: its words, held alive by m_shared, in place of
    // m_values until the values are next written.
    std::shared_ptr<const void> m_shared;
    const void* m_borrowed = nullptr;
    const void* Store() const { return m_shared ? m_borrowed : m_values.get(); }
    // Where the values change; rebuilt whenever they are written.
    CChangeIndex m_changes;
    // The field: m_numBits bits from m_firstBit, and m_mask always MaskFor(m_numBits) once
    // the field was set, edited, read or forced to the whole word (a new signal starts with
    // every bit set until its properties are accepted).
    int32_t m_numBits = 1;
    int32_t m_firstBit = 0;
    bool m_allBits = false;
    uint32_t m_mask = 0xFFFFFFFF;
    // The extraction in stretches under way: its field and the summary's lowest nodes.
    struct Stretches {
        int32_t shift = 0;
        uint32_t mask = 0;
        uint32_t* changes = nullptr;
        uint32_t* lo = nullptr;
        uint32_t* hi = nullptr;
        bool summaryOnly = false; // the values are the capture's own: only the summary is made
    } m_stretches;
};
