// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/ExportDialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QVBoxLayout>

const QString CExportDialog::kTextFilter = QStringLiteral("*.txt");
const QString CExportDialog::kVcdFilter = QStringLiteral("Value Change Dump (*.vcd)");
const QString CExportDialog::kSigrokFilter = QStringLiteral("sigrok session (*.sr)");
const QString CExportDialog::kWaveDromFilter = QStringLiteral("WaveDrom (*.json)");

namespace {

// Each format's name filter and the extension its files get.
struct FormatEntry {
    const QString* filter;
    CExportDialog::Format format;
    const char* suffix;
};
const FormatEntry kFormats[] = {
    {&CExportDialog::kTextFilter, CExportDialog::Format::Text, "txt"},
    {&CExportDialog::kVcdFilter, CExportDialog::Format::Vcd, "vcd"},
    {&CExportDialog::kSigrokFilter, CExportDialog::Format::Sigrok, "sr"},
    {&CExportDialog::kWaveDromFilter, CExportDialog::Format::WaveDrom, "json"},
};

const FormatEntry& EntryOf(const QString& filter) {
    for (const FormatEntry& e : kFormats)
        if (*e.filter == filter)
            return e;
    return kFormats[0];
}

} // namespace

CExportDialog::CExportDialog(QWidget* parent) : QFileDialog(parent, QStringLiteral("Save As")) {
    // The format's options sit inside the dialog, which a desktop's own dialog has no room for.
    setOption(QFileDialog::DontUseNativeDialog);
    setAcceptMode(QFileDialog::AcceptSave);
    QStringList filters;
    for (const FormatEntry& e : kFormats)
        filters << *e.filter;
    setNameFilters(filters);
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
    return EntryOf(selectedNameFilter()).format;
}

bool CExportDialog::OneWirePerBit() const {
    return m_wirePerBit->isChecked();
}

void CExportDialog::OnFilterSelected(const QString& filter) {
    const FormatEntry& e = EntryOf(filter);
    setDefaultSuffix(QString::fromLatin1(e.suffix));
    m_wirePerBit->setEnabled(e.format == Format::Vcd);
}
