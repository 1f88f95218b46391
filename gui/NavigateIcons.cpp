// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/NavigateBar.h"
#include "gui/ThemedIcon.h"

#include <QPainter>
#include <QPixmap>
#include <QPolygon>

namespace {

// Mid tones that stand out from light and dark toolbars alike; lines and letters are in ink.
const QColor kWave(40, 160, 60);
const QColor kMarker(210, 170, 20);

// A step of a waveform: low on the left, high on the right, the edge at x.
void Edge(QPainter& p, int x) {
    p.setPen(QPen(kWave, 1));
    p.drawLine(1, 12, x, 12);
    p.drawLine(x, 12, x, 3);
    p.drawLine(x, 3, 14, 3);
}

// A filled triangle pointing left (dir -1) or right (dir 1) with its tip at (x, y).
void Tip(QPainter& p, const QColor& ink, int x, int y, int dir) {
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawPolygon(QPolygon({QPoint(x, y), QPoint(x - 4 * dir, y - 4), QPoint(x - 4 * dir, y + 4)}));
}

// A marker's flag with its number beside the pole.
void Flag(QPainter& p, const QColor& ink, const QColor& colour, const QString& label) {
    p.setPen(QPen(colour, 2));
    p.drawLine(4, 1, 4, 14);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawRect(5, 1, 6, 5);
    QFont font = p.font();
    font.setPixelSize(9);
    font.setBold(true);
    p.setFont(font);
    p.setPen(ink);
    p.drawText(QRect(6, 6, 10, 9), Qt::AlignCenter, label);
}

const char* ThemeName(NavigateCommand command) {
    switch (command) {
    case NavigateCommand::FindValue:
        return "edit-find";
    case NavigateCommand::GoToSample:
        return "go-jump";
    case NavigateCommand::ZoomToFit:
        return "zoom-fit-best";
    case NavigateCommand::CopyWaveDrom:
        return "edit-copy";
    default:
        return nullptr;
    }
}

} // namespace

// Drawn rather than loaded where the theme has no picture, as the standard toolbar's are.
QIcon NavigateIcon(NavigateCommand command, const QColor& ink) {
    QPixmap pixmap(16, 15);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    switch (command) {
    case NavigateCommand::PreviousEdge:
        Edge(p, 10);
        Tip(p, ink, 2, 7, -1);
        break;
    case NavigateCommand::NextEdge:
        Edge(p, 5);
        Tip(p, ink, 13, 8, 1);
        break;
    case NavigateCommand::FindValue:
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(ink, 2));
        p.drawEllipse(2, 1, 8, 8);
        p.drawLine(9, 9, 14, 14);
        break;
    case NavigateCommand::GoToTrigger:
        Flag(p, ink, QColor(40, 170, 170), QStringLiteral("T"));
        break;
    case NavigateCommand::GoToMarker1:
        Flag(p, ink, kMarker, QStringLiteral("1"));
        break;
    case NavigateCommand::GoToMarker2:
        Flag(p, ink, kMarker, QStringLiteral("2"));
        break;
    case NavigateCommand::GoToSample:
        p.setPen(QPen(ink, 1));
        p.drawLine(1, 7, 9, 7);
        Tip(p, ink, 12, 7, 1);
        p.setPen(QPen(kWave, 2));
        p.drawLine(14, 1, 14, 13);
        break;
    case NavigateCommand::ZoomToFit:
        p.setPen(QPen(ink, 1));
        p.drawLine(0, 2, 0, 12);
        p.drawLine(15, 2, 15, 12);
        p.drawLine(5, 7, 10, 7);
        Tip(p, ink, 2, 7, -1);
        Tip(p, ink, 13, 7, 1);
        break;
    case NavigateCommand::SamplePeriod:
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(ink, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(1, 0, 13, 13);
        p.drawLine(7, 7, 7, 3);
        p.drawLine(7, 7, 10, 9);
        break;
    case NavigateCommand::CopyWaveDrom:
        // A square wave on a sheet: the diagram that goes to the clipboard.
        p.setPen(QPen(ink, 1));
        p.drawRect(0, 1, 15, 13);
        p.drawLine(2, 10, 5, 10);
        p.drawLine(5, 10, 5, 4);
        p.drawLine(5, 4, 9, 4);
        p.drawLine(9, 4, 9, 10);
        p.drawLine(9, 10, 13, 10);
        break;
    }
    p.end();
    return ThemedIcon(ThemeName(command), pixmap);
}
