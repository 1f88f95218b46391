// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/HistoryBar.h"

#include "gui/CaptureTableModel.h"
#include "gui/StatusPane.h"
#include "gui/ToolbarCommand.h"
#include "model/BurstListener.h"
#include "model/CaptureView.h"
#include "model/KorvaneDoc.h"
#include "view/KorvaneView.h"

#include <QAction>
#include <QDockWidget>
#include <QHeaderView>
#include <QLabel>
#include <QSettings>
#include <QTableView>
#include <QToolBar>

#include <algorithm>
#include <limits>

namespace {

size_t BudgetSetting() {
    const qlonglong mib = QSettings().value(QStringLiteral("history/budgetMiB"), 512).toLongLong();
    return static_cast<size_t>(std::clamp<qlonglong>(mib, 1, qlonglong{1} << 30)) << 20;
}

} // namespace

CHistoryBar::CHistoryBar(QWidget* window, const ICaptureSource& source,
                         std::function<std::shared_ptr<CKorvaneDoc>()> activeDoc,
                         std::function<CKorvaneView*()> activeView)
    : QObject(window), m_source(source), m_activeDoc(std::move(activeDoc)),
      m_activeView(std::move(activeView)),
      m_controller(BudgetSetting(), [this](const std::string& text) {
          emit message(QString::fromStdString(text));
      }) {
    m_toolBar = new QToolBar(QStringLiteral("History"), window);
    m_toolBar->setObjectName(QStringLiteral("History"));
    const auto add = [&](const char* text, const QKeySequence& key, void (CHistoryBar::*slot)()) {
        return AddToolbarCommand(this, m_toolBar, window, text, key,
                                 [this, slot] { (this->*slot)(); });
    };
    m_previous = add("Previous Capture", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Left),
                     &CHistoryBar::OnPrevious);
    m_next =
        add("Next Capture", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Right), &CHistoryBar::OnNext);
    m_latest = add("Latest Capture", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_End),
                   &CHistoryBar::OnLatest);
    m_pin = add("Pin Capture", {}, &CHistoryBar::OnPin);
    m_pin->setCheckable(true);
    m_setReference = add("Set as Reference", {}, &CHistoryBar::OnSetReference);
    m_showDifferences = new QAction(QStringLiteral("Show Differences"), this);
    m_showDifferences->setCheckable(true);
    connect(m_showDifferences, &QAction::triggered, this, &CHistoryBar::OnShowDifferences);
    m_toolBar->addAction(m_showDifferences);
    m_nextDifference = add("Next Difference", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_D),
                           &CHistoryBar::OnNextDifference);

    m_pane = new QLabel;
    m_pane->setAccessibleName(QStringLiteral("Capture history"));
    m_pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);

    m_dock = new QDockWidget(QStringLiteral("Captures"), window);
    m_dock->setObjectName(QStringLiteral("Captures"));
    // A model over the history, its rows appended as captures come: the view makes only the
    // cells it shows, and no column is sized by reading every row.
    m_model = new CCaptureTableModel(m_controller.History(), this);
    m_table = new QTableView(m_dock);
    m_table->setModel(m_model);
    m_table->setAccessibleName(QStringLiteral("Captures"));
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->verticalHeader()->setVisible(false);
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 6);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_table->horizontalHeader()->setStretchLastSection(true);
    // Wide enough for what each column says: the arrival's time of day, six-digit numbers.
    const QFontMetrics metrics = m_table->fontMetrics();
    const char* const widest[] = {"Capture__", "00:00:00.000__", "1048576__", "1048576__",
                                  "pinned__"};
    for (int c = 0; c < 5; ++c) {
        m_table->setColumnWidth(c, metrics.horizontalAdvance(QString::fromLatin1(widest[c])));
    }
    connect(m_table, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        if (const uint64_t id = m_model->IdAt(index.row()); id != 0) {
            Show(id);
        }
    });
    m_dock->setWidget(m_table);
    m_dock->hide(); // shown from "&Toolbars and Docking Windows"
    connect(m_dock, &QDockWidget::visibilityChanged, this, [this](bool shown) {
        if (shown) {
            Refresh();
        }
    });

    // The reference is taken on the engine's thread as soon as a capture is published (a
    // pointer, no copy); the window hears of it through one queued call however many arrive
    // meanwhile.
    m_listener = std::make_unique<CBurstListener>(
        m_source,
        [this](std::function<void()> call) {
            QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
        },
        [this] { Update(false); },
        [this] {
            CapturePtr capture = m_source.Published();
            if (capture && capture->BitsPerSample() == 32) {
                m_controller.History().Add(std::move(capture));
            }
        });
    Refresh();
}

CHistoryBar::~CHistoryBar() = default;

QString CHistoryBar::PaneText() const {
    return QString::fromStdString(m_controller.PaneText(m_activeDoc()));
}

void CHistoryBar::Refresh() {
    Update(true);
}

void CHistoryBar::Update(bool trim) {
    // Whatever happened may have made a document or a decoder let go of a capture: the budget
    // counts it again now rather than at the next capture, which may be long in coming. Not
    // on the news of a capture: the next one's arrival drops on the engine's thread, and
    // letting go of a large capture here (a 64 MiB one takes milliseconds to give back to the
    // system) would hold up the window on the way to showing it.
    if (trim) {
        m_controller.History().Trim();
    }
    const CHistoryController::State state = m_controller.StateOf(m_activeDoc());
    m_previous->setEnabled(state.previous);
    m_next->setEnabled(state.next);
    m_latest->setEnabled(state.latest);
    m_pin->setEnabled(state.pin);
    m_pin->setChecked(state.pinned);
    m_setReference->setEnabled(state.setReference);
    m_showDifferences->setEnabled(state.showDifferences);
    m_showDifferences->setChecked(state.differencesShown);
    m_nextDifference->setEnabled(state.nextDifference);
    const QString text = PaneText();
    SetPaneText(*m_pane, text);
    m_pane->setVisible(!text.isEmpty());
    if (!m_dock->isHidden()) {
        m_model->Sync();
        m_model->SetReference(state.reference);
        m_model->UpdatePinned(state.shownId, state.pinned);
        const QModelIndex current = m_table->selectionModel()->currentIndex();
        if (state.shownId != 0 && m_model->IdAt(current.row()) != state.shownId) {
            m_table->selectRow(m_model->RowOf(state.shownId));
        }
    }
}

void CHistoryBar::Show(uint64_t id) {
    m_controller.Show(m_activeDoc(), id);
    Refresh();
}

void CHistoryBar::OnPrevious() {
    m_controller.Previous(m_activeDoc());
    Refresh();
}

void CHistoryBar::OnNext() {
    m_controller.Next(m_activeDoc());
    Refresh();
}

void CHistoryBar::OnLatest() {
    m_controller.Latest(m_activeDoc());
    Refresh();
}

void CHistoryBar::OnPin() {
    m_controller.TogglePin(m_activeDoc());
    Refresh();
}

void CHistoryBar::OnSetReference() {
    m_controller.SetReference(m_activeDoc());
    Refresh();
}

void CHistoryBar::OnShowDifferences(bool shown) {
    m_controller.ShowDifferences(m_activeDoc(), shown);
    Refresh();
}

void CHistoryBar::OnNextDifference() {
    const std::shared_ptr<CKorvaneDoc> doc = m_activeDoc();
    CKorvaneView* view = m_activeView();
    if (!doc || view == nullptr) {
        return;
    }
    const int32_t from = view->Marker1() >= 0 ? view->Marker1() + 1 : view->FirstSample();
    if (const std::optional<int32_t> at = m_controller.NextDifference(*doc, from)) {
        view->SetMarker1(*at);
        view->CentreSample(*at);
    }
}
