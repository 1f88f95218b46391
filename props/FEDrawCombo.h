// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The drop-down list of a colour theme entry: one swatch per option, and the swatch of the
// entry's value on its face. The list holds no texts of its own. User-interface thread only.

#include <QComboBox>

class CColorMapperProperty;
class QStyleOptionViewItem;

class CFEDrawCombo : public QComboBox {
    Q_OBJECT
public:
    // owner is not owned; the entry outlives every list it creates.
    CFEDrawCombo(CColorMapperProperty* owner, QWidget* parent);
    ~CFEDrawCombo() override;

    // Draws list item index into option.rect: the background by selection, then the swatch.
    void DrawItem(QPainter& dc, const QStyleOptionViewItem& option, int index) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CColorMapperProperty* m_owner;
};
