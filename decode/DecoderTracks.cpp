// SPDX-License-Identifier: GPL-3.0-or-later
#include "decode/DecoderTracks.h"

#include <utility>

namespace {

// The label falls back to the id when the decoder gives no name.
std::string DecoderName(const DecoderInfo& info) {
    return info.name.empty() ? info.id : info.name;
}

// Keeps the order of info.classes, so an annotation's class number is also the index of its id
// here.
std::vector<std::string> ClassIds(const DecoderInfo& info) {
    std::vector<std::string> ids;
    for (const AnnotationClass& c : info.classes)
        ids.push_back(c.id);
    return ids;
}

// The rows of the decoders, each decoder's in its own order; where rowOf[step][row] says which
// one (row -1 at index 0 of the decoder's list: annotations of no row).
std::vector<CAnnotationRow> Rows(const std::vector<DecoderInfo>& decoders,
                                 const std::vector<bool>& classless,
                                 std::vector<std::vector<size_t>>& rowOf) {
    std::vector<CAnnotationRow> rows;
    rowOf.assign(decoders.size(), {});
    for (size_t k = 0; k < decoders.size(); ++k) {
        const DecoderInfo& d = decoders[k];
        // Slot 0 stands for "no row" and row r sits in slot r + 1, so a row of -1 maps to an index
        // without a special case.
        rowOf[k].assign(d.rows.size() + 1, 0);
        for (size_t r = 0; r < d.rows.size(); ++r) {
            rowOf[k][r + 1] = rows.size();
            rows.emplace_back(DecoderName(d) + ": " + d.rows[r].desc);
            rows.back().SetDecoder(d.id, ClassIds(d));
        }
        // The extra row comes after the decoder's own. A first decoder with 3 rows and some
        // rowless annotations fills rows 0 to 2, and its slot 0 says 3.
        if (d.rows.empty() || (k < classless.size() && classless[k])) {
            rowOf[k][0] = rows.size();
            rows.emplace_back(DecoderName(d));
            rows.back().SetDecoder(d.id, ClassIds(d));
        }
    }
    return rows;
}

} // namespace

// Goes over the annotations twice: the first pass finds which steps need a row for rowless
// classes, since the rows must be laid out before the second pass can file anything in them.
std::shared_ptr<const AnnotationTrack> TrackFromOutcome(const std::string& stackText,
                                                        const StackOutcome& outcome) {
    auto track = std::make_shared<AnnotationTrack>();
    track->stackText = stackText;
    std::vector<bool> classless(outcome.decoders.size(), false);
    for (const Annotation& a : outcome.annotations) {
        // A negative step turns into a huge size_t and fails the bound, so it marks nothing.
        if (a.row < 0 && size_t(a.step) < classless.size()) {
            classless[size_t(a.step)] = true;
        }
    }
    std::vector<std::vector<size_t>> rowOf;
    track->rows = Rows(outcome.decoders, classless, rowOf);
    for (const Annotation& a : outcome.annotations) {
        if (a.step < 0 || size_t(a.step) >= rowOf.size()) {
            continue;
        }
        const std::vector<size_t>& rows = rowOf[size_t(a.step)];
        // With 5 rows the list has 6 slots: row 2 gives slot 3, and row -1 gives slot 0.
        const size_t index = a.row >= 0 && size_t(a.row) + 1 < rows.size() ? size_t(a.row) + 1 : 0;
        track->rows[rows[index]].Add(a.start, a.end, a.annClass, a.texts);
    }
    std::vector<CAnnotationRow> kept;
    // Rows are dropped after the filing, because rowOf holds positions in the full list.
    for (CAnnotationRow& row : track->rows) {
        if (row.Size() > 0) {
            row.Finish();
            kept.push_back(std::move(row));
        }
    }
    // Nothing was moved out when kept is empty, so the first row is still whole and can stand for
    // the stack.
    if (kept.empty() && !track->rows.empty()) {
        track->rows.front().Finish();
        kept.push_back(std::move(track->rows.front()));
    }
    track->rows = std::move(kept);
    // A failed decode keeps the annotations it gave before it stopped; the error is set beside
    // them.
    if (outcome.failure != DecodeFailure::None) {
        track->status = outcome.error;
        track->failed = true;
    }
    return track;
}

// Takes just the labels from previous, so the rows keep their names and order while their
// annotations go.
std::shared_ptr<const AnnotationTrack> EmptyTrack(const std::string& stackText,
                                                  const AnnotationTrack* previous,
                                                  const std::string& status, bool failed) {
    auto track = std::make_shared<AnnotationTrack>();
    track->stackText = stackText;
    if (previous != nullptr) {
        for (const CAnnotationRow& row : previous->rows) {
            track->rows.emplace_back(row.Label());
            track->rows.back().Finish();
        }
    }
    track->status = status;
    track->failed = failed;
    return track;
}
