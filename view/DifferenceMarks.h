// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// While a document is compared with a reference capture, a band in the gap under each row marks
// the samples where the row's values differ from the reference's: in a colour of its own, so it
// is never read as part of a trace. Drawn from the document's differing runs, a search per
// pixel column at most, however many samples differ. User-interface thread only.

#include "view/ViewLayout.h"

#include <QRgb>

#include <cstdint>

class CDC;
class CKorvaneDoc;

inline constexpr QRgb kDifferenceColor = qRgb(255, 64, 160);
// The band's place in the gap below a row.
inline constexpr int32_t kDifferenceOffset = 2;
inline constexpr int32_t kDifferenceHeight = 4;

// The band under row, on screen, for samples first..row.last at step from x = left.
void DrawDifferenceBand(CDC& dc, const CKorvaneDoc& doc, const RowLayout& row, int32_t first,
                        int32_t step, int32_t left);
