// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One signal set with the trigger position of the last capture taken; owns its signals.
// Toolkit-free: the windowed document wraps it. User-interface thread only.

#include "model/CaptureDiff.h"
#include "model/CaptureView.h"
#include "model/Signal.h"
#include "platform/Document.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class ISignalEditor;
struct AnnotationTrack;

// What the decoders made of the capture, one track per decoder stack.
using AnnotationTracks = std::vector<std::shared_ptr<const AnnotationTrack>>;

class CKorvaneDoc : public CDocument {
public:
    CKorvaneDoc();
    ~CKorvaneDoc() override;

    bool OnNewDocument() override;
    // Reads or writes the whole document; false (with the archive's error) on a bad file.
    bool Serialize(CArchive& ar) override;

    void OnSignalsAdd(ISignalEditor& editor);
    void OnSignalsDeleteSelected();
    void OnSignalsFreezeSelected();
    void OnSignalsDuplicateSelected();

    // Takes every non-frozen signal's values out of a published capture and its trigger
    // index, as a view does when told of a capture. False, with the document as it was, when
    // memory for the values cannot be had: the capture is skipped, never taken by half the
    // signals.
    bool TakeCapture(const CaptureView& capture);
    // The number of the last capture taken; -1 before the first.
    int32_t CaptureNumber() const { return m_captureNumber; }

    // Whether the views take each capture published: false while the user looks back at an
    // older capture, which then stays in place until the user returns to the latest.
    bool FollowsLive() const { return m_followsLive; }
    void SetFollowsLive(bool follows) { m_followsLive = follows; }

    // The capture the values are compared with, kept alive by owner; each signal's
    // differences from it are worked out when first asked for after its values or field
    // changed.
    void SetReference(const CaptureView& reference, std::shared_ptr<const void> owner);
    void ClearReference();
    bool HasReference() const { return m_referenceOwner != nullptr; }
    const std::shared_ptr<const void>& ReferenceOwner() const { return m_referenceOwner; }
    // The runs of samples where signal's values differ from the reference capture's values of
    // the same field (a tail only one of them has counts as different); null without a
    // reference.
    const std::vector<SampleRun>* Differences(const CSignal& signal) const;

    // The decoders' rows, drawn below the signals in this order. Set whole by whoever decodes;
    // never in the document file, whose bytes stay as they are.
    void SetAnnotationTracks(AnnotationTracks tracks);
    const AnnotationTracks& Tracks() const { return m_tracks; }

    // Destroys every signal and empties the list.
    void RemoveAllSignals();

    // Different after every change to what a view shows: the list, any signal's settings,
    // field or values, the trigger. Found by comparing with what it held when last asked, so
    // a member written directly counts as much as a command.
    uint64_t Revision() const;

    SignalList m_signals;
    int32_t m_triggerIndex = 2048;
    // Seconds from one sample to the next, when known (model/SampleTime.h reads and writes
    // it). Never in the document file, whose bytes stay as they are: it travels in the file
    // beside it. Without it, everything counts samples.
    std::optional<double> m_samplePeriod;
    // The track whose rows are selected, -1 for none: the selection of a decoder, which a click
    // changes as it does the signals'.
    int32_t m_selectedTrack = -1;

private:
    int32_t m_captureNumber = -1;
    bool m_followsLive = true;
    // What Revision saw when it was last asked.
    struct Seen {
        const CSignal* signal = nullptr;
        SignalLook look;
    };
    mutable std::vector<Seen> m_seen;
    mutable int32_t m_seenTrigger = 2048;
    mutable std::optional<double> m_seenPeriod;
    mutable uint64_t m_revision = 0;
    mutable uint64_t m_seenReference = 0;
    mutable uint64_t m_seenTracks = 0;
    mutable int32_t m_seenSelectedTrack = -1;

    AnnotationTracks m_tracks;
    uint64_t m_tracksSerial = 0; // rises with every SetAnnotationTracks

    CaptureView m_reference;
    std::shared_ptr<const void> m_referenceOwner;
    uint64_t m_referenceSerial = 0; // rises with every change of reference
    struct Compared {
        uint64_t referenceSerial = 0;
        SignalLook look;
        std::vector<SampleRun> runs;
    };
    mutable std::unordered_map<const CSignal*, Compared> m_compared;
};
