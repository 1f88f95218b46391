// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The "Decoded Data" dock: the annotations of the active document's decoders in a table that
// reads them where the decoders left them, every decoder's rows merged in time order, a filter
// field (a substring, or a regular expression after '/') and a class list that narrow it on a
// thread of their own while the table shows the first matches, a click that puts the markers around
// an annotation, Enter and Shift+Enter in the filter that step through the matches on the waveform
// from Marker 1, and "Export..." of the rows shown. It follows the active document when the frame's
// update or a finished decode calls Refresh. User-interface thread only.

#include "model/AnnotationExport.h"

#include <QObject>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class CAnnotationSearch;
class CAnnotationTableModel;
class CKorvaneView;
class QDockWidget;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableView;

class CDecodedDataDock : public QObject {
    Q_OBJECT
public:
    CDecodedDataDock(QWidget* window, std::function<CKorvaneView*()> activeView);
    ~CDecodedDataDock() override;

    QDockWidget* Dock() const { return m_dock; }
    QLineEdit* Filter() const { return m_filter; }
    QListWidget* Classes() const { return m_classes; }
    QTableView* Table() const { return m_table; }
    QLabel* Status() const { return m_status; }
    CAnnotationTableModel* Model() const { return m_model; }
    // Whether a filter is still looking.
    bool Filtering() const { return m_search != nullptr; }

    // Puts Marker 1 at the start of the row's annotation and Marker 2 at its end, in the
    // middle of the view.
    void ShowRow(int row);
    // The next (previous) row shown that starts after (before) Marker 1, shown and selected;
    // false when there is none.
    bool Step(bool forward);
    // Writes the rows shown to path; false with a message box's text in error.
    bool ExportTo(const QString& path, AnnotationForm form, QString& error);

public slots:
    void Refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void StartFilter();
    void TakeMatches(uint64_t generation);
    void FillClasses();
    void ShowCount();
    void OnExport();

    std::function<CKorvaneView*()> m_activeView;
    QDockWidget* m_dock = nullptr;
    QLineEdit* m_filter = nullptr;
    QListWidget* m_classes = nullptr;
    QTableView* m_table = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_export = nullptr;
    CAnnotationTableModel* m_model = nullptr;
    bool m_filling = false; // the class list is being filled: its changes are not the user's
    uint64_t m_generation = 0;
    std::shared_ptr<std::atomic<bool>> m_takePending = std::make_shared<std::atomic<bool>>(false);
    std::unique_ptr<CAnnotationSearch> m_search;
};
