// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the navigation commands act on and how they say where they went: the row they search
// (the selected lane of an expanded bus, else the first selected signal's whole value, the
// first signal's when none is), Marker 1 moved into sight, and the markers' readout for the
// status bar. User-interface thread only.

#include <QString>

#include <cstdint>

class CKorvaneDoc;
class CKorvaneView;
class CSignal;

// A signal and which of its rows: a lane's bit, or kWholeValue.
struct NavigatedRow {
    const CSignal* signal = nullptr;
    int32_t lane = -1;
};
// The signal of the selected lane with that lane; else the first selected signal, or the first
// signal when none is selected, with its whole value; no signal without signals.
NavigatedRow NavigatedRowOf(const CKorvaneDoc& doc);
const CSignal* NavigatedSignal(const CKorvaneDoc& doc);
// How a row is named to the user: "data", or "data bit 3" for a lane.
QString RowName(const NavigatedRow& row);

// Sets Marker 1 at sample and scrolls the view to centre it when it lies outside the samples
// shown; a marker already in sight leaves the view where it is.
void ShowMarker1At(CKorvaneView& view, int32_t sample);

// "M1: 15  M2: 45  D: 30", an unset marker and a distance without both as "-"; with a period
// the distance's time and frequency follow ("D: 30 (300 ns, 3.333 MHz)"), and with both markers
// set the navigated row's value changes between them ("  edges: 3", for a lane
// "  edges of bit 3: 3").
QString MarkerReadout(const CKorvaneDoc& doc, int32_t marker1, int32_t marker2);
