// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the navigation commands act on and how they say where they went: the row they search
// (the first selected signal, the first signal when none is), Marker 1 moved into sight, and
// the markers' readout for the status bar. User-interface thread only.

#include <QString>

#include <cstdint>

class CKorvaneDoc;
class CKorvaneView;
class CSignal;

// The first selected signal, or the first signal when none is selected; null without signals.
const CSignal* NavigatedSignal(const CKorvaneDoc& doc);

// Sets Marker 1 at sample and scrolls the view to centre it when it lies outside the samples
// shown; a marker already in sight leaves the view where it is.
void ShowMarker1At(CKorvaneView& view, int32_t sample);

// "M1: 15  M2: 45  D: 30", an unset marker and a distance without both as "-"; with a period
// the distance's time and frequency follow ("D: 30 (300 ns, 3.333 MHz)"), and with both markers
// set the navigated signal's value changes between them ("  edges: 3").
QString MarkerReadout(const CKorvaneDoc& doc, int32_t marker1, int32_t marker2);
