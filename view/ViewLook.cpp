/*
 * Copies the view's own state, then the document's trigger position and one entry per signal in
 * document order, into a snapshot that can be compared by value.
 */
#include "view/ViewLook.h"

#include "model/KorvaneDoc.h"
#include "model/Signal.h"
#include "view/KorvaneView.h"

void TakeLook(const CKorvaneView& view, ViewLook& look) {
    look.width = view.width();
    look.height = view.height();
    look.zoom = view.m_zoom;
    look.step = view.m_step;
    look.firstSample = view.m_firstSample;
    look.scrollY = view.m_scrollY;
    look.marker1 = view.m_marker1;
    look.marker2 = view.m_marker2;
    const CKorvaneDoc& doc = view.GetDocument();
    look.triggerIndex = doc.m_triggerIndex;
    // Surviving entries keep their old contents, so the loop must assign each field of SignalLook;
    // one left out would carry a stale value into the comparison.
    look.rows.resize(doc.m_signals.size());
    size_t k = 0;
    for (auto& s : doc.m_signals) {
        SignalLook& l = look.rows[k++];
        l.signal = &*s;
        // The generation number stands in for the samples, so comparing two looks does not read
        // them.
        l.values = s->Changes().Generation();
        l.count = s->Count();
        l.name = s->m_name;
        l.numBits = s->NumBits();
        l.firstBit = s->FirstBit();
        l.mask = s->Mask();
        l.freeze = s->m_freeze;
        l.expanded = s->m_expanded;
        l.selected = s->m_selected;
        l.analog = s->m_analog;
        l.laneGap = s->m_laneGap;
        l.laneHeight = s->m_laneHeight;
        l.busHeight = s->m_busHeight;
        l.colorTheme = s->m_colorTheme;
        l.min = s->m_min;
        l.max = s->m_max;
        l.graphHeight = s->m_graphHeight;
        l.radix = s->m_radix;
    }
}
