// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The waveform view of one document: a row per signal with its name column and its trace, and
// a header band above them with the overview, the time ruler, the trigger and marker flags and
// the markers' readout. Told by its capture source that a capture was published, it lets the
// document take it; told by the document that something may have changed, it repaints through
// an off-screen surface when what it would show differs from its last paint. Nothing runs
// while nothing happens. The mouse selects, pans, scrolls and zooms; the right button opens
// the context menu with the marker commands and "Edit...". It also draws the printed page.
// The zoom, scroll and marker state and the rectangles that hit tests use belong to each view,
// so two views of one document never share them.
// User-interface thread only, but for the source's news, which arrives on the publisher's
// thread and is passed on as a queued call; the source's lock is held only while the document
// copies.

#include "platform/CommandIds.h"
#include "platform/Document.h"
#include "view/DC.h"
#include "view/Rect.h"
#include "view/RowItem.h"
#include "view/ViewLayout.h"

#include <QImage>
#include <QPoint>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class CBurstListener;
class CDC;
class CKorvaneDoc;
class COverlay;
class CSignal;
class ICaptureSource;
class ISignalEditor;
class QLineEdit;
class QMenu;
class QPainter;
class QPrinter;

class CKorvaneView : public QWidget, public IDocumentView {
    Q_OBJECT

public:
    // source may be null: the view then only shows what the document holds. The view shares
    // the document with its other views and their frames: it lasts as long as one of them.
    CKorvaneView(std::shared_ptr<CKorvaneDoc> doc, const ICaptureSource* source,
                 QWidget* parent = nullptr);
    ~CKorvaneView() override;

    CKorvaneDoc& GetDocument() const { return *m_doc; }
    const std::shared_ptr<CKorvaneDoc>& Document() const { return m_doc; }

    // One page, as the print path draws it. False when the printer cannot be drawn on (no
    // such printer, a file that cannot be written).
    bool PrintPage(QPrinter& printer);
    // The same page on any painter, sized by its device: a printer, or an image of a page.
    void PrintPage(QPainter& painter);
    void OnFilePrint();
    void OnFilePrintPreview();
    // The screen's paint of the whole client onto any painter (an image, an SVG), every colour
    // through map (null: the screen's), without the focus frame and the drop line of a drag.
    void PaintPicture(QPainter& painter, ColorMap map = nullptr);
    // The document may have changed: repaints when what the view would show differs from its
    // last paint.
    void OnUpdate() override;
    // Takes the source's published capture into the document when it is one the view has not
    // taken, and brings every view of the document up to date.
    void TakePublished();
    // What opens a signal's properties from a double-click on its name and from "Edit...";
    // null (the default) leaves both without effect. The view keeps it for as long as it lives.
    void SetSignalEditor(std::unique_ptr<ISignalEditor> editor);

    // Context-menu commands, acting on the point of the last right-button release.
    void OnSetMarker1();
    void OnSetMarker2();
    // Whether the context menu's markers go to the nearest edge of the signal under the point
    // when one lies within kSnapPixels of it. Off at first.
    void SetSnapToEdges(bool on) { m_snapToEdges = on; }
    bool SnapToEdges() const { return m_snapToEdges; }
    static constexpr int32_t kSnapPixels = 4;
    void OnClearMarkers();
    void OnEditSignal();

    // The sample under client x, unrounded, for the current zoom and client width.
    double SampleAtX(int32_t x) const;
    // Where the view puts everything now, for a client of that width (its own by default).
    ViewLayout Layout(int32_t width = -1) const;
    // Where a signal's name column entry and trace lie now (empty when it is not shown).
    CRect NameRect(const CSignal& signal) const;
    CRect TraceRect(const CSignal& signal) const;

    // Where the view stands: pixels per sample, the first sample at the traces' left edge, the
    // rows' scroll (0, or minus how far they are scrolled up) and the markers (-1 when unset).
    double Zoom() const { return m_zoom; }
    int32_t FirstSample() const { return m_firstSample; }
    int32_t ScrollY() const { return m_scrollY; }
    int32_t Marker1() const { return m_marker1; }
    int32_t Marker2() const { return m_marker2; }
    // The number of the last capture the view took, or that was published when it opened.
    int32_t LastCapture() const { return m_lastCapture; }
    // Where the right button was last released: the point the context menu's commands act on.
    QPoint ContextPoint() const { return m_contextPoint; }

    // Moves the view as the mouse does, within the mouse's limits. What changes what the view
    // shows repaints it at once, one paint for one call; what changes nothing paints nothing.
    // The zoom, at most the wheel's largest, keeping the first sample; one that is not a
    // positive number is ignored.
    void SetZoom(double zoom);
    // The first sample shown at the traces' left edge; never below 0, as a drag.
    void ScrollToSample(int32_t first);
    // Scrolls along the samples so that sample lies in the middle of the trace area, or as
    // near it as the capture's start allows.
    void CentreSample(int32_t sample);
    // The rows' scroll, as a drag keeps it: from 0 up to where the last row's bottom meets the
    // client's bottom, and 0 while every row fits.
    void ScrollRows(int32_t scrollY);
    // Sets a marker at sample; a sample below 0 clears it.
    void SetMarker1(int32_t sample);
    void SetMarker2(int32_t sample);
    void ClearMarkers();
    // Edits the signal's name in its name column: Enter renames it (one command), Escape or
    // leaving the field keeps the name.
    void BeginRename(const CSignal& signal);
    // The name editor while a rename is open, else null.
    QLineEdit* NameEditor() const { return m_nameEdit; }
    // The whole capture from its first sample, as large as the trace area holds it (at most
    // the wheel's largest zoom). Without a capture nothing changes.
    void ZoomToFit();

    // The keyboard's and the scroll bars' moves (view/ViewKeys.cpp), within the same limits.
    // One wheel step in or out, about Marker 1 while it is in sight, else about the middle of
    // the trace area.
    void ZoomStep(bool zoomIn);
    // Along the samples by tenths of a page (negative: back), never past the capture's end.
    void ScrollTenths(int32_t tenths);
    void ScrollToStart();
    // The capture's last sample at the visible range's end.
    void ScrollToEnd();
    // The rows by whole rows (the next row's top to the header's foot) or pages.
    void ScrollRowsBy(int32_t rows);
    void ScrollRowPages(int32_t pages);
    void SetMarkers(int32_t marker1, int32_t marker2);
    void SwapMarkers();
    // Samples a page shows, the furthest first sample the keys go to, and the height of all
    // rows with their gaps.
    int32_t PageSamples() const;
    int32_t LastFirstSample() const;
    int64_t RowsHeight() const;
    int32_t HeaderHeight() const { return m_headerHeight; }

signals:
    // A new capture was taken into the document.
    void captureTaken();
    // A new capture could not be taken for want of memory; the document kept what it had.
    void captureSkipped(int number);
    // Marker 1 or Marker 2 moved, was set or was cleared, by the menu or a caller.
    void markersChanged();
    // A paint shows another place, size, document revision or markers than the one before.
    void shownChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    // The tooltip over a trace: the signal, its value there and the sample.
    bool event(QEvent* event) override;

private:
    // The accessible description: what the view is, the selected lane, and each decoder row's
    // state or error.
    void SayDecoderRows();
    // The whole screen paint onto a surface of width x height.
    void OnDraw(CDC& dc, int32_t width, int32_t height);
    void DrawTimeAxis(CDC& dc, const ViewLayout& layout, int32_t right);
    void DrawMarkerBox(CDC& dc, int32_t right, int32_t top);
    void DrawSampleGrid(COverlay& overlay, int32_t step, int32_t right, int32_t bottom);
    void DrawFlags(COverlay& overlay, int32_t step, int32_t bottom);
    // The marker a command of the context menu sets: the sample under its point.
    int32_t MarkerAtContextPoint() const;
    // Zooms the time axis about client point p (nothing over the name column).
    void ZoomAt(QPoint p, bool zoomIn);
    // Every change of zoom, scroll and markers, from the mouse, the menu or a caller, ends
    // here: the view takes the new place and repaints at once when it shows something else.
    void MoveTo(double zoom, int32_t firstSample, int32_t scrollY);
    void PlaceMarkers(int32_t marker1, int32_t marker2);
    void RepaintIfChanged();
    // Where the keyboard's context menu acts: inside the selected signal's trace (the first
    // signal's when none is selected) at Marker 1 while it is in sight, else at the first
    // sample shown; none while that trace is out of sight.
    std::optional<QPoint> KeyboardPoint() const;
    // The keyboard focus, in the name column's corner of the header, where nothing else draws.
    void DrawFocusFrame(QPainter& painter) const;
    // The sum of every row's height and gap.
    int64_t TotalRowsHeight() const;
    // Each row's top from the first row's top, signals and decoder rows, in order.
    std::vector<int64_t> RowOffsets() const;
    // What client point p hits among the rows as they stand now: every hit test ends here.
    RowHit HitAt(QPoint p) const;
    // The document's signal a hit names, or null.
    CSignal* SignalOf(const RowHit& hit) const;
    // The analog signal whose trace p hits, or null.
    CSignal* AnalogTraceAt(QPoint p) const;
    void BuildContextMenu();
    void ShowContextMenu(QPoint global);
    // The menu asked for from the keyboard (the menu key, Shift+F10).
    void ShowKeyboardContextMenu();
    // Repaints after a change this view made to the document, and tells its other views.
    void DocumentChanged();
    // What the tooltip says at client point p; empty away from every trace's values.
    QString ToolTipAt(QPoint p) const;

    // What a paint shows: the document as its revision and the view's own state.
    struct Shown {
        uint64_t revision = 0;
        ViewPlace place;
        int32_t height = 0;
        int32_t marker1 = 0;
        int32_t marker2 = 0;
        friend bool operator==(const Shown&, const Shown&) = default;
    };
    Shown Now() const;
    // The view's place for a client of that width (its own when negative).
    ViewPlace Place(int32_t width) const;

    std::shared_ptr<CKorvaneDoc> m_doc;
    const ICaptureSource* m_source;
    std::unique_ptr<CBurstListener> m_listener; // while there is a source
    int32_t m_lastCapture = 0;
    uint64_t m_lastSerial = 0; // of the capture last seen published
    const int32_t m_headerHeight = 55;
    const int32_t m_traceLeft = 100;
    double m_zoom = 20.0;
    int32_t m_firstSample = 0;
    int32_t m_scrollY = 0;
    int32_t m_marker1 = -1;
    int32_t m_marker2 = -1;
    // Where the left button went down, and the place then: a drag is measured from there.
    QPoint m_downPoint{0, 0};
    int32_t m_downFirstSample = 0;
    int32_t m_downScrollY = 0;
    QPoint m_contextPoint{0, 0};
    bool m_snapToEdges = false;
    bool m_rightReleased = false;   // m_contextPoint is the mouse's
    QMenu* m_contextMenu = nullptr; // a child of the view
    std::unique_ptr<ISignalEditor> m_editor;
    // What the last paint showed.
    Shown m_painted;
    // The trace each signal was last painted with: one that has lost its values keeps it.
    std::unordered_map<const CSignal*, CRect> m_paintedTraces;
    // A Shift-drag that started on a name moves that signal; the line shows where it goes.
    bool BeginMove(QPoint p);
    void DragMove(QPoint p);
    void EndMove();
    // The row the signal would go before (the count of rows: after the last).
    int32_t DropRowAt(int32_t y) const;
    int32_t DropLineY() const;
    void DrawDropLine(QPainter& painter);
    const CSignal* m_moving = nullptr;
    int32_t m_dropRow = -1;
    QLineEdit* m_nameEdit = nullptr; // a child of the view while a name is edited
};
