// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/KorvaneDoc.h"

#include "model/AnnotationTrack.h"
#include "model/CaptureView.h"
#include "model/DocCommands.h"
#include "model/LaneTranspose.h"
#include "model/SignalEditor.h"
#include "platform/ParallelFor.h"

#include <algorithm>

#include <iterator>
#include <memory>
#include <new>
#include <vector>

CKorvaneDoc::CKorvaneDoc() {
    // The whole sample word, first in the list: the source every edited signal re-derives from.
    auto all = std::make_unique<CSignal>(&m_signals);
    all->m_name = u"all_bits";
    all->m_colorTheme = 2;
    all->m_expanded = true;
    all->SetField(0, 32);
    m_signals.push_back(std::move(all));
}

CKorvaneDoc::~CKorvaneDoc() {
    RemoveAllSignals();
}

bool CKorvaneDoc::OnNewDocument() {
    return CDocument::OnNewDocument();
}

void CKorvaneDoc::RemoveAllSignals() {
    // From the head, one at a time, as the list has always been emptied.
    // The commands name signals that are going: none of them can be taken back any more.
    m_history.Clear();
    m_parked.clear();
    while (!m_signals.empty()) {
        m_signals.pop_front();
    }
    ++m_revision;
}

void CKorvaneDoc::OnSignalsAdd(ISignalEditor& editor) {
    Execute(DocCommands::Add(editor));
}

void CKorvaneDoc::OnSignalsDeleteSelected() {
    Execute(DocCommands::DeleteSelected());
}

void CKorvaneDoc::OnSignalsFreezeSelected() {
    Execute(DocCommands::FreezeSelected());
}

void CKorvaneDoc::OnSignalsDuplicateSelected() {
    Execute(DocCommands::DuplicateSelected());
}

void CKorvaneDoc::ReplaceSignals(CKorvaneDoc&& read) {
    RemoveAllSignals();
    m_signals = std::move(read.m_signals);
    read.m_signals.clear();
    for (const auto& s : m_signals) {
        s->m_owner = &m_signals;
    }
    m_triggerIndex = read.m_triggerIndex;
    MarkSaved();
    ++m_revision;
}

CSignal& CKorvaneDoc::AppendSignal() {
    ++m_revision;
    return *m_signals.emplace_back(std::make_unique<CSignal>(&m_signals));
}

void CKorvaneDoc::SetTriggerIndex(int32_t index) {
    m_triggerIndex = index;
    ++m_revision;
}

void CKorvaneDoc::SetSamplePeriod(std::optional<double> period) {
    m_samplePeriod = period;
    ++m_revision;
}

void CKorvaneDoc::SetDecoderStacks(std::vector<std::string> stacks) {
    m_decoders = std::move(stacks);
    ++m_revision;
}

void CKorvaneDoc::SetSelectedTrack(int32_t track) {
    if (track != m_selectedTrack) {
        m_selectedTrack = track;
        ++m_revision;
    }
}

void CKorvaneDoc::SetSelectedLane(const CSignal* signal, int32_t bit) {
    const uint64_t uid = signal != nullptr && bit >= 0 ? signal->Uid() : 0;
    if (uid == 0) {
        bit = -1;
    }
    if (uid != m_laneSignal || bit != m_laneBit) {
        m_laneSignal = uid;
        m_laneBit = bit;
        ++m_revision;
    }
}

int32_t CKorvaneDoc::SelectedLane(const CSignal& signal) const {
    // A one-bit signal has no lanes of its own, and an analog one shows none.
    const bool shown = signal.m_expanded && !signal.m_analog && signal.NumBits() > 1 &&
                       m_laneBit < signal.NumBits();
    return m_laneSignal != 0 && signal.Uid() == m_laneSignal && signal.m_selected && shown
               ? m_laneBit
               : -1;
}

bool CKorvaneDoc::TakeCapture(const CaptureView& capture) {
    return TakeCaptureOf(capture, {});
}

bool CKorvaneDoc::TakeCaptureOf(const CaptureView& capture,
                                const std::shared_ptr<const void>& owner) {
    // Every allocation comes before the first value changes.
    std::vector<CSignal*> signals;
    try {
        signals.reserve(m_signals.size());
        for (auto& s : m_signals) {
            s->ReserveFor(capture);
            signals.push_back(s.get());
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    // The capture is taken a stretch at a time, every signal's field from a stretch while its
    // words are in the cache, so the words are read from memory once however many signals
    // the document has; stretches are taken side by side once there is enough work to pay for
    // waking the other cores. Each stretch writes only its own part of each signal.
    std::erase_if(signals, [&](CSignal* s) { return !s->BeginExtract(capture, owner); });
    const size_t words = std::min<size_t>(size_t(std::max(capture.samples, 0)), capture.bytes / 4);
    const size_t stretches = (words + CSignal::kStretch - 1) / CSignal::kStretch;
    // One-bit fields are gathered together, every lane of a stretch from one read of its
    // words, once there are enough of them to pay for gathering all 32 (one lane a bit; a
    // second signal of the same bit takes it on its own).
    uint64_t* lanes[32] = {};
    std::vector<bool> gathered(signals.size());
    size_t lanesGathered = 0;
    for (size_t k = 0; k < signals.size(); ++k) {
        int32_t bit = 0;
        uint64_t* store = signals[k]->LaneStore(bit);
        if (store != nullptr && lanes[bit] == nullptr) {
            lanes[bit] = store;
            gathered[k] = true;
            ++lanesGathered;
        }
    }
    constexpr size_t kGatherLanes = 4;
    if (lanesGathered < kGatherLanes) {
        lanesGathered = 0;
        gathered.assign(signals.size(), false);
    }
    const auto count = static_cast<int32_t>(words);
    const auto take = [&](size_t k) {
        const auto first = static_cast<int32_t>(k * CSignal::kStretch);
        const auto end = static_cast<int32_t>(std::min(words, (k + 1) * CSignal::kStretch));
        if (lanesGathered > 0) {
            int32_t from = 0;
            int32_t to = 0;
            CSignal::LaneBlocks(count, first, end, from, to);
            TransposeLanes(capture.data, from, to - from, lanes);
        }
        for (size_t j = 0; j < signals.size(); ++j) {
            if (gathered[j]) {
                signals[j]->FinishLaneStretch(capture, first, end);
            } else {
                signals[j]->ExtractStretch(capture, first, end);
            }
        }
    };
    constexpr size_t kParallelWords = size_t{1} << 16;
    if (words * signals.size() >= kParallelWords && stretches > 1) {
        ParallelFor(stretches, take);
    } else {
        for (size_t k = 0; k < stretches; ++k) {
            take(k);
        }
    }
    for (CSignal* s : signals) {
        s->EndExtract();
    }
    m_triggerIndex = capture.triggerIndex;
    m_captureNumber = capture.number;
    m_capture.reset();
    ++m_takes;
    ++m_revision;
    return true;
}

bool CKorvaneDoc::TakeCapture(const CapturePtr& capture) {
    if (!capture || !TakeCaptureOf(capture->View(), capture))
        return false;
    m_capture = capture;
    return true;
}

void CKorvaneDoc::SetAnnotationTracks(AnnotationTracks tracks) {
    m_tracks = std::move(tracks);
    ++m_revision;
}

void CKorvaneDoc::SetReference(const CaptureView& reference, std::shared_ptr<const void> owner) {
    m_reference = reference;
    m_referenceOwner = std::move(owner);
    ++m_referenceSerial;
    ++m_revision;
    m_compared.clear();
}

void CKorvaneDoc::ClearReference() {
    m_reference = CaptureView{};
    m_referenceOwner.reset();
    ++m_referenceSerial;
    ++m_revision;
    m_compared.clear();
}

const std::vector<SampleRun>* CKorvaneDoc::Differences(const CSignal& signal) const {
    if (!HasReference()) {
        return nullptr;
    }
    // Signals that left the list take their comparisons with them.
    if (m_compared.size() > m_signals.size()) {
        std::erase_if(m_compared, [this](const auto& entry) {
            return std::none_of(m_signals.begin(), m_signals.end(),
                                [&](const auto& s) { return s.get() == entry.first; });
        });
    }
    Compared& c = m_compared[&signal];
    // Only the field and the values decide what differs; a row's name or colour does not.
    SignalLook look = signal.Look();
    look.settings = SignalSettings{};
    if (c.referenceSerial != m_referenceSerial || !(c.look == look)) {
        SignalList scratch;
        CSignal reference(&scratch);
        reference.SetField(signal.FirstBit(), signal.NumBits());
        reference.SetAllBits(signal.AllBits());
        reference.Extract(m_reference);
        c.runs = DifferingRuns({signal.Values(), &signal.Changes()},
                               {reference.Values(), &reference.Changes()});
        c.referenceSerial = m_referenceSerial;
        c.look = look;
    }
    return &c.runs;
}
