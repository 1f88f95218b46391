// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/KorvaneDoc.h"

#include "model/AnnotationTrack.h"
#include "model/CaptureView.h"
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
    while (!m_signals.empty()) {
        m_signals.pop_front();
    }
}

void CKorvaneDoc::OnSignalsAdd(ISignalEditor& editor) {
    // Not in the list while edited, so it re-derives from whatever signal is first.
    auto signal = std::make_unique<CSignal>(&m_signals);
    if (signal->EditProperties(editor)) {
        m_signals.push_back(std::move(signal));
    }
}

void CKorvaneDoc::OnSignalsDeleteSelected() {
    for (auto it = m_signals.begin(); it != m_signals.end();) {
        if ((*it)->m_selected) {
            it = m_signals.erase(it);
        } else {
            ++it;
        }
    }
}

void CKorvaneDoc::OnSignalsFreezeSelected() {
    for (auto& s : m_signals) {
        if (s->m_selected) {
            s->m_freeze = true;
        }
    }
}

void CKorvaneDoc::OnSignalsDuplicateSelected() {
    for (auto it = m_signals.begin(); it != m_signals.end(); ++it) {
        CSignal* source = it->get();
        if (!source->m_selected) {
            continue;
        }
        auto copy = std::make_unique<CSignal>(&m_signals);
        copy->CopyFrom(*source);
        // The source keeps the capture it shows; the copy goes on following new captures.
        it = m_signals.insert(std::next(it), std::move(copy));
        source->m_freeze = true;
        // The loop steps past the copy, so it is not duplicated again.
    }
}

bool CKorvaneDoc::TakeCapture(const CaptureView& capture) {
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
    // Each signal writes only its own values, so they are extracted side by side once there is
    // enough work to pay for waking the other cores.
    constexpr size_t kParallelWords = size_t{1} << 16;
    const size_t words = std::min<size_t>(size_t(std::max(capture.samples, 0)), capture.bytes / 4);
    if (words * signals.size() >= kParallelWords) {
        ParallelFor(signals.size(), [&](size_t i) { signals[i]->Extract(capture); });
    } else {
        for (CSignal* s : signals) {
            s->Extract(capture);
        }
    }
    m_triggerIndex = capture.triggerIndex;
    m_captureNumber = capture.number;
    return true;
}

void CKorvaneDoc::SetAnnotationTracks(AnnotationTracks tracks) {
    m_tracks = std::move(tracks);
    ++m_tracksSerial;
}

void CKorvaneDoc::SetReference(const CaptureView& reference, std::shared_ptr<const void> owner) {
    m_reference = reference;
    m_referenceOwner = std::move(owner);
    ++m_referenceSerial;
    m_compared.clear();
}

void CKorvaneDoc::ClearReference() {
    m_reference = CaptureView{};
    m_referenceOwner.reset();
    ++m_referenceSerial;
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

uint64_t CKorvaneDoc::Revision() const {
    bool same = m_seen.size() == m_signals.size() && m_seenTrigger == m_triggerIndex &&
                m_seenPeriod == m_samplePeriod && m_seenReference == m_referenceSerial &&
                m_seenTracks == m_tracksSerial && m_seenSelectedTrack == m_selectedTrack;
    size_t k = 0;
    for (auto it = m_signals.begin(); same && it != m_signals.end(); ++it, ++k) {
        same = m_seen[k].signal == it->get() && m_seen[k].look == (*it)->Look();
    }
    if (!same) {
        m_seen.clear();
        for (const auto& s : m_signals) {
            m_seen.push_back(Seen{s.get(), s->Look()});
        }
        m_seenTrigger = m_triggerIndex;
        m_seenPeriod = m_samplePeriod;
        m_seenReference = m_referenceSerial;
        m_seenTracks = m_tracksSerial;
        m_seenSelectedTrack = m_selectedTrack;
        ++m_revision;
    }
    return m_revision;
}
