// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A grid entry whose value is a colour theme number, drawn as that theme's swatch in its cell
// and in every item of its drop-down list. Owned by its grid; user-interface thread only.

#include "props/PropertyGridProperty.h"

class CColorMapperProperty : public CPropertyGridProperty {
public:
    CColorMapperProperty(const QString& name, const QVariant& value, const QString& description,
                         quintptr data);
    ~CColorMapperProperty() override;

    void OnDrawValue(QPainter& dc, const QRect& rect) const override;
    QWidget* CreateInPlaceEdit(QWidget* parent) override;
    QComboBox* CreateCombo(QWidget* parent) override;

    // Draws the swatch of the theme whose number the text holds into rect; a number other than
    // 0, 1 or 2 draws nothing. The painter's state is left as it was.
    virtual void DrawTheme(QPainter& dc, const QRect& rect, const QString& text) const;
};
