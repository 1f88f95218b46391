// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/DifferenceMarks.h"

#include "model/KorvaneDoc.h"
#include "view/DC.h"
#include "view/ViewGeometry.h"

#include <algorithm>

void DrawDifferenceBand(CDC& dc, const CKorvaneDoc& doc, const RowLayout& row, int32_t first,
                        int32_t step, int32_t left) {
    if (!doc.HasReference() || step == 0) {
        return;
    }
    // Samples per column: 1 while each sample has pixels of its own.
    const int64_t perColumn = step > 0 ? 1 : -int64_t{step};
    const std::vector<SampleRun>* runs = doc.Differences(*row.signal);
    if (runs == nullptr || runs->empty() || row.last < first) {
        return;
    }
    const int64_t top = int64_t{row.top} + row.signal->RowHeight() + kDifferenceOffset;
    if (top > dc.DeviceSize().height() || top + kDifferenceHeight < 0) {
        return;
    }
    int64_t s = first;
    while (s <= row.last) {
        const SampleRun* r = RunAtOrAfter(*runs, static_cast<int32_t>(s));
        if (r == nullptr || r->start > row.last) {
            break;
        }
        const int64_t a = std::max<int64_t>(r->start, s);
        const int64_t b = std::min<int64_t>(r->end - 1, row.last);
        // Whole columns: the one holding a to the one holding b.
        const int64_t colA = (a - first) / perColumn;
        const int64_t colB = (b - first) / perColumn;
        const int64_t x0 = step > 0 ? SampleToX(a, first, step, left) : left + colA;
        const int64_t x1 = step > 0 ? SampleToX(b + 1, first, step, left) : left + colB + 1;
        dc.FillSolidRect(static_cast<int32_t>(std::clamp<int64_t>(x0, -1, 1 << 30)),
                         static_cast<int32_t>(top),
                         static_cast<int32_t>(std::clamp<int64_t>(x1 - x0, 1, 1 << 30)),
                         kDifferenceHeight, kDifferenceColor);
        // Runs that end inside the last column marked add nothing to it.
        s = first + (colB + 1) * perColumn;
    }
}
