// SPDX-License-Identifier: GPL-3.0-or-later
#include "props/ColorMapperProperty.h"

#include "props/DecimalText.h"
#include "props/FEDrawCombo.h"
#include "model/ThemeTable.h"

#include <QPainter>
#include <QPolygon>

CColorMapperProperty::CColorMapperProperty(const QString& name, const QVariant& value,
                                           const QString& description, quintptr data)
    : CPropertyGridProperty(name, value, description, data) {}

CColorMapperProperty::~CColorMapperProperty() = default;

void CColorMapperProperty::OnDrawValue(QPainter& dc, const QRect& rect) const {
    DrawTheme(dc, rect, FormatProperty());
}

QWidget* CColorMapperProperty::CreateInPlaceEdit(QWidget* parent) {
    // The editor is the list itself, whose face shows the swatch: no text is ever typed here.
    return CreateCombo(parent);
}

QComboBox* CColorMapperProperty::CreateCombo(QWidget* parent) {
    return new CFEDrawCombo(this, parent);
}

void CColorMapperProperty::DrawTheme(QPainter& dc, const QRect& rect, const QString& text) const {
    const int32_t theme = ReadDecimalInt(text);
    if (theme < 0 || theme >= kThemeCount) {
        return;
    }
    // The swatch shows a selected signal's colours.
    const QColor line = QColor::fromRgb(kThemes[theme].lineSelected);
    const QColor fill = QColor::fromRgb(kThemes[theme].fillSelected);
    dc.save();
    dc.setRenderHint(QPainter::Antialiasing, false);
    // Edges as a device context counts them: right and bottom lie just outside the rectangle.
    dc.fillRect(rect, Qt::black);
    const int left = rect.left() + 5;
    const int right = rect.left() + rect.width() - 5;
    const int top = rect.top() + 2;
    const int bottom = rect.top() + rect.height() - 2;
    const int mid = (top + bottom) / 2;
    dc.fillRect(QRect(left, top, right - left, bottom - top), fill);
    dc.setPen(QPen(line, 0));
    dc.setBrush(Qt::NoBrush);
    const QPoint outline[] = {{left, mid},  {left + 3, top},     {right - 3, top},
                              {right, mid}, {right - 3, bottom}, {left + 3, bottom}};
    dc.drawPolygon(outline, 6);
    dc.restore();
}
