// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the keyboard's moves take the view, as plain functions of numbers: scrolling the time
// axis by a tenth of the trace area or a page, to the capture's start and end, and the rows by
// one row or a page. The scroll bars read the same limits.

#include <cstdint>
#include <vector>

// The samples one page of the trace area shows after the first (the visible range's count
// for a client of that width); at least 1.
int32_t PageSamples(int32_t clientWidth, int32_t left, int32_t step);

// The first sample that shows the capture's last sample at the end of the visible range; 0
// while the whole capture fits.
int32_t LastFirstSample(int32_t sampleCount, int32_t clientWidth, int32_t left, int32_t step);

// The first sample after scrolling by tenths of a page (negative: towards the start), at
// least one sample for each tenth: never below 0, and never past lastFirst forwards (a view
// already beyond it, as a drag may leave it, stays where it is).
int32_t ScrolledFirstSample(int32_t first, int32_t tenths, int32_t page, int32_t lastFirst);

// The rows' scroll after moving by whole rows: down (rows > 0) brings the top of the next row
// below the header's foot to it, up the top of the row above. rowOffsets are the rows' tops
// from the first row's top, in order; scrollY is 0 or minus how far the rows are scrolled up.
// The result is not yet limited (see DragScrollY).
int32_t RowStepScrollY(const std::vector<int64_t>& rowOffsets, int32_t scrollY, int32_t rows);
