// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/ExportDialog.h"

#include "view/ViewPicture.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

const QString CExportDialog::kTextFilter = QStringLiteral("*.txt");
const QString CExportDialog::kVcdFilter = QStringLiteral("Value Change Dump (*.vcd)");
const QString CExportDialog::kSigrokFilter = QStringLiteral("sigrok session (*.sr)");
const QString CExportDialog::kWaveDromFilter = QStringLiteral("WaveDrom (*.json)");
// Written as people write lists: Qt's parser would take "*.png," for a pattern with a comma,
// so the patterns the dialog works with are the entry's own.
const QString CExportDialog::kPictureFilter = QStringLiteral("Picture (*.png, *.svg)");

namespace {

// Each format's name filter and the extension its files get.
// Each format's name filter, the extension its files get and the other extensions it takes.
struct FormatEntry {
    const QString* filter;
    CExportDialog::Format format;
    const char* suffix;
    const char* alsoSuffix;
};
const FormatEntry kFormats[] = {
    {&CExportDialog::kTextFilter, CExportDialog::Format::Text, "txt", nullptr},
    {&CExportDialog::kVcdFilter, CExportDialog::Format::Vcd, "vcd", nullptr},
    {&CExportDialog::kSigrokFilter, CExportDialog::Format::Sigrok, "sr", nullptr},
    {&CExportDialog::kWaveDromFilter, CExportDialog::Format::WaveDrom, "json", nullptr},
    {&CExportDialog::kPictureFilter, CExportDialog::Format::Picture, "png", "svg"},
};

QStringList PatternsOf(const FormatEntry& e) {
    QStringList patterns{QStringLiteral("*.") + QString::fromLatin1(e.suffix)};
    if (e.alsoSuffix != nullptr)
        patterns << QStringLiteral("*.") + QString::fromLatin1(e.alsoSuffix);
    return patterns;
}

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

    auto* picture = new QGroupBox(QStringLiteral("Picture options"), this);
    picture->setObjectName(QStringLiteral("pictureOptions"));
    auto* pictureLayout = new QFormLayout(picture);
    auto* shown = new QRadioButton(QStringLiteral("The view as shown"), picture);
    shown->setChecked(true);
    m_betweenMarkers = new QRadioButton(QStringLiteral("The span between the markers"), picture);
    m_betweenMarkers->setObjectName(QStringLiteral("pictureBetweenMarkers"));
    auto* spans = new QVBoxLayout;
    spans->addWidget(shown);
    spans->addWidget(m_betweenMarkers);
    pictureLayout->addRow(QStringLiteral("Shows:"), spans);
    m_width = new QSpinBox(picture);
    m_width->setObjectName(QStringLiteral("pictureWidth"));
    // The lowest value stands for the window's width, as the box then says.
    m_width->setRange(kMinPictureWidth - 1, kMaxPictureWidth);
    m_width->setSpecialValueText(QStringLiteral("The window's"));
    m_width->setSuffix(QStringLiteral(" pixels"));
    m_width->setValue(m_width->minimum());
    m_width->setAccessibleName(QStringLiteral("Picture width"));
    pictureLayout->addRow(QStringLiteral("Width:"), m_width);
    m_printTheme = new QCheckBox(QStringLiteral("Print theme (black on white)"), picture);
    m_printTheme->setObjectName(QStringLiteral("picturePrintTheme"));
    pictureLayout->addRow(m_printTheme);

    if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
        grid->addWidget(dump, grid->rowCount(), 0, 1, grid->columnCount());
        grid->addWidget(picture, grid->rowCount(), 0, 1, grid->columnCount());
    }

    if (auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        connect(name, &QLineEdit::textChanged, this, [this](const QString& text) {
            if (!QFileInfo(text).suffix().contains(QLatin1Char(',')))
                m_lastName = text;
        });
    connect(this, &QFileDialog::filterSelected, this, &CExportDialog::OnFilterSelected);
    OnFilterSelected(kTextFilter);
    // The options take room from the file list: a few rows more than the list alone leaves.
    resize(std::max(width(), 820), std::max(height(), sizeHint().height() + 200));
}

CExportDialog::Format CExportDialog::SelectedFormat() const {
    return EntryOf(selectedNameFilter()).format;
}

bool CExportDialog::OneWirePerBit() const {
    return m_wirePerBit->isChecked();
}

bool CExportDialog::PictureBetweenMarkers() const {
    return m_betweenMarkers->isChecked();
}

int CExportDialog::PictureWidth() const {
    return m_width->value() == m_width->minimum() ? 0 : m_width->value();
}

bool CExportDialog::PicturePrintTheme() const {
    return m_printTheme->isChecked();
}

void CExportDialog::accept() {
    if (SelectedFormat() == Format::Picture && !m_width->hasAcceptableInput()) {
        QMessageBox::warning(
            this, windowTitle(),
            QStringLiteral("A picture's width is %1 to %2 pixels, or the window's.")
                .arg(kMinPictureWidth)
                .arg(kMaxPictureWidth));
        m_width->setFocus();
        return;
    }
    QFileDialog::accept();
}

void CExportDialog::OnFilterSelected(const QString& filter) {
    const FormatEntry& e = EntryOf(filter);
    setDefaultSuffix(QString::fromLatin1(e.suffix));
    MatchPatterns(PatternsOf(e), QString::fromLatin1(e.suffix));
    m_wirePerBit->setEnabled(e.format == Format::Vcd);
    findChild<QGroupBox*>(QStringLiteral("pictureOptions"))
        ->setEnabled(e.format == Format::Picture);
}

void CExportDialog::MatchPatterns(const QStringList& patterns, const QString& suffix) {
    // The dialog has applied the filter's text as it parses it; what it lists and the name
    // typed follow the format's patterns instead.
    if (auto* model = findChild<QFileSystemModel*>())
        model->setNameFilters(patterns);
    auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (name == nullptr)
        return;
    const QString text = name->text();
    QString typed = QFileInfo(text).suffix();
    if (typed.isEmpty())
        return;
    // Qt's reading of "*.png," gave the name "png," for an extension; the name had one before.
    const QString before =
        typed.contains(QLatin1Char(',')) ? QFileInfo(m_lastName).suffix() : typed;
    QString chosen = suffix;
    for (const QString& p : patterns)
        if (p.mid(2).compare(before, Qt::CaseInsensitive) == 0)
            chosen = before; // an extension of the format's: a .svg stays a .svg
    if (chosen != typed)
        name->setText(text.left(text.size() - typed.size()) + chosen);
}
