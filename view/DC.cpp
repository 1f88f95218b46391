#include "view/DC.h"

#include <QFontMetrics>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace {
// Screen fonts are sized as on a desktop of 96 logical dots per inch, whatever the monitor.
constexpr double kScreenDpi = 96.0;
// Tenths of a millimetre per inch: the metric mapping's units.
constexpr double kLoMetricPerInch = 254.0;

int32_t Round(double v) {
    return static_cast<int32_t>(std::lround(v));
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
    const QPaintDevice* device = m_painter.device();
    return device != nullptr ? QSize(device->width(), device->height()) : QSize();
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
    if (!box.Empty()) {
        m_painter.fillRect(box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0,
                           QColor::fromRgb(color));
    }
}

void CDC::FillSolidRect(const CRect& rect, QRgb color) {
    FillDevice(DeviceRect(rect), color);
}

void CDC::FillSolidRect(int32_t x, int32_t y, int32_t cx, int32_t cy, QRgb color) {
    FillSolidRect(CRect{x, y, x + cx, y + cy}, color);
}

void CDC::MoveTo(int32_t x, int32_t y) {
    m_current = QPoint(x, y);
}

int32_t CDC::PenPixels() const {
    return std::max(1, Round(m_pen.width * std::abs(ScaleX())));
}

void CDC::LineTo(int32_t x, int32_t y) {
    RasterLine(LPtoDP(m_current.x(), m_current.y()), LPtoDP(x, y), PenPixels(), m_pen.color);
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
    const int32_t top = to > from ? from : to + 1;
    const int32_t height = std::abs(to - from);
    const QColor c = QColor::fromRgb(m_pen.color);
    // Where the lines' rows lie within the fill's, the columns the fill paints over need no line.
    const bool covered =
        !coveredAfter.Empty() && coveredAfter.y0 <= top && int64_t{top} + height <= coveredAfter.y1;
    const int32_t coverLeft = covered ? coveredAfter.x0 : 0;
    const int32_t coverRight = covered ? coveredAfter.x1 : 0;
    const auto fill = [&](int32_t start, int32_t end) {
        const int32_t cut = std::min(end, coverLeft);
        if (start < cut) {
            m_painter.fillRect(start, top, cut - start, height, c);
        }
        start = std::max(start, coverRight);
        if (start < end) {
            m_painter.fillRect(start, top, end - start, height, c);
        }
    };
    const bool plain = m_mapMode == MapMode::Text;
    const double scale = ScaleX();
    const auto column = [&](int32_t x) { return (plain ? x : Round(x * scale)) - off; };
    int32_t start = column(xs.front());
    int32_t end = start + penPixels;
    for (const int32_t x : xs.subspan(1)) {
        const int32_t left = column(x);
        if (left > end) {
            fill(start, end);
            start = left;
        }
        end = std::max(end, left + penPixels);
    }
    fill(start, end);
}

void CDC::RasterLine(QPoint from, QPoint to, int32_t penPixels, QRgb color) {
    const QColor c = QColor::fromRgb(color);
    const int32_t off = penPixels / 2;
    if (from == to) {
        return;
    }
    // Straight lines, the bulk of every trace, are one fill each.
    if (from.y() == to.y()) {
        const int32_t x0 = to.x() > from.x() ? from.x() : to.x() + 1;
        m_painter.fillRect(x0, from.y() - off, std::abs(to.x() - from.x()), penPixels, c);
        return;
    }
    if (from.x() == to.x()) {
        const int32_t y0 = to.y() > from.y() ? from.y() : to.y() + 1;
        m_painter.fillRect(from.x() - off, y0, penPixels, std::abs(to.y() - from.y()), c);
        return;
    }
    int32_t x = from.x();
    int32_t y = from.y();
    const int32_t dx = std::abs(to.x() - x);
    const int32_t dy = -std::abs(to.y() - y);
    const int32_t sx = x < to.x() ? 1 : -1;
    const int32_t sy = y < to.y() ? 1 : -1;
    int32_t err = dx + dy;
    while (x != to.x() || y != to.y()) {
        m_painter.fillRect(x - off, y - off, penPixels, penPixels, c);
        const int32_t e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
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
        m_painter.fillRect(left, 0, w, h, QColor::fromRgb(m_bkColor));
    }
    m_painter.setPen(QColor::fromRgb(m_textColor));
    m_painter.drawText(QPoint(left, fm.ascent()), text);
    m_painter.restore();
}
