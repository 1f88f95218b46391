// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/Overlay.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {
// The overlay measures its points on the screen's 96 logical dots per inch.
constexpr double kScreenDpi = 96.0;
} // namespace

// Saves the painter's state for the destructor to restore, so other saves on the same painter must
// be balanced within this object's life, and the painter must outlive it. Source-over makes a
// colour's alpha blend with the pixels below.
COverlay::COverlay(QPainter& painter, ColorMap map) : m_painter(painter), m_map(map) {
    m_painter.save();
    m_painter.setRenderHint(QPainter::Antialiasing, false);
    m_painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

COverlay::~COverlay() {
    m_painter.restore();
}

// The map gets the colour and fromRgb returns an opaque one, so the alpha is put back afterwards:
// a fill with alpha 64 still has 64 in another scheme.
QColor COverlay::Mapped(const QColor& color) const {
    if (m_map == nullptr) {
        return color;
    }
    QColor mapped = QColor::fromRgb(m_map(color.rgb()));
    mapped.setAlpha(color.alpha());
    return mapped;
}

QFont COverlay::MakeFont(const QString& family, double points) {
    QFont font;
    font.setFamily(QFontDatabase::hasFamily(family)
                       ? family
                       : QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
    font.setStyleHint(QFont::SansSerif);
    // 9 points become 9 * 96 / 72 = 12 pixels, whatever the device's resolution. At least 1, as Qt
    // refuses a pixel size of 0 or less.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(points * kScreenDpi / 72.0))));
    return font;
}

void COverlay::FillRectangle(const OverlayBrush& brush, int32_t x, int32_t y, int32_t width,
                             int32_t height) {
    if (width > 0 && height > 0) {
        m_painter.fillRect(x, y, width, height, Mapped(brush.color));
    }
}

void COverlay::DrawLine(const OverlayPen& pen, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    const int32_t w = std::max(1, pen.width);
    const int32_t off = w / 2;
    if (x1 == x2 || y1 == y2) {
        // Straight lines as one blended fill, so no pixel is blended twice.
        const int32_t left = std::min(x1, x2) - (x1 == x2 ? off : 0);
        // From (5, 10) to (8, 10) at width 3 this fills x 5 to 8 and y 9 to 11. An even width
        // leans left or up: width 2 at x 10 covers columns 9 and 10.
        const int32_t top = std::min(y1, y2) - (y1 == y2 ? off : 0);
        const int32_t width = x1 == x2 ? w : std::abs(x2 - x1) + 1;
        const int32_t height = y1 == y2 ? w : std::abs(y2 - y1) + 1;
        m_painter.fillRect(left, top, width, height, Mapped(pen.color));
        return;
    }
    QPen qpen(Mapped(pen.color));
    qpen.setWidth(w);
    qpen.setCapStyle(Qt::SquareCap);
    m_painter.setPen(qpen);
    m_painter.drawLine(x1, y1, x2, y2);
}

void COverlay::DrawString(const QString& text, const QFont& font, int32_t x, int32_t y,
                          const OverlayBrush& brush) {
    m_painter.setFont(font);
    const QFontMetrics fm = m_painter.fontMetrics();
    const int32_t w = fm.horizontalAdvance(text);
    m_painter.setPen(Mapped(brush.color));
    // drawText takes the baseline, so the ascent is added to bring the text's top to y.
    m_painter.drawText(QPoint(x - w / 2, y + fm.ascent()), text);
}
