// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where each document stands in the capture history: following the captures as they come or
// looking back at one, stepping, pinning, the reference it is compared with and whether its
// differences are shown. The window's History toolbar, pane and Captures dock only wire their
// actions to these commands and show State. A command changes the document it is given and
// tells its views. User-interface thread only; the history it holds may be added to from any.

#include "model/CaptureHistory.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CKorvaneDoc;

class CHistoryController {
public:
    // say tells the user something (the status bar's message).
    CHistoryController(size_t budgetBytes, std::function<void(const std::string&)> say);

    CCaptureHistory& History() { return m_history; }
    const CCaptureHistory& History() const { return m_history; }

    // What the commands can do for doc (null: no active document) now.
    // Made without copying the history, so that it costs the same at any length of it.
    struct State {
        int32_t count = 0;      // the captures held
        int32_t shown = -1;     // the position of the capture doc shows in the history, or -1
        uint64_t shownId = 0;   // its id, 0 for none
        uint64_t reference = 0; // the id of doc's reference, 0 for none
        bool previous = false;
        bool next = false;
        bool latest = false;
        bool pin = false;
        bool pinned = false;
        bool setReference = false;
        bool showDifferences = false;
        bool differencesShown = false;
        bool nextDifference = false;
    };
    State StateOf(const std::shared_ptr<CKorvaneDoc>& doc);

    // The pane's text for doc: "Capture N of M", with " (reference K)" when a reference is
    // set; empty while the history is.
    std::string PaneText(const std::shared_ptr<CKorvaneDoc>& doc) const;

    void Previous(const std::shared_ptr<CKorvaneDoc>& doc);
    void Next(const std::shared_ptr<CKorvaneDoc>& doc);
    void Latest(const std::shared_ptr<CKorvaneDoc>& doc);
    // Shows the capture with that id in doc.
    void Show(const std::shared_ptr<CKorvaneDoc>& doc, uint64_t id);
    void TogglePin(const std::shared_ptr<CKorvaneDoc>& doc);
    void SetReference(const std::shared_ptr<CKorvaneDoc>& doc);
    void ShowDifferences(const std::shared_ptr<CKorvaneDoc>& doc, bool shown);
    // The start of the next run of samples after `from` where doc differs from its reference,
    // in the selected signal or, with none selected, in any; none when there is no further one
    // (said to the user) or no reference.
    std::optional<int32_t> NextDifference(const CKorvaneDoc& doc, int32_t from);

private:
    struct Place {
        std::weak_ptr<CKorvaneDoc> doc;
        uint64_t shown = 0; // 0 while it follows the captures as they come
        // The reference's entry without its capture: the history alone decides how long a
        // capture nobody shows is kept, and a document that marks differences holds its own.
        std::optional<HistoryEntry> reference;
        bool differences = false;
    };
    Place* PlaceOf(const std::shared_ptr<CKorvaneDoc>& doc);
    const Place* FindPlace(const std::shared_ptr<CKorvaneDoc>& doc) const;
    int32_t ShownIndex(const CKorvaneDoc& doc, const Place& place) const;
    // The entry doc shows, or none.
    std::optional<HistoryEntry> ShownEntry(const CKorvaneDoc& doc, const Place& place) const;
    void ShowEntry(CKorvaneDoc& doc, Place& place, const HistoryEntry& entry, bool latest);
    void Step(const std::shared_ptr<CKorvaneDoc>& doc, int32_t by);
    void ApplyReference(CKorvaneDoc& doc, const Place& place);

    CCaptureHistory m_history;
    std::function<void(const std::string&)> m_say;
    std::vector<Place> m_places;
};
