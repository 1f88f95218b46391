// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/DC.h"

#include <QFontMetrics>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

namespace {
// Screen fonts are sized as on a desktop of 96 logical dots per inch, whatever the monitor.
constexpr double kScreenDpi = 96.0;
// Tenths of a millimetre per inch: the metric mapping's units.
constexpr double kLoMetricPerInch = 254.0;

// Rounded to the nearest integer that int32_t holds: a document can ask for coordinates far
// outside any surface, and those only have to stay outside it.
int32_t Round(double v) {
    constexpr double lo = std::numeric_limits<int32_t>::min();
    constexpr double hi = std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(std::lround(std::clamp(v, lo, hi)));
}

// Device pixels [lo, hi) of one axis, in a width that no coordinate's sum overflows.
struct Span {
    int64_t lo;
    int64_t hi;
    bool Empty() const { return hi <= lo; }
};

Span Clip(Span s, int64_t size) {
    return Span{std::max<int64_t>(s.lo, 0), std::min(s.hi, size)};
}

// The minor axis's offset after i steps along the major axis of a line of extents major and
// minor (major >= minor > 0): the rounding of the step-by-step walk, half-way cases upwards.
int64_t MinorAt(int64_t i, int64_t major, int64_t minor) {
    using Wide = __int128;
    return static_cast<int64_t>((Wide{2} * i * minor + major) / (Wide{2} * major));
}
} // namespace

CDC::CDC(QPainter& painter, bool printing)
    : m_painter(painter), m_printing(printing), m_dpiX(kScreenDpi), m_dpiY(kScreenDpi) {
    if (printing && painter.device() != nullptr) {
        m_dpiX = painter.device()->logicalDpiX();
        m_dpiY = painter.device()->logicalDpiY();
    }
    m_painter.setRenderHint(QPainter::Antialiasing, false);
    m_painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    if (const QPaintDevice* device = painter.device()) {
        m_deviceSize = QSize(device->width(), device->height());
    }
    const QPaintEngine* engine = painter.paintEngine();
    m_recording = engine != nullptr && engine->type() == QPaintEngine::SVG;
}

ColorMap CDC::SetColorMap(ColorMap map) {
    return std::exchange(m_colorMap, map);
}

MapMode CDC::SetMapMode(MapMode mode) {
    const MapMode old = m_mapMode;
    m_mapMode = mode;
    m_deviceFontValid = false;
    return old;
}

double CDC::ScaleX() const {
    return m_mapMode == MapMode::LoMetric ? m_dpiX / kLoMetricPerInch : 1.0;
}

double CDC::ScaleY() const {
    return m_mapMode == MapMode::LoMetric ? -m_dpiY / kLoMetricPerInch : 1.0;
}

QSize CDC::DeviceSize() const {
    return m_deviceSize;
}

QSize CDC::DPtoLP(QSize device) const {
    return QSize(Round(device.width() / std::abs(ScaleX())),
                 Round(device.height() / std::abs(ScaleY())));
}

QPoint CDC::LPtoDP(int32_t x, int32_t y) const {
    // Units are pixels on the plain mapping: rounding would give the same point, more slowly.
    if (m_mapMode == MapMode::Text) {
        return QPoint(x, y);
    }
    return QPoint(Round(x * ScaleX()), Round(y * ScaleY()));
}

int32_t CDC::DPtoLPY(int32_t deviceY) const {
    return Round(deviceY / ScaleY());
}

CPen CDC::SelectObject(const CPen& pen) {
    return std::exchange(m_pen, pen);
}

CBrush CDC::SelectObject(const CBrush& brush) {
    return std::exchange(m_brush, brush);
}

CFont CDC::SelectObject(const CFont& font) {
    m_deviceFontValid = false;
    return std::exchange(m_font, font);
}

QRgb CDC::SetTextColor(QRgb color) {
    return std::exchange(m_textColor, color);
}

QRgb CDC::SetBkColor(QRgb color) {
    return std::exchange(m_bkColor, color);
}

TextAlign CDC::SetTextAlign(TextAlign align) {
    return std::exchange(m_align, align);
}

BkMode CDC::SetBkMode(BkMode mode) {
    return std::exchange(m_bkMode, mode);
}

CDC::DeviceBox CDC::DeviceRect(const CRect& rect) const {
    const QPoint a = LPtoDP(rect.left, rect.top);
    const QPoint b = LPtoDP(rect.right, rect.bottom);
    return DeviceBox{std::min(a.x(), b.x()), std::max(a.x(), b.x()), std::min(a.y(), b.y()),
                     std::max(a.y(), b.y())};
}

void CDC::FillDevice(const DeviceBox& box, QRgb color) {
    FillClipped(box.x0, box.x1, box.y0, box.y1, QColor::fromRgb(Mapped(color)));
}

void CDC::FillClipped(int64_t x0, int64_t x1, int64_t y0, int64_t y1, const QColor& color) {
    const QSize size = DeviceSize();
    const Span x = Clip(Span{x0, x1}, size.width());
    const Span y = Clip(Span{y0, y1}, size.height());
    if (x.Empty() || y.Empty()) {
        return;
    }
    const QRect box(static_cast<int>(x.lo), static_cast<int>(y.lo), static_cast<int>(x.hi - x.lo),
                    static_cast<int>(y.hi - y.lo));
    if (!m_recording) {
        m_painter.fillRect(box, color);
        return;
    }
    // A recording device writes a new group for every change of brush, and fillRect changes
    // it there and back: fills of one colour in a row share the painter's brush instead.
    if (m_painter.pen().style() != Qt::NoPen) {
        m_painter.setPen(Qt::NoPen);
    }
    if (m_painter.brush().style() != Qt::SolidPattern || m_painter.brush().color() != color) {
        m_painter.setBrush(color);
    }
    m_painter.drawRect(box);
}

void CDC::FillSolidRect(const CRect& rect, QRgb color) {
    FillDevice(DeviceRect(rect), color);
}

void CDC::FillSolidRect(int32_t x, int32_t y, int32_t cx, int32_t cy, QRgb color) {
    const auto far = [](int64_t v) {
        return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                        std::numeric_limits<int32_t>::max()));
    };
    FillSolidRect(CRect{x, y, far(int64_t{x} + cx), far(int64_t{y} + cy)}, color);
}

void CDC::MoveTo(int32_t x, int32_t y) {
    m_current = QPoint(x, y);
}

int32_t CDC::PenPixels() const {
    return std::max(1, Round(m_pen.width * std::abs(ScaleX())));
}

void CDC::LineTo(int32_t x, int32_t y) {
    RasterLine(LPtoDP(m_current.x(), m_current.y()), LPtoDP(x, y), PenPixels(),
               Mapped(m_pen.color));
    m_current = QPoint(x, y);
}

void CDC::VerticalLines(std::span<const int32_t> xs, int32_t yFrom, int32_t yTo) {
    DrawVerticalLines(xs, yFrom, yTo, DeviceBox{});
}

void CDC::VerticalLinesThenFill(std::span<const int32_t> xs, int32_t yFrom, int32_t yTo,
                                const CRect& fill, QRgb color) {
    const DeviceBox box = DeviceRect(fill);
    DrawVerticalLines(xs, yFrom, yTo, box);
    FillDevice(box, color);
}

void CDC::DrawVerticalLines(std::span<const int32_t> xs, int32_t yFrom, int32_t yTo,
                            const DeviceBox& coveredAfter) {
    if (xs.empty()) {
        return;
    }
    m_current = QPoint(xs.back(), yTo);
    const int32_t from = LPtoDP(0, yFrom).y();
    const int32_t to = LPtoDP(0, yTo).y();
    if (from == to) {
        return; // each line would leave out its only point
    }
    // The columns and rows RasterLine fills for one vertical line.
    const int32_t penPixels = PenPixels();
    const int32_t off = penPixels / 2;
    const int64_t top = to > from ? from : int64_t{to} + 1;
    const int64_t bottom = top + std::abs(int64_t{to} - from);
    const QColor c = QColor::fromRgb(Mapped(m_pen.color));
    // Where the lines' rows lie within the fill's, the columns the fill paints over need no line.
    const bool covered =
        !coveredAfter.Empty() && coveredAfter.y0 <= top && bottom <= coveredAfter.y1;
    const int64_t coverLeft = covered ? coveredAfter.x0 : 0;
    const int64_t coverRight = covered ? coveredAfter.x1 : 0;
    const auto fill = [&](int64_t start, int64_t end) {
        const int64_t cut = std::min(end, coverLeft);
        if (start < cut) {
            FillClipped(start, cut, top, bottom, c);
        }
        start = std::max(start, coverRight);
        if (start < end) {
            FillClipped(start, end, top, bottom, c);
        }
    };
    const bool plain = m_mapMode == MapMode::Text;
    const double scale = ScaleX();
    const auto column = [&](int32_t x) -> int64_t {
        return int64_t{plain ? x : Round(x * scale)} - off;
    };
    // Lines right of the surface draw nothing, and the xs ascend.
    const int64_t right = DeviceSize().width();
    int64_t start = column(xs.front());
    int64_t end = start + penPixels;
    for (const int32_t x : xs.subspan(1)) {
        const int64_t left = column(x);
        if (left >= right) {
            break;
        }
        if (left > end) {
            fill(start, end);
            start = left;
        }
        end = std::max(end, left + penPixels);
    }
    fill(start, end);
}

void CDC::RasterLine(QPoint from, QPoint to, int32_t penPixels, QRgb color) {
    if (from == to) {
        return;
    }
    const QColor c = QColor::fromRgb(color);
    const int64_t off = penPixels / 2;
    const int64_t x0 = from.x();
    const int64_t y0 = from.y();
    const int64_t dx = int64_t{to.x()} - x0;
    const int64_t dy = int64_t{to.y()} - y0;
    // Straight lines, the bulk of every trace, are one fill each.
    if (dy == 0) {
        const int64_t left = dx > 0 ? x0 : x0 + dx + 1;
        FillClipped(left, left + std::abs(dx), y0 - off, y0 - off + penPixels, c);
        return;
    }
    if (dx == 0) {
        const int64_t top = dy > 0 ? y0 : y0 + dy + 1;
        FillClipped(x0 - off, x0 - off + penPixels, top, top + std::abs(dy), c);
        return;
    }
    // The pen's square at every point of the walk, end left out, one point per step along the
    // longer axis. Only the steps whose square meets the surface are taken: a line as tall as
    // a graph of 2^31 pixels costs what its visible part covers.
    const bool xMajor = std::abs(dx) >= std::abs(dy);
    const int64_t major = xMajor ? std::abs(dx) : std::abs(dy);
    const int64_t minor = xMajor ? std::abs(dy) : std::abs(dx);
    const int64_t majorStart = xMajor ? x0 : y0;
    const int64_t minorStart = xMajor ? y0 : x0;
    const int64_t majorSign = (xMajor ? dx : dy) > 0 ? 1 : -1;
    const int64_t minorSign = (xMajor ? dy : dx) > 0 ? 1 : -1;
    const QSize size = DeviceSize();
    const int64_t majorSize = xMajor ? size.width() : size.height();
    const int64_t minorSize = xMajor ? size.height() : size.width();
    // A point whose square reaches into [0, size): from off - pen + 1 to size - 1 + off.
    const auto stepsWithin = [&](int64_t start, int64_t sign, int64_t axisSize) {
        const int64_t lo = off - penPixels + 1 - start;
        const int64_t hi = axisSize - 1 + off - start;
        return sign > 0 ? Span{lo, hi + 1} : Span{-hi, -lo + 1};
    };
    Span steps = stepsWithin(majorStart, majorSign, majorSize);
    steps = Span{std::max<int64_t>(steps.lo, 0), std::min(steps.hi, major)};
    const Span minorSteps = stepsWithin(minorStart, minorSign, minorSize);
    // The minor offset grows with the step: the steps inside its band are one interval.
    const auto firstStep = [&](int64_t lo, int64_t hi, auto&& reached) {
        while (lo < hi) {
            const int64_t mid = lo + (hi - lo) / 2;
            if (reached(MinorAt(mid, major, minor))) {
                hi = mid;
            } else {
                lo = mid + 1;
            }
        }
        return lo;
    };
    const int64_t first =
        firstStep(steps.lo, steps.hi, [&](int64_t m) { return m >= minorSteps.lo; });
    const int64_t last = firstStep(first, steps.hi, [&](int64_t m) { return m >= minorSteps.hi; });
    for (int64_t i = first; i < last; ++i) {
        const int64_t a = majorStart + majorSign * i;
        const int64_t b = minorStart + minorSign * MinorAt(i, major, minor);
        const int64_t x = xMajor ? a : b;
        const int64_t y = xMajor ? b : a;
        FillClipped(x - off, x - off + penPixels, y - off, y - off + penPixels, c);
    }
}

const QFont& CDC::DeviceFont() {
    if (!m_deviceFontValid) {
        int32_t logical = m_font.height;
        if (logical <= 0) {
            // A point is 1/72 inch: through the resolution on the plain mapping, through the
            // unit's size on the metric one.
            const double perInch = m_mapMode == MapMode::LoMetric ? kLoMetricPerInch : m_dpiY;
            logical = Round(m_font.pointTenths * perInch / 720.0);
        }
        m_deviceFont = QFont(m_font.face);
        m_deviceFont.setStyleHint(QFont::SansSerif);
        m_deviceFont.setPixelSize(std::max(1, Round(logical * std::abs(ScaleY()))));
        m_deviceFontValid = true;
    }
    return m_deviceFont;
}

QSize CDC::GetTextExtent(const QString& text) {
    const QFontMetrics fm(DeviceFont(), m_painter.device());
    return QSize(Round(fm.horizontalAdvance(text) / std::abs(ScaleX())),
                 Round(fm.height() / std::abs(ScaleY())));
}

void CDC::TextOut(int32_t x, int32_t y, const QString& text) {
    m_painter.setFont(DeviceFont());
    const QFontMetrics fm = m_painter.fontMetrics();
    const int32_t w = fm.horizontalAdvance(text);
    const int32_t h = fm.height();
    int32_t left = 0;
    if (m_align == TextAlign::Center) {
        left = -w / 2;
    } else if (m_align == TextAlign::Right) {
        left = -w;
    }
    const QPoint anchor = LPtoDP(x, y);
    m_painter.save();
    m_painter.translate(anchor);
    if (m_font.escapement != 0) {
        // Counter-clockwise on the surface, about the anchor: the whole string turns.
        m_painter.rotate(-m_font.escapement / 10.0);
    }
    if (m_bkMode == BkMode::Opaque) {
        m_painter.fillRect(left, 0, w, h, QColor::fromRgb(Mapped(m_bkColor)));
    }
    m_painter.setPen(QColor::fromRgb(Mapped(m_textColor)));
    m_painter.drawText(QPoint(left, fm.ascent()), text);
    m_painter.restore();
}
