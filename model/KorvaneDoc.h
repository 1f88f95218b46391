#pragma once
// One signal set with the trigger position of the last capture taken; owns its signals.
// Toolkit-free: the windowed document wraps it. User-interface thread only.

#include "model/Signal.h"
#include "platform/Document.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class ISignalEditor;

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

private:
    int32_t m_captureNumber = -1;
    // What Revision saw when it was last asked.
    struct Seen {
        const CSignal* signal = nullptr;
        SignalLook look;
    };
    mutable std::vector<Seen> m_seen;
    mutable int32_t m_seenTrigger = 2048;
    mutable std::optional<double> m_seenPeriod;
    mutable uint64_t m_revision = 0;
};
