// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// File > Export's dialog: where to write the document's data and in which format, with the
// options of the format chosen below the file list. The extension added follows the format.
// User-interface thread only.

#include <QFileDialog>

class QCheckBox;

class CExportDialog : public QFileDialog {
    Q_OBJECT
public:
    enum class Format { Text, Vcd, Sigrok, WaveDrom };

    explicit CExportDialog(QWidget* parent);

    Format SelectedFormat() const;
    // The dump's option: every bit of a bus as its own one-bit wire.
    bool OneWirePerBit() const;

    // The name filters, as the dialog lists them.
    static const QString kTextFilter;
    static const QString kVcdFilter;
    static const QString kSigrokFilter;
    static const QString kWaveDromFilter;

private:
    void OnFilterSelected(const QString& filter);

    QCheckBox* m_wirePerBit = nullptr;
};
