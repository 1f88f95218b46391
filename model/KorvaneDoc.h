#pragma once
// One signal set with the trigger position of the last capture taken; owns its signals.
// Toolkit-free: the windowed document wraps it. User-interface thread only.

#include "model/Signal.h"
#include "platform/Document.h"

#include <cstdint>
#include <string>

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
    // index, as the view's timer does. False, with the document as it was, when memory for
    // the values cannot be had: the capture is skipped, never taken by half the signals.
    bool TakeCapture(const CaptureView& capture);

    // Destroys every signal and empties the list.
    void RemoveAllSignals();

    SignalList m_signals;
    int32_t m_triggerIndex = 2048;
};
