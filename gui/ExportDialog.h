// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// File > Export's dialog: where to write the document's data and in which format, with the
// options of the format chosen below the file list. The extension added follows the format.
// User-interface thread only.

#include <QFileDialog>

class QCheckBox;
class QRadioButton;
class QSpinBox;

class CExportDialog : public QFileDialog {
    Q_OBJECT
public:
    enum class Format { Text, Vcd, Sigrok, WaveDrom, Picture };

    explicit CExportDialog(QWidget* parent);

    Format SelectedFormat() const;
    // The dump's option: every bit of a bus as its own one-bit wire.
    bool OneWirePerBit() const;
    // The picture's options: the span between the markers (else the view as shown), the width
    // asked for (0: the window's) and the print theme's colours (else the screen's).
    bool PictureBetweenMarkers() const;
    int PictureWidth() const;
    bool PicturePrintTheme() const;

    // The name filters, as the dialog lists them.
    static const QString kTextFilter;
    static const QString kVcdFilter;
    static const QString kSigrokFilter;
    static const QString kWaveDromFilter;
    static const QString kPictureFilter;

    // A width typed outside the pictures' range is said, and the dialog stays open: the spin
    // box alone would quietly put the window's width in its place.
    void accept() override;

private:
    void OnFilterSelected(const QString& filter);

    // The file list shows what a filter's patterns match, and a typed name takes the first
    // pattern's extension: both are set from the format's own patterns.
    void MatchPatterns(const QStringList& patterns, const QString& suffix);

    // The last name in the box that Qt's own reading of a filter did not make.
    QString m_lastName;
    QCheckBox* m_wirePerBit = nullptr;
    QRadioButton* m_betweenMarkers = nullptr;
    QSpinBox* m_width = nullptr;
    QCheckBox* m_printTheme = nullptr;
};
