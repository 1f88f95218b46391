// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The decoders' rows below the signals, on screen or on the printed page: a label in the name
// column and the annotations of the row as boxes with pointed ends, coloured by class and
// labelled with the longest of their texts that fits; annotations too narrow for a box of
// their own merge into one block per run of columns, found from the row's summary, so a row
// zoomed out over many annotations costs what its columns cost. A track's progress or error is
// written in its first row. User-interface thread only.

#include "view/DC.h"
#include "view/TraceDraw.h"

#include <cstddef>
#include <cstdint>

struct AnnotationTrack;

// The height of one decoder row on that medium (pixels, or 0.1 mm on paper).
int32_t TrackRowHeight(TraceMedium medium);

// The colour annotations of that class are filled with: a fixed palette, indexed by class.
QRgb AnnotationClassColor(int32_t annClass);
// The fill of annotations merged into a block.
inline constexpr QRgb kAnnotationBlockColor = qRgb(150, 150, 150);

// Draws row `row` of track (row 0 of a track without rows holds only its status) with its top
// at y0: the label in the name column, then the annotations of samples first..last at step
// units per sample (-k: k samples per unit), cut to the trace area. selected marks the track's
// rows as the user's choice.
void DrawTrackRow(CDC& dc, const AnnotationTrack& track, size_t row, bool selected, int32_t first,
                  int32_t last, int32_t step, int32_t y0, TraceMedium medium);

// The label a row shows in the name column, before it is shortened to fit.
QString TrackRowLabel(const AnnotationTrack& track, size_t row);
