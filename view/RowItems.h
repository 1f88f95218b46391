// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The row items of one view, made from its layout in the layout's order: each signal's row
// (its bus and lanes, or its analog graph) with the band under it, then every row of every
// decoder. They are painted layer by layer in one loop and hit-tested in one place. Made for one
// paint, one page or one hit test; they read the layout they were made from, which must outlive
// them. User-interface thread only.

#include "view/RowItem.h"
#include "view/ViewLayout.h"

#include <cstdint>
#include <vector>

// A signal's row: its name column and its hits. The kinds below draw its trace.
class CSignalItem : public IRowItem {
public:
    CSignalItem(const RowLayout& row, int32_t gap) : m_row(row), m_gap(gap) {}
    int32_t Top() const override { return m_row.top; }
    int32_t Height() const override;
    int32_t Gap() const override { return m_gap; }
    // Back: a frozen signal's band across the screen, then the name; Middle: the trace;
    // Front, on screen: the frame of the selected lane.
    void Paint(const RowPaint& paint, RowLayer layer) const override;
    RowHit HitTest(int32_t x, int32_t y) const override;

protected:
    ~CSignalItem() = default;
    virtual void PaintTrace(const RowPaint& paint) const = 0;
    // The lane k from the top under a point y on the trace, or -1 over the bus row.
    int32_t LaneAt(int32_t y) const;
    void PaintSelectedLane(const RowPaint& paint) const;
    const RowLayout& m_row;

private:
    int32_t m_gap;
};

// A lane, or a bus row with its values and, expanded, a lane per bit.
class CBusItem final : public CSignalItem {
public:
    using CSignalItem::CSignalItem;

private:
    void PaintTrace(const RowPaint& paint) const override;
};

// An analog graph with its value ruler in the name column.
class CAnalogItem final : public CSignalItem {
public:
    using CSignalItem::CSignalItem;

private:
    void PaintTrace(const RowPaint& paint) const override;
};

// The band in the gap under a signal's row where its values differ from the reference's, on
// screen. It takes no room of its own: it lies in the gap of the row above it.
class CDifferenceBandItem final : public IRowItem {
public:
    explicit CDifferenceBandItem(const RowLayout& row) : m_row(row) {}
    int32_t Top() const override;
    int32_t Height() const override { return 0; }
    int32_t Gap() const override { return 0; }
    void Paint(const RowPaint& paint, RowLayer layer) const override;
    RowHit HitTest(int32_t, int32_t) const override { return {}; }

private:
    const RowLayout& m_row;
};

// One row of a decoder's annotations; a click anywhere on it chooses the decoder.
class CTrackRowItem final : public IRowItem {
public:
    CTrackRowItem(const TrackRowLayout& row, int32_t height, int32_t gap)
        : m_row(row), m_height(height), m_gap(gap) {}
    int32_t Top() const override { return m_row.top; }
    int32_t Height() const override { return m_height; }
    int32_t Gap() const override { return m_gap; }
    void Paint(const RowPaint& paint, RowLayer layer) const override;
    RowHit HitTest(int32_t x, int32_t y) const override;

private:
    const TrackRowLayout& m_row;
    int32_t m_height;
    int32_t m_gap;
};

class CRowItems {
public:
    // The items of layout, with the gaps of that medium between rows.
    CRowItems(const ViewLayout& layout, const CKorvaneDoc& doc, TraceMedium medium);
    CRowItems(const CRowItems&) = delete;
    CRowItems& operator=(const CRowItems&) = delete;

    // Every layer of every item, each in the context its items expect: the names' font and
    // the text colour given, then the traces' font, centred.
    void PaintAll(const RowPaint& paint, QRgb nameColor) const;
    // One layer of every item, in order.
    void Paint(const RowPaint& paint, RowLayer layer) const {
        for (const IRowItem* item : m_order) {
            item->Paint(paint, layer);
        }
    }
    // What the point hits: the first item in order that it hits.
    RowHit HitAt(int32_t x, int32_t y) const;
    // The height of every row and gap.
    int64_t TotalHeight() const;
    const std::vector<const IRowItem*>& Items() const { return m_order; }

private:
    std::vector<CBusItem> m_buses;
    std::vector<CAnalogItem> m_analogs;
    std::vector<CDifferenceBandItem> m_bands;
    std::vector<CTrackRowItem> m_trackRows;
    std::vector<const IRowItem*> m_order;
};
