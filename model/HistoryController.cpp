// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/HistoryController.h"

#include "model/CaptureDiff.h"
#include "model/KorvaneDoc.h"

#include <algorithm>
#include <limits>
#include <utility>

// Commands share one list of places, which records for each document the capture it stands on and
// the reference it compares with. A command finds the place, resolves it to a history entry,
// updates the place and then brings the document into line through ShowEntry or ApplyReference,
// with the views told last. Captures are remembered by id and turned into positions only when
// needed, since positions shift as the history drops entries. StateOf and PaneText read the same
// places, so buttons and text agree with what the commands will act on.
CHistoryController::CHistoryController(size_t budgetBytes,
                                       std::function<void(const std::string&)> say)
    : m_history(budgetBytes), m_say(std::move(say)) {}

// The pointer leads into m_places, and a later call may erase or append there, so it must not be
// kept across another PlaceOf.
CHistoryController::Place* CHistoryController::PlaceOf(const std::shared_ptr<CKorvaneDoc>& doc) {
    std::erase_if(m_places, [](const Place& p) { return p.doc.expired(); });
    if (!doc) {
        return nullptr;
    }
    for (Place& p : m_places) {
        if (p.doc.lock() == doc) {
            return &p;
        }
    }
    m_places.push_back(Place{doc, 0, std::nullopt, false});
    return &m_places.back();
}

const CHistoryController::Place*
CHistoryController::FindPlace(const std::shared_ptr<CKorvaneDoc>& doc) const {
    for (const Place& p : m_places) {
        // An expired weak pointer locks to null, which would equal a null doc; testing doc first
        // keeps a dead place from matching.
        if (doc && p.doc.lock() == doc) {
            return &p;
        }
    }
    return nullptr;
}

int32_t CHistoryController::ShownIndex(const CKorvaneDoc& doc, const Place& place) const {
    // A document that follows the captures shows the newest, or is about to: its views take
    // each one on the queued news that follows the history's copy.
    if (place.shown == 0 && doc.FollowsLive() && doc.CaptureSerial() != 0) {
        // An empty history gives 0 - 1 = -1, the same "not held" value that the callers test for.
        return static_cast<int32_t>(m_history.Count()) - 1;
    }
    if (place.shown != 0) {
        return m_history.IndexOf(place.shown);
    }
    // A document that neither follows nor was sent to a capture is matched by the serial of the
    // one it holds.
    return m_history.IndexOfSerial(doc.CaptureSerial());
}

std::optional<HistoryEntry> CHistoryController::ShownEntry(const CKorvaneDoc& doc,
                                                           const Place& place) const {
    const int32_t shown = ShownIndex(doc, place);
    // The sign is tested before the cast, because -1 as size_t would become a huge position.
    return shown >= 0 ? m_history.At(static_cast<size_t>(shown)) : std::nullopt;
}

CHistoryController::State CHistoryController::StateOf(const std::shared_ptr<CKorvaneDoc>& doc) {
    State s;
    const Place* place = PlaceOf(doc);
    const std::optional<HistoryEntry> shown = doc ? ShownEntry(*doc, *place) : std::nullopt;
    s.count = static_cast<int32_t>(m_history.Count());
    // The position is looked up afresh from the entry's id, as another thread may have added
    // captures since ShownEntry ran.
    s.shown = shown ? m_history.IndexOf(shown->id) : -1;
    s.shownId = shown ? shown->id : 0;
    s.reference = place != nullptr && place->reference ? place->reference->id : 0;
    s.previous = doc && s.shown > 0;
    s.next = doc && s.shown >= 0 && s.shown + 1 < s.count;
    // With 5 held and nothing found, shown is -1 and 0 < 5 enables this while previous and next
    // stay off. A nonzero place enables it even at the newest position, since the document is then
    // not following.
    s.latest = doc && s.count > 0 && (place->shown != 0 || s.shown + 1 < s.count);
    s.pin = shown.has_value();
    s.pinned = shown && shown->pinned;
    s.setReference = shown.has_value();
    // A reference the history has dropped can no longer be compared with, unless the
    // document already does and so keeps it.
    s.showDifferences = doc != nullptr && place->reference.has_value() &&
                        (doc->HasReference() || m_history.IndexOf(place->reference->id) >= 0);
    s.differencesShown = doc != nullptr && place->differences;
    s.nextDifference = doc != nullptr && doc->HasReference();
    return s;
}

std::string CHistoryController::PaneText(const std::shared_ptr<CKorvaneDoc>& doc) const {
    const size_t count = m_history.Count();
    if (count == 0) {
        return {};
    }
    int32_t shown = -1;
    const Place* place = FindPlace(doc);
    if (doc) {
        // A document without a place is described as a fresh one would be, which lets this method
        // stay const and add nothing.
        const Place live{doc, 0, std::nullopt, false};
        shown = ShownIndex(*doc, place != nullptr ? *place : live);
    }
    std::string text = shown >= 0
                           ? "Capture " + std::to_string(shown + 1) + " of " + std::to_string(count)
                           : "Captures: " + std::to_string(count);
    if (place != nullptr && place->reference) {
        // Positions count from 0 and are printed from 1, so index 2 reads as 3. Once the entry is
        // gone, only the number saved in the place can name it.
        const int32_t k = m_history.IndexOf(place->reference->id);
        text += k >= 0 ? " (reference " + std::to_string(k + 1) + ")"
                       : " (reference: capture " + std::to_string(place->reference->number) +
                             ", no longer held)";
    }
    return text;
}

void CHistoryController::ShowEntry(CKorvaneDoc& doc, Place& place, const HistoryEntry& entry,
                                   bool latest) {
    // Storing 0 rather than the newest id lets ShownIndex move on by itself when further captures
    // arrive.
    place.shown = latest ? 0 : entry.id;
    doc.SetFollowsLive(latest);
    // Re-extracted as a new capture is: frozen signals keep what they hold.
    if (!doc.TakeCapture(entry.capture)) {
        m_say("Capture " + std::to_string(entry.number) +
              " not shown: not enough memory for its values");
    }
    ApplyReference(doc, place);
    doc.UpdateAllViews();
}

void CHistoryController::Show(const std::shared_ptr<CKorvaneDoc>& doc, uint64_t id) {
    Place* place = PlaceOf(doc);
    const std::optional<HistoryEntry> entry = m_history.Find(id);
    if (!doc || !entry) {
        return;
    }
    // Choosing the newest by id resumes following, just as Latest does.
    ShowEntry(*doc, *place, *entry, id == m_history.NewestId());
}

void CHistoryController::Previous(const std::shared_ptr<CKorvaneDoc>& doc) {
    Step(doc, -1);
}

void CHistoryController::Next(const std::shared_ptr<CKorvaneDoc>& doc) {
    Step(doc, +1);
}

void CHistoryController::Step(const std::shared_ptr<CKorvaneDoc>& doc, int32_t by) {
    if (!doc) {
        return;
    }
    Place& place = *PlaceOf(doc);
    const int32_t shown = ShownIndex(*doc, place);
    const int64_t to = int64_t{shown} + by;
    // From position 0 a step back gives -1 and is refused here; a step past the end relies on At
    // returning none. Without the shown >= 0 test, a document showing nothing held would step from
    // -1 to position 0.
    const std::optional<HistoryEntry> entry =
        shown >= 0 && to >= 0 ? m_history.At(static_cast<size_t>(to)) : std::nullopt;
    if (!entry) {
        return;
    }
    // Reaching the newest capture follows the captures again, as "Latest Capture" does.
    ShowEntry(*doc, place, *entry, by > 0 && entry->id == m_history.NewestId());
}

void CHistoryController::Latest(const std::shared_ptr<CKorvaneDoc>& doc) {
    const std::optional<HistoryEntry> newest = m_history.Find(m_history.NewestId());
    if (doc && newest) {
        ShowEntry(*doc, *PlaceOf(doc), *newest, true);
    }
}

void CHistoryController::TogglePin(const std::shared_ptr<CKorvaneDoc>& doc) {
    if (!doc) {
        return;
    }
    if (const std::optional<HistoryEntry> e = ShownEntry(*doc, *PlaceOf(doc))) {
        // The pin belongs to the history's entry, so every document showing this capture sees the
        // change.
        m_history.SetPinned(e->id, !e->pinned);
    }
}

void CHistoryController::SetReference(const std::shared_ptr<CKorvaneDoc>& doc) {
    if (!doc) {
        return;
    }
    Place& place = *PlaceOf(doc);
    const std::optional<HistoryEntry> shown = ShownEntry(*doc, place);
    if (!shown) {
        return;
    }
    place.reference = *shown;
    place.reference->capture.reset();
    // With differences switched off this attaches nothing; the reference is only remembered until
    // ShowDifferences turns them on.
    ApplyReference(*doc, place);
    doc->UpdateAllViews();
}

void CHistoryController::ShowDifferences(const std::shared_ptr<CKorvaneDoc>& doc, bool shown) {
    if (!doc) {
        return;
    }
    Place& place = *PlaceOf(doc);
    place.differences = shown;
    ApplyReference(*doc, place);
    doc->UpdateAllViews();
}

void CHistoryController::ApplyReference(CKorvaneDoc& doc, const Place& place) {
    const bool wanted = place.differences && place.reference.has_value();
    if (!wanted) {
        if (doc.HasReference()) {
            doc.ClearReference();
        }
        return;
    }
    const std::optional<HistoryEntry> reference = m_history.Find(place.reference->id);
    // Setting the same capture again would raise the reference serial and throw away every cached
    // comparison, so an unchanged reference is left alone.
    if (reference && doc.HasReference() && doc.ReferenceOwner() == reference->capture) {
        return;
    }
    if (!reference) {
        if (doc.HasReference()) {
            doc.ClearReference();
        }
        m_say("Reference capture " + std::to_string(place.reference->number) +
              " is no longer held");
        return;
    }
    // The capture is handed over as owner beside its view, so the document keeps it alive while
    // comparing.
    doc.SetReference(reference->View(), reference->capture);
}

std::optional<int32_t> CHistoryController::NextDifference(const CKorvaneDoc& doc, int32_t from) {
    if (!doc.HasReference()) {
        return std::nullopt;
    }
    std::vector<const CSignal*> candidates;
    for (const auto& s : doc.Signals()) {
        if (s->m_selected) {
            candidates.push_back(s.get());
            // Only the first selected signal in list order is searched, even if several are
            // selected.
            break;
        }
    }
    if (candidates.empty()) {
        for (const auto& s : doc.Signals()) {
            candidates.push_back(s.get());
        }
    }
    int32_t best = std::numeric_limits<int32_t>::max();
    for (const CSignal* s : candidates) {
        // The first call for a signal extracts the reference field and compares it; later calls
        // reuse the cached runs until the field, values or reference change.
        const std::vector<SampleRun>* runs = doc.Differences(*s);
        if (runs == nullptr) {
            continue;
        }
        // The start of the next run of differing samples: inside a run, the one after it.
        const SampleRun* r = RunAtOrAfter(*runs, from);
        // With runs starting at 10 and 30, the first ending at 20, from = 12 finds the run at 10,
        // so the search restarts at 20 and yields 30. A run starting exactly at from is itself the
        // answer.
        if (r != nullptr && r->start < from) {
            r = RunAtOrAfter(*runs, r->end);
        }
        if (r != nullptr) {
            // The earliest start over all candidates wins, whichever signal it comes from.
            best = std::min(best, r->start);
        }
    }
    if (best == std::numeric_limits<int32_t>::max()) {
        m_say("No further difference");
        return std::nullopt;
    }
    return best;
}
