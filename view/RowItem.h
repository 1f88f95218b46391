// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What occupies rows of the trace area, behind one interface: a signal's bus or lane rows, an
// analog graph, a row of a decoder's annotations, the band that marks a row's differences from
// the reference. Each item lies where the layout put it (view/ViewLayout.h), paints its part of
// each layer of a paint and says what a point over it hits; the view paints every layer in one
// loop over its items and hit-tests them in one place (view/RowItems.h).
// User-interface thread only: items read the document.

#include "view/TraceDraw.h"

#include <cstdint>

class CDC;
class CKorvaneDoc;
class CSignal;

// A paint goes through the layers in this order, each over every item before the next: what
// lies under a row (a frozen signal's band, the name column), the traces and decoder rows,
// what marks a row from outside (the difference band).
enum class RowLayer { Back, Middle, Front };

// What every item of one paint draws with. The view sets up the context's font, text colour
// and alignment once per layer, as the items of that layer expect them.
struct RowPaint {
    CDC& dc;
    const CKorvaneDoc& doc;
    TraceMedium medium = TraceMedium::Screen;
    int32_t width = 0;      // of the surface, in its logical units
    int32_t first = 0;      // the first visible sample
    int32_t lastSample = 0; // the last one every row shows
    int32_t step = 0;       // units per sample; -k for k samples per unit
    bool traces = true;     // false: a page with too few samples to show, names only
};

// What a point hits: a signal's name or trace, or a decoder's rows.
struct RowHit {
    enum class Part { None, Name, Trace };
    Part part = Part::None;
    const CSignal* signal = nullptr; // for a signal's row
    int32_t track = -1;              // for a decoder's row: into the document's tracks
    int32_t lane = -1;               // the bit of an expanded bus's lane under the trace hit

    bool Hit() const { return part != Part::None; }
};

class IRowItem {
public:
    // The row's top and height in the surface's units, without the gap below it.
    virtual int32_t Top() const = 0;
    virtual int32_t Height() const = 0;
    // The gap that separates it from the next item.
    virtual int32_t Gap() const = 0;
    virtual void Paint(const RowPaint& paint, RowLayer layer) const = 0;
    virtual RowHit HitTest(int32_t x, int32_t y) const = 0;

protected:
    ~IRowItem() = default;
};
