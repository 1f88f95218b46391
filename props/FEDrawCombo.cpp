// SPDX-License-Identifier: GPL-3.0-or-later
#include "props/FEDrawCombo.h"

#include "props/ColorMapperProperty.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QStylePainter>
#include <QStyledItemDelegate>

namespace {

constexpr int kListHeight = 400;

// Hands every list item to the combo's own drawing, at one fixed height.
class SwatchItemDelegate : public QStyledItemDelegate {
public:
    explicit SwatchItemDelegate(CFEDrawCombo* combo) : QStyledItemDelegate(combo), m_combo(combo) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        m_combo->DrawItem(*painter, option, index.isValid() ? index.row() : -1);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return {option.rect.width(), option.fontMetrics.height() + 6};
    }

private:
    CFEDrawCombo* m_combo;
};

} // namespace

CFEDrawCombo::CFEDrawCombo(CColorMapperProperty* owner, QWidget* parent)
    : QComboBox(parent), m_owner(owner) {
    setItemDelegate(new SwatchItemDelegate(this));
    for (int i = 0; i < owner->GetOptionCount(); ++i) {
        // No text: the option list of the entry is the only source. Screen readers get it still.
        addItem(QString());
        setItemData(i, owner->GetOption(i), Qt::AccessibleTextRole);
    }
    setMaxVisibleItems(std::max(1, kListHeight / (fontMetrics().height() + 6)));
    setAccessibleName(owner->GetName());
}

CFEDrawCombo::~CFEDrawCombo() = default;

void CFEDrawCombo::DrawItem(QPainter& dc, const QStyleOptionViewItem& option, int index) const {
    const bool selected = option.state & QStyle::State_Selected;
    dc.fillRect(option.rect, option.palette.color(selected ? QPalette::Highlight : QPalette::Base));
    if (index == -1) {
        return;
    }
    m_owner->DrawTheme(dc, option.rect, m_owner->GetOption(index));
    if (selected) {
        // The swatch covers the whole item, so the chosen one gets a frame of its own.
        dc.save();
        dc.setPen(QPen(option.palette.color(QPalette::Highlight), 0));
        dc.setBrush(Qt::NoBrush);
        dc.drawRect(option.rect.adjusted(0, 0, -1, -1));
        dc.restore();
    }
}

void CFEDrawCombo::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    opt.currentText.clear();
    opt.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, opt);
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
    m_owner->DrawTheme(painter, field, m_owner->FormatProperty());
}
