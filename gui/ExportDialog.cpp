// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/ExportDialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QVBoxLayout>

const QString CExportDialog::kTextFilter = QStringLiteral("*.txt");
const QString CExportDialog::kVcdFilter = QStringLiteral("Value Change Dump (*.vcd)");

CExportDialog::CExportDialog(QWidget* parent) : QFileDialog(parent, QStringLiteral("Save As")) {
    // The format's options sit inside the dialog, which a desktop's own dialog has no room for.
    setOption(QFileDialog::DontUseNativeDialog);
    setAcceptMode(QFileDialog::AcceptSave);
    setNameFilters({kTextFilter, kVcdFilter});
    selectNameFilter(kTextFilter);
    setDefaultSuffix(QStringLiteral("txt"));

    auto* dump = new QGroupBox(QStringLiteral("Dump options"), this);
    dump->setObjectName(QStringLiteral("dumpOptions"));
    auto* dumpLayout = new QVBoxLayout(dump);
    m_wirePerBit = new QCheckBox(QStringLiteral("One wire per bit"), dump);
    m_wirePerBit->setToolTip(
        QStringLiteral("Every bit of a bus as its own one-bit wire, for readers that take no buses "
                       "(sigrok-cli, PulseView)"));
    dumpLayout->addWidget(m_wirePerBit);
    if (auto* grid = qobject_cast<QGridLayout*>(layout()))
        grid->addWidget(dump, grid->rowCount(), 0, 1, grid->columnCount());

    connect(this, &QFileDialog::filterSelected, this, &CExportDialog::OnFilterSelected);
    OnFilterSelected(kTextFilter);
}

CExportDialog::Format CExportDialog::SelectedFormat() const {
    return selectedNameFilter() == kVcdFilter ? Format::Vcd : Format::Text;
}

bool CExportDialog::OneWirePerBit() const {
    return m_wirePerBit->isChecked();
}

void CExportDialog::OnFilterSelected(const QString& filter) {
    const bool vcd = filter == kVcdFilter;
    setDefaultSuffix(vcd ? QStringLiteral("vcd") : QStringLiteral("txt"));
    m_wirePerBit->setEnabled(vcd);
}
