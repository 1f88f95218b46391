// SPDX-License-Identifier: GPL-3.0-or-later
// The pictures of the view's key commands, drawn in the colour they are given (the toolbar's
// text colour), so that they read on light and dark themes alike.
#include "gui/ThemedIcon.h"
#include "gui/ViewKeys.h"

#include <QPainter>
#include <QPixmap>
#include <QPolygon>

namespace {

// A filled triangle with its tip at (x, y), pointing along (dx, dy), one of the four ways.
void Tip(QPainter& p, int x, int y, int dx, int dy) {
    // (bx, by) is the middle of the base, 4 pixels behind the tip. Swapping dx and dy in the
    // corner offsets turns them at right angles to the direction: a tip at (14, 7) pointing right
    // has its base middle at (10, 7) and its corners at (10, 3) and (10, 11).
    const int bx = x - 4 * dx, by = y - 4 * dy;
    p.drawPolygon(QPolygon(
        {QPoint(x, y), QPoint(bx - 4 * dy, by - 4 * dx), QPoint(bx + 4 * dy, by + 4 * dx)}));
}

void Magnifier(QPainter& p, bool plus) {
    p.setRenderHint(QPainter::Antialiasing);
    // ViewKeyIcon sets a brush in the pen's own colour; left in place, it would fill the lens and
    // hide the bars drawn inside.
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(1, 1, 9, 9);
    p.drawLine(9, 9, 14, 14);
    p.drawLine(3, 6, 8, 6);
    if (plus)
        p.drawLine(6, 3, 6, 8);
}

// Matches the command's exact text, so rewording a command without changing this table loses its
// theme picture. Texts not listed, such as "Page Left", give null and keep the drawn picture.
const char* ThemeName(const QString& text) {
    static const struct {
        const char* text;
        const char* name;
    } names[] = {
        {"Zoom In", "zoom-in"},           {"Zoom Out", "zoom-out"},
        {"Scroll Left", "go-previous"},   {"Scroll Right", "go-next"},
        {"Scroll Up", "go-up"},           {"Scroll Down", "go-down"},
        {"Start of Capture", "go-first"}, {"End of Capture", "go-last"},
    };
    for (const auto& n : names)
        if (text == QLatin1String(n.text))
            return n.name;
    return nullptr;
}

} // namespace

QIcon ViewKeyIcon(const QString& text, const QColor& colour) {
    QPixmap pixmap(16, 15);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    // This pen and brush serve all the branches below, and Tip relies on them as it sets neither.
    // A text that matches no branch leaves the picture transparent.
    p.setPen(QPen(colour, 1.5));
    p.setBrush(colour);
    const auto is = [&text](const char* name) { return text == QLatin1String(name); };
    if (is("Zoom In") || is("Zoom Out")) {
        Magnifier(p, is("Zoom In"));
    } else if (is("Scroll Left") || is("Scroll Right")) {
        const int d = is("Scroll Left") ? -1 : 1;
        p.drawLine(3, 7, 12, 7);
        Tip(p, d < 0 ? 1 : 14, 7, d, 0);
    } else if (is("Page Left") || is("Page Right")) {
        const int d = is("Page Left") ? -1 : 1;
        // Each triangle is 4 pixels deep and the tips are 5 apart, so the pair does not overlap:
        // Page Left spans columns 3 to 7 and 8 to 12, Page Right 4 to 8 and 9 to 13.
        Tip(p, d < 0 ? 3 : 8, 7, d, 0);
        Tip(p, d < 0 ? 8 : 13, 7, d, 0);
    } else if (is("Scroll Up") || is("Scroll Down")) {
        const int d = is("Scroll Up") ? -1 : 1;
        p.drawLine(7, 3, 7, 11);
        // y grows downwards, so -1 points up and puts the tip near the top edge.
        Tip(p, 7, d < 0 ? 1 : 13, 0, d);
    } else if (is("Page Up") || is("Page Down")) {
        const int d = is("Page Up") ? -1 : 1;
        Tip(p, 7, d < 0 ? 2 : 7, 0, d);
        Tip(p, 7, d < 0 ? 7 : 12, 0, d);
    } else if (is("Start of Capture") || is("End of Capture")) {
        const bool start = is("Start of Capture");
        // The two pictures mirror each other, with matching columns adding up to 15: the bar at 2
        // or 13, the tip at 4 or 11, the shaft from 6 to 13 or from 2 to 9.
        p.drawLine(start ? 2 : 13, 2, start ? 2 : 13, 12);
        Tip(p, start ? 4 : 11, 7, start ? -1 : 1, 0);
        p.drawLine(start ? 6 : 2, 7, start ? 13 : 9, 7);
    } else if (is("Set Marker 2 at Marker 1")) {
        p.drawLine(7, 1, 7, 14);
        QFont font = p.font();
        font.setPixelSize(8);
        font.setBold(true);
        p.setFont(font);
        // The digits sit on either side of the pole at column 7, in boxes covering columns 0 to 6
        // and 9 to 15.
        p.drawText(QRect(0, 0, 7, 8), Qt::AlignCenter, QStringLiteral("2"));
        p.drawText(QRect(9, 0, 7, 8), Qt::AlignCenter, QStringLiteral("1"));
        Tip(p, 6, 11, 1, 0);
    } else if (is("Swap Markers")) {
        p.drawLine(3, 4, 12, 4);
        Tip(p, 14, 4, 1, 0);
        p.drawLine(3, 10, 12, 10);
        Tip(p, 1, 10, -1, 0);
    }
    // Ends painting before ThemedIcon reads the pixmap, as p itself lives until the function
    // returns.
    p.end();
    return ThemedIcon(ThemeName(text), pixmap);
}
