// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One signal set with the trigger position of the last capture taken; owns its signals.
// Every change a user makes to it is a command through Execute, the one place that marks the
// document modified, tells the views and keeps the command for Undo and Redo.
// Toolkit-free: the windowed document wraps it. User-interface thread only.

#include "model/Capture.h"
#include "model/CaptureDiff.h"
#include "model/CaptureView.h"
#include "model/CommandStack.h"
#include "model/Signal.h"
#include "platform/Document.h"

#include <cstdint>
#include <functional>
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
    // A complete save makes the state saved the one that is not modified.
    bool OnSaveDocument(const std::string& path, std::string& error) override;

    // The dispatcher. Applies the command; one that changed something is kept for Undo, marks
    // the document modified (or not, when it leads back to the state last saved), bumps the
    // revision and tells every view. False when it changed nothing.
    bool Execute(std::unique_ptr<CDocCommand> command);
    bool CanUndo() const { return m_history.CanUndo(); }
    bool CanRedo() const { return m_history.CanRedo(); }
    // What Undo and Redo would take back or do again ("Delete Selected"); empty when nothing.
    std::string UndoText() const;
    std::string RedoText() const;
    bool Undo();
    bool Redo();
    // The document now matches its file: undoing or redoing back to here clears the modified
    // flag again.
    void MarkSaved();
    // Tells whoever follows the commands (the menus' Undo and Redo) after each one, undone or
    // redone. One follower; null for none.
    void SetHistoryListener(std::function<void()> listener) {
        m_historyListener = std::move(listener);
    }

    // The Signals menu's commands, through the dispatcher.
    void OnSignalsAdd(ISignalEditor& editor);
    void OnSignalsDeleteSelected();
    void OnSignalsFreezeSelected();
    void OnSignalsDuplicateSelected();

    const SignalList& Signals() const { return m_signals; }
    int32_t TriggerIndex() const { return m_triggerIndex; }
    // Seconds from one sample to the next, when known (model/SampleTime.h reads and writes
    // it). Never in the document file, whose bytes stay as they are: it travels in the file
    // beside it. Without it, everything counts samples.
    const std::optional<double>& SamplePeriod() const { return m_samplePeriod; }
    // The decoder stacks the document asks for, in the order of their rows; they travel in the
    // file beside the document.
    const std::vector<std::string>& Decoders() const { return m_decoders; }

    // For building a document in code before anyone edits it (a reader, the console's signal
    // sets, a fixture): these change it without a command, never marking it modified.
    // A new signal at the end of the list, with the defaults of a new signal.
    CSignal& AppendSignal();
    void SetTriggerIndex(int32_t index);
    void SetSamplePeriod(std::optional<double> period);
    void SetDecoderStacks(std::vector<std::string> stacks);

    // The selection, the views' and never a command: a view that changes a signal's
    // m_selected says so here, so that every view shows it.
    void SelectionChanged() { ++m_revision; }
    // The track whose rows are selected, -1 for none: the selection of a decoder, which a click
    // changes as it does the signals'.
    int32_t SelectedTrack() const { return m_selectedTrack; }
    void SetSelectedTrack(int32_t track);
    // The lane of an expanded bus a click chose, as its bit (0 the lowest), for the edges,
    // finds and measurements of its signal; -1 (the whole value) for any other signal, and
    // once its signal is no longer selected, no longer expanded or narrower than the bit.
    // The selection's, never a command; null or a negative bit chooses none.
    void SetSelectedLane(const CSignal* signal, int32_t bit);
    int32_t SelectedLane(const CSignal& signal) const;

    // Takes every non-frozen signal's values out of a published capture and its trigger
    // index, as a view does when told of a capture. False, with the document as it was, when
    // memory for the values cannot be had: the capture is skipped, never taken by half the
    // signals.
    bool TakeCapture(const CaptureView& capture);
    // The same for a shared capture, which the document then holds for as long as it shows
    // it (its decoders read the words from it).
    bool TakeCapture(const CapturePtr& capture);
    // The number of the last capture taken; -1 before the first.
    int32_t CaptureNumber() const { return m_captureNumber; }
    // The shared capture the values come from and its serial; null and 0 when they come from
    // a file or a capture that was not shared.
    const CapturePtr& Capture() const { return m_capture; }
    uint64_t CaptureSerial() const { return m_capture ? m_capture->Serial() : 0; }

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

    // Destroys every signal and empties the list; the commands that name them go too.
    void RemoveAllSignals();
    // Takes the signals and trigger of a document read afresh from the same file, as opening
    // it would: the commands go, and the document is as saved.
    void ReplaceSignals(CKorvaneDoc&& read);

    // Different after every change to what a view shows: a command, a capture, the
    // selection, the decoders' rows, the reference.
    uint64_t Revision() const { return m_revision; }

private:
    // Takes the capture; with its owner, a signal of the whole word reads its words in place.
    bool TakeCaptureOf(const CaptureView& capture, const std::shared_ptr<const void>& owner);
    // Where the dispatcher applies a command, undoes or redoes it; then tells everyone.
    DocEdit EditOf();
    void Changed();

    SignalList m_signals;
    int32_t m_triggerIndex = 2048;
    std::optional<double> m_samplePeriod;
    std::vector<std::string> m_decoders;
    int32_t m_selectedTrack = -1;
    // By the signal's uid: a signal deleted and another made in its place never inherit it.
    uint64_t m_laneSignal = 0;
    int32_t m_laneBit = -1;

    CCommandStack m_history;
    // The signals commands took out of the list, kept while a command may bring them back.
    std::vector<std::unique_ptr<CSignal>> m_parked;
    std::function<void()> m_historyListener;
    uint64_t m_takes = 0;

    int32_t m_captureNumber = -1;
    CapturePtr m_capture;
    bool m_followsLive = true;
    uint64_t m_revision = 0;

    AnnotationTracks m_tracks;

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
