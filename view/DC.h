// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The device context the waveform display draws through: a QPainter with the state and the
// semantics the drawing code relies on. A line leaves out its end point and moves the current
// point; an opaque fill uses neither pen nor brush; fonts are made in points, at 96 logical dots
// per inch on screen and at the device's resolution when printing; text is anchored at the top
// (left, centre or right) of its box; the metric mapping has 0.1 mm units with y upwards.
// Everything is worked out in device pixels here, so that adjacent fills and lines meet exactly.
// User-interface thread only; one context draws on one painter for one paint.

#include "view/Rect.h"

#include <QColor>
#include <QFont>
#include <QPoint>
#include <QSize>
#include <QString>

#include <cstdint>
#include <span>
#include <vector>

class QPainter;

// What a picture in another colour scheme does to every colour drawn (alpha untouched); none
// draws each colour as given.
using ColorMap = QRgb (*)(QRgb);

enum class MapMode {
    Text,     // one unit per device pixel, y downwards
    LoMetric, // one unit per 0.1 mm, y upwards
};
enum class TextAlign { Left, Center, Right };
enum class BkMode { Transparent, Opaque };

// A solid pen: width in logical units; 0 draws one device pixel whatever the mapping.
struct CPen {
    QRgb color = qRgb(0, 0, 0);
    int32_t width = 1;
};

struct CBrush {
    QRgb color = qRgb(255, 255, 255);
};

// A font by face and size: a point size (tenths of a point) that the context converts through
// its resolution and mapping, or a character height in logical units when height is set.
struct CFont {
    QString face = QStringLiteral("Verdana");
    int32_t pointTenths = 100;
    int32_t height = 0;     // logical character height (internal leading excluded); 0 = use points
    int32_t escapement = 0; // tenths of a degree, counter-clockwise as seen on the surface

    static CFont PointFont(int32_t tenths, const QString& face) {
        CFont f;
        f.face = face;
        f.pointTenths = tenths;
        return f;
    }
};

class CDC {
public:
    // printing: the painter draws on a printer (or a page image standing in for one); fonts in
    // points then follow the device's resolution instead of the screen's 96 dots per inch.
    explicit CDC(QPainter& painter, bool printing = false);

    QPainter& Painter() { return m_painter; }
    bool IsPrinting() const { return m_printing; }

    // Every colour the context draws goes through map from now on (null: as given). What is
    // selected stays as given, so a state saved and restored is never mapped twice.
    ColorMap SetColorMap(ColorMap map);
    ColorMap GetColorMap() const { return m_colorMap; }
    // A colour as this context draws it.
    QRgb Mapped(QRgb color) const { return m_colorMap != nullptr ? m_colorMap(color) : color; }

    MapMode SetMapMode(MapMode mode);
    MapMode GetMapMode() const { return m_mapMode; }
    // +1 where y grows downwards on the surface, -1 in the metric mapping: offsets below a
    // row's top are multiplied by it.
    int32_t Down() const { return m_mapMode == MapMode::LoMetric ? -1 : 1; }
    // The device's size in pixels (the printable area when printing).
    QSize DeviceSize() const;
    // A size in device pixels as a positive logical width and height.
    QSize DPtoLP(QSize device) const;
    QPoint LPtoDP(int32_t x, int32_t y) const;
    // The logical y of a device row.
    int32_t DPtoLPY(int32_t deviceY) const;

    CPen SelectObject(const CPen& pen);
    CBrush SelectObject(const CBrush& brush);
    CFont SelectObject(const CFont& font);
    const CPen& GetCurrentPen() const { return m_pen; }
    const CBrush& GetCurrentBrush() const { return m_brush; }
    const CFont& GetCurrentFont() const { return m_font; }

    QRgb SetTextColor(QRgb color);
    QRgb GetTextColor() const { return m_textColor; }
    QRgb SetBkColor(QRgb color);
    TextAlign SetTextAlign(TextAlign align);
    TextAlign GetTextAlign() const { return m_align; }
    BkMode SetBkMode(BkMode mode);
    BkMode GetBkMode() const { return m_bkMode; }

    void FillSolidRect(const CRect& rect, QRgb color);
    // A rectangle from (x, y) with extents that may be negative.
    void FillSolidRect(int32_t x, int32_t y, int32_t cx, int32_t cy, QRgb color);

    void MoveTo(int32_t x, int32_t y);
    // Draws from the current point to (x, y) with the current pen, leaving (x, y) itself out.
    void LineTo(int32_t x, int32_t y);
    QPoint GetCurrentPosition() const { return m_current; }
    // The pixels of MoveTo(x, yFrom) and LineTo(x, yTo) for each x of xs (ascending), in that
    // order, with the lines whose pixels meet drawn as one fill: a dense stretch of a trace
    // holds a line in nearly every column.
    void VerticalLines(std::span<const int32_t> xs, int32_t yFrom, int32_t yTo);
    // The same lines and then FillSolidRect(fill, color), without the lines' pixels that the
    // fill paints over anyway.
    void VerticalLinesThenFill(std::span<const int32_t> xs, int32_t yFrom, int32_t yTo,
                               const CRect& fill, QRgb color);

    // Room for the x of lines a trace gathers to draw together, kept for the whole paint so
    // that lane after lane reuses it. Its content is the borrower's until it draws.
    std::vector<int32_t>& LineScratch() { return m_lineScratch; }

    // One line of text in the current font, colour and alignment, its box's top at y.
    void TextOut(int32_t x, int32_t y, const QString& text);
    // Width and height of the text's box in logical units, unturned.
    QSize GetTextExtent(const QString& text);

private:
    double ScaleX() const;
    double ScaleY() const;
    const QFont& DeviceFont();
    // Device pixels [x0, x1) x [y0, y1).
    struct DeviceBox {
        int32_t x0 = 0;
        int32_t x1 = 0;
        int32_t y0 = 0;
        int32_t y1 = 0;
        bool Empty() const { return x1 <= x0 || y1 <= y0; }
    };
    // The device pixels FillSolidRect(rect) covers.
    DeviceBox DeviceRect(const CRect& rect) const;
    void FillDevice(const DeviceBox& box, QRgb color);
    // Fills device pixels [x0, x1) x [y0, y1), cut to the surface first: no coordinate a
    // document can produce reaches the painter.
    void FillClipped(int64_t x0, int64_t x1, int64_t y0, int64_t y1, const QColor& color);
    // VerticalLines, leaving out the pixels of coveredAfter.
    void DrawVerticalLines(std::span<const int32_t> xs, int32_t yFrom, int32_t yTo,
                           const DeviceBox& coveredAfter);
    // The pen's width in device pixels.
    int32_t PenPixels() const;
    // Fills the device pixels of the pen's square at each point of the line, end left out,
    // visiting only the points whose square meets the surface.
    void RasterLine(QPoint from, QPoint to, int32_t penPixels, QRgb color);

    QPainter& m_painter;
    bool m_printing;
    // The painter records (an SVG) rather than sets pixels.
    bool m_recording = false;
    // Asked of the device once: every fill is cut to it, and a paint makes thousands of them.
    QSize m_deviceSize;
    double m_dpiX;
    double m_dpiY;
    MapMode m_mapMode = MapMode::Text;
    CPen m_pen;
    CBrush m_brush;
    CFont m_font;
    QFont m_deviceFont;
    bool m_deviceFontValid = false;
    std::vector<int32_t> m_lineScratch;
    QRgb m_textColor = qRgb(0, 0, 0);
    QRgb m_bkColor = qRgb(255, 255, 255);
    TextAlign m_align = TextAlign::Left;
    BkMode m_bkMode = BkMode::Opaque;
    QPoint m_current{0, 0};
    ColorMap m_colorMap = nullptr;
};
