// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/DecodedDataDock.h"
#include "gui/StatusPane.h"

#include "gui/AnnotationTableModel.h"
#include "model/KorvaneDoc.h"
#include "view/KorvaneView.h"

#include <QDockWidget>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

// Shows the active document's decoded annotations in a filtered table and ties its rows to the
// view's markers. Refresh gives the model a new list when the document's tracks differ from those
// shown, refills the classes and calls StartFilter. That either shows the whole list or starts a
// search, whose finds come back as queued TakeMatches calls that append to the model. m_generation
// goes up with each new list or filter, so a call posted for an earlier search is dropped.
// Stepping and export use the rows shown at that moment, so during a search they reach only the
// matches taken so far.
CDecodedDataDock::CDecodedDataDock(QWidget* window, std::function<CKorvaneView*()> activeView)
    : QObject(window), m_activeView(std::move(activeView)) {
    m_dock = new QDockWidget(QStringLiteral("Decoded Data"), window);
    m_dock->setObjectName(QStringLiteral("Decoded Data"));
    auto* body = new QWidget(m_dock);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* top = new QHBoxLayout;
    m_filter = new QLineEdit(body);
    m_filter->setPlaceholderText(QStringLiteral("Filter: text, or /regular expression"));
    m_filter->setAccessibleName(QStringLiteral("Filter"));
    m_filter->setClearButtonEnabled(true);
    // The dock sees the field's key presses first, which lets Enter step through the rows.
    m_filter->installEventFilter(this);
    top->addWidget(m_filter, 1);
    m_export = new QPushButton(QStringLiteral("Export..."), body);
    top->addWidget(m_export);
    layout->addLayout(top);
    m_status = new QLabel(body);
    m_status->setAccessibleName(QStringLiteral("Filter status"));
    m_status->setWordWrap(true);
    layout->addWidget(m_status);

    auto* split = new QSplitter(Qt::Vertical, body);
    m_classes = new QListWidget(split);
    m_classes->setAccessibleName(QStringLiteral("Classes"));
    m_classes->setMaximumHeight(6 * m_classes->fontMetrics().height());
    m_model = new CAnnotationTableModel(this);
    m_table = new QTableView(split);
    m_table->setModel(m_model);
    m_table->setAccessibleName(QStringLiteral("Decoded data"));
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->verticalHeader()->hide();
    // Rows of one height need no measuring: millions scroll as a few do.
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 4);
    m_table->horizontalHeader()->setStretchLastSection(true);
    // Beside another dock the table takes the width: its text column wants it most.
    body->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_table->setMinimumWidth(60 * m_table->fontMetrics().averageCharWidth());
    split->addWidget(m_classes);
    split->addWidget(m_table);
    split->setStretchFactor(1, 4);
    layout->addWidget(split, 1);
    m_dock->setWidget(body);
    m_dock->hide(); // shown from "&Toolbars and Docking Windows"

    connect(m_filter, &QLineEdit::textChanged, this, &CDecodedDataDock::StartFilter);
    connect(m_classes, &QListWidget::itemChanged, this, [this] {
        if (!m_filling) {
            StartFilter();
        }
    });
    connect(m_table, &QTableView::clicked, this,
            [this](const QModelIndex& index) { ShowRow(index.row()); });
    connect(m_export, &QPushButton::clicked, this, &CDecodedDataDock::OnExport);
    // Refresh does nothing while the dock is hidden, so showing it has to catch up with the
    // document.
    connect(m_dock, &QDockWidget::visibilityChanged, this, [this](bool shown) {
        if (shown) {
            Refresh();
        }
    });
}

CDecodedDataDock::~CDecodedDataDock() = default;

void CDecodedDataDock::Refresh() {
    if (m_dock->isHidden()) {
        return;
    }
    const CKorvaneView* view = m_activeView();
    // Without an active view the empty tracks are used: the table is emptied once, and later calls
    // stop at the comparison below.
    const CAnnotationList::Tracks none;
    const CAnnotationList::Tracks& tracks = view != nullptr ? view->GetDocument().Tracks() : none;
    const std::shared_ptr<const CAnnotationList>& list = m_model->List();
    // Refresh may come at any update of the window. Leaving here when the tracks are the same
    // keeps a running search and the matches it has found.
    if (list != nullptr && list->Source() == tracks) {
        return;
    }
    // A new decode: the search of the old one ends here, and its matches are never shown.
    m_search.reset();
    ++m_generation;
    m_model->SetList(std::make_shared<const CAnnotationList>(tracks),
                     view != nullptr ? view->GetDocument().SamplePeriod() : std::nullopt);
    // The order matters: FillClasses reads the names from the list just set, and StartFilter reads
    // the check marks FillClasses leaves.
    FillClasses();
    StartFilter();
}

void CDecodedDataDock::FillClasses() {
    // Unchecked classes are remembered by name, and only from the list as it stands. A class left
    // out now but absent from the next decode is forgotten, and comes back checked in the one
    // after.
    std::vector<QString> hidden;
    for (int i = 0; i < m_classes->count(); ++i) {
        if (m_classes->item(i)->checkState() == Qt::Unchecked) {
            hidden.push_back(m_classes->item(i)->text());
        }
    }
    m_filling = true;
    m_classes->clear();
    for (const std::string& name : m_model->List()->ClassNames()) {
        // Built with the list as its parent, the item belongs to it at once, so setting its flags
        // and check state emits itemChanged. m_filling keeps those signals from starting a search
        // for each class.
        auto* item = new QListWidgetItem(QString::fromStdString(name), m_classes);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // A class the user left out stays out in the next decode.
        const bool out = std::find(hidden.begin(), hidden.end(), item->text()) != hidden.end();
        item->setCheckState(out ? Qt::Unchecked : Qt::Checked);
    }
    m_filling = false;
}

// Runs at each edit of the text, each class check and each new list. The running search ends
// first, even when the new text turns out not to parse.
void CDecodedDataDock::StartFilter() {
    m_search.reset();
    ++m_generation;
    const std::shared_ptr<const CAnnotationList>& list = m_model->List();
    if (list == nullptr) {
        return;
    }
    CAnnotationFilter filter;
    std::string error;
    // Text that does not parse puts its error in the status line in red and starts no search; the
    // model's rows are left as they are.
    if (!filter.Parse(m_filter->text().toStdString(), error)) {
        SetPaneText(*m_status, QString::fromStdString(error));
        m_status->setStyleSheet(QStringLiteral("color: #c00000"));
        return;
    }
    // Clears the red an earlier error may have left.
    m_status->setStyleSheet({});
    std::vector<std::string> hidden;
    for (int i = 0; i < m_classes->count(); ++i) {
        if (m_classes->item(i)->checkState() == Qt::Unchecked) {
            hidden.push_back(m_classes->item(i)->text().toStdString());
        }
    }
    // With nothing to leave out, no search is needed: the model shows the list itself.
    if (filter.MatchesAll() && hidden.empty()) {
        m_model->ShowAll();
        ShowCount();
        return;
    }
    m_model->ShowMatches();
    const uint64_t generation = m_generation;
    QPointer<CDecodedDataDock> self(this);
    // The callback holds its own share of the flag, so the flag outlives the dock if need be. It
    // has to be lowered here: TakeMatches drops a call of an earlier search without touching the
    // flag, and a flag still raised would keep the new search from ever posting.
    std::shared_ptr<std::atomic<bool>> pending = m_takePending;
    pending->store(false);
    SetPaneText(*m_status, QStringLiteral("Filtering..."));
    m_search = std::make_unique<CAnnotationSearch>(
        list, std::move(filter), std::move(hidden), [self, generation, pending] {
            // One call on its way is enough: it takes everything found by then.
            if (!pending->exchange(true)) {
                // Queued, so the matches are taken from the event loop on the dock's own thread,
                // where the model and the widgets may be touched.
                QMetaObject::invokeMethod(
                    self.data(),
                    [self, generation] {
                        if (self) {
                            self->TakeMatches(generation);
                        }
                    },
                    Qt::QueuedConnection);
            }
        });
}

void CDecodedDataDock::TakeMatches(uint64_t generation) {
    if (generation != m_generation || m_search == nullptr) {
        return;
    }
    // Lowered before Take, not after: a match found while Take runs then posts another call.
    // Lowered afterwards, the news of the last matches could be lost and the status would stay at
    // "Filtering...".
    m_takePending->store(false);
    std::vector<AnnotationRef> found;
    const bool done = m_search->Take(found);
    // Appended before ShowCount, which reads its number from the model's rows.
    m_model->AppendMatches(found);
    if (done) {
        m_search.reset();
        ShowCount();
    } else {
        SetPaneText(*m_status, QStringLiteral("Filtering... %1 found").arg(m_model->rowCount()));
    }
}

void CDecodedDataDock::ShowCount() {
    const std::shared_ptr<const CAnnotationList>& list = m_model->List();
    const uint64_t total = list != nullptr ? list->Size() : 0;
    // A null Shown() means the whole list is on show, as "340 annotations"; otherwise the matches
    // are counted against it, as "12 of 340 annotations".
    if (m_model->Shown() == nullptr) {
        SetPaneText(*m_status, QStringLiteral("%1 annotations").arg(total));
    } else {
        SetPaneText(
            *m_status,
            QStringLiteral("%1 of %2 annotations").arg(m_model->Shown()->size()).arg(total));
    }
}

void CDecodedDataDock::ShowRow(int row) {
    CKorvaneView* view = m_activeView();
    if (view == nullptr || row < 0 || row >= m_model->rowCount()) {
        return;
    }
    const TrackAnnotation& a = m_model->List()->Get(m_model->RefAt(row));
    // Annotations count samples in 64 bits, the view in a signed 32. A start of 3000000000 becomes
    // 2147483647 where a plain cast would turn negative.
    const auto clamp = [](uint64_t s) { return int32_t(std::min<uint64_t>(s, INT32_MAX)); };
    view->SetMarker1(clamp(a.start));
    view->SetMarker2(clamp(a.end));
    // Half the length is added to the start, so the sum of both ends cannot overflow: 100 to 131
    // centres on 115.
    view->CentreSample(clamp(a.start + (a.end - a.start) / 2));
}

bool CDecodedDataDock::Step(bool forward) {
    CKorvaneView* view = m_activeView();
    if (view == nullptr) {
        return false;
    }
    const int64_t from = view->Marker1();
    // The rows are in time order: the first that starts after Marker 1, or the last before it.
    const std::vector<AnnotationRef>* shown = m_model->Shown();
    const CAnnotationList& list = *m_model->List();
    const uint64_t n = shown != nullptr ? shown->size() : list.Size();
    // Rows that start before sample s.
    const auto before = [&](uint64_t s) -> uint64_t {
        if (shown == nullptr) {
            return list.CountBefore(s);
        }
        return uint64_t(
            std::partition_point(shown->begin(), shown->end(),
                                 [&](AnnotationRef r) { return list.Get(r).start < s; }) -
            shown->begin());
    };
    uint64_t at = 0;
    if (forward) {
        // Counting the rows that start before from + 1 skips those that start on the marker
        // itself. With starts 10, 20, 20, 30 and Marker 1 at 20, before(21) is 3, the row at 30. A
        // negative marker begins at the first row.
        at = from < 0 ? 0 : before(uint64_t(from) + 1);
        if (at >= n) {
            return false;
        }
    } else {
        // With the same starts and Marker 1 at 30, k is 3 and row 2 starts at 20; before(20) is 1,
        // so the step lands on row 1. Stepping forward from 10 lands there too, so rows that share
        // a start are one stop in both directions.
        const uint64_t k = from < 0 ? 0 : before(uint64_t(from));
        if (k == 0) {
            return false;
        }
        // The first row of the run of rows that share the latest start before Marker 1.
        at = before(list.Get(m_model->RefAt(int(k - 1))).start);
    }
    // Table rows are numbered by int, so a position beyond that cannot be selected.
    if (at > uint64_t(INT_MAX)) {
        return false;
    }
    const int best = int(at);
    m_table->selectRow(best);
    m_table->scrollTo(m_model->index(best, 0));
    // Selecting a row in code does not emit clicked, so the markers are moved here. Marker 1 then
    // stands at this row's start, which is where the next step counts from.
    ShowRow(best);
    return true;
}

bool CDecodedDataDock::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_filter && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            Step(!(key->modifiers() & Qt::ShiftModifier));
            // Taking the event keeps the line edit from handling Enter as well, also when there
            // was no row to step to.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

bool CDecodedDataDock::ExportTo(const QString& path, AnnotationForm form, QString& error) {
    const std::shared_ptr<const CAnnotationList>& list = m_model->List();
    // Before the first Refresh there is no list: nothing is written, no file is made, and it
    // counts as success.
    if (list == nullptr) {
        return true;
    }
    const CKorvaneView* view = m_activeView();
    std::string message;
    // A null Shown() is passed on as it is and stands for the whole list. The sample period is
    // that of the view active now, or none without a view.
    if (!WriteAnnotations(*list, m_model->Shown(), form,
                          view != nullptr ? view->GetDocument().SamplePeriod() : std::nullopt,
                          path.toStdString(), message)) {
        error = QString::fromStdString(message);
        return false;
    }
    return true;
}

void CDecodedDataDock::OnExport() {
    const QString csv = QStringLiteral("Comma-separated values (*.csv)");
    const QString lines = QStringLiteral("Annotations, one a line (*.txt)");
    QFileDialog dialog(m_dock, QStringLiteral("Export"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({csv, lines});
    // A name typed without an extension gets the chosen form's, as the window's exports do.
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, lines](const QString& f) {
        dialog.setDefaultSuffix(f == lines ? QStringLiteral("txt") : QStringLiteral("csv"));
    });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return;
    }
    const QString path = dialog.selectedFiles().constFirst();
    const QString chosen = dialog.selectedNameFilter();
    QString error;
    // The chosen filter decides the form, not the typed extension: "a.txt" saved under the CSV
    // filter holds comma-separated values.
    if (!ExportTo(path, chosen == lines ? AnnotationForm::Lines : AnnotationForm::Csv, error)) {
        QMessageBox::warning(m_dock, QStringLiteral("Korvane"), error);
    }
}
