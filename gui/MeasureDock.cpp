// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/MeasureDock.h"
#include "gui/StatusPane.h"

#include "gui/HistogramWidget.h"
#include "gui/NavigateTarget.h"
#include "model/KorvaneDoc.h"
#include "model/MeasureJob.h"
#include "model/SampleTime.h"
#include "model/SignalSearch.h"
#include "view/KorvaneView.h"

#include <QComboBox>
#include <QDockWidget>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QSplitter>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Item data role for the sample a cell jumps to. Cells without a target leave it unset, and the
// click handler tests for that.
constexpr int kSampleRole = Qt::UserRole;

// Makes an empty, read-only table. Selection is off, but clicks still arrive through cellClicked,
// which the statistics table relies on for its jumps.
QTableWidget* NewTable(QWidget* parent, const QStringList& headers, const QString& name) {
    auto* table = new QTableWidget(0, int(headers.size()), parent);
    table->setHorizontalHeaderLabels(headers);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->verticalHeader()->hide();
    table->setAccessibleName(name);
    return table;
}

// The default of -1 makes a plain cell. Sample 0 is a valid target, so the test is for negative
// values.
QTableWidgetItem* Cell(const QString& text, int32_t sample = -1) {
    auto* item = new QTableWidgetItem(text);
    if (sample >= 0) {
        // A cell that jumps reads as a link.
        item->setData(kSampleRole, sample);
        item->setForeground(QColor(0, 0, 200));
        item->setToolTip(QStringLiteral("Go to sample %1").arg(sample));
    }
    return item;
}

// Six significant digits, with an exponent where that is shorter: 2.5 stays "2.5" and 1234567
// becomes "1.23457e+06".
QString Plain(double x) {
    return QString::number(x, 'g', 6);
}

} // namespace

// Builds the dock hidden and idle; work starts with Refresh. Refresh describes what is to be
// measured in a key and calls Start when that key is new. Start tries to finish in one slice on
// this thread; a longer measurement is copied piece by piece in Continue, run by a CMeasureJob and
// collected in TakeJob. Both ways end in ShowStatistics and Complete, and results are dropped when
// the key no longer matches.
CMeasureDock::CMeasureDock(QWidget* window, std::function<CKorvaneView*()> activeView)
    : QObject(window), m_activeView(std::move(activeView)) {
    m_dock = new QDockWidget(QStringLiteral("Measurements"), window);
    m_dock->setObjectName(QStringLiteral("Measurements"));
    auto* body = new QWidget(m_dock);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(4, 4, 4, 4);
    m_heading = new QLabel(body);
    m_heading->setWordWrap(true);
    m_heading->setAccessibleName(QStringLiteral("Measured span"));
    layout->addWidget(m_heading);

    // A splitter takes in widgets created as its children, so the order of creation below is the
    // order from top to bottom.
    auto* split = new QSplitter(Qt::Vertical, body);
    m_stats = NewTable(split,
                       {QStringLiteral("Quantity"), QStringLiteral("Count"), QStringLiteral("Min"),
                        QStringLiteral("Mean"), QStringLiteral("Max"), QStringLiteral("Std dev")},
                       QStringLiteral("Statistics"));
    connect(m_stats, &QTableWidget::cellClicked, this, [this](int row, int column) {
        const QTableWidgetItem* item = m_stats->item(row, column);
        // Some cells have no item at all, such as the right-hand ones in the "Changes" row, hence
        // the null test.
        if (item != nullptr && item->data(kSampleRole).isValid()) {
            JumpTo(item->data(kSampleRole).toInt());
        }
    });
    auto* histogramBox = new QWidget(split);
    auto* histogramLayout = new QVBoxLayout(histogramBox);
    histogramLayout->setContentsMargins(0, 0, 0, 0);
    auto* chooser = new QHBoxLayout;
    auto* histogramLabel = new QLabel(QStringLiteral("&Histogram of"), histogramBox);
    m_quantity = new QComboBox(histogramBox);
    m_quantity->setAccessibleName(QStringLiteral("Histogram of"));
    histogramLabel->setBuddy(m_quantity);
    chooser->addWidget(histogramLabel);
    chooser->addWidget(m_quantity, 1);
    histogramLayout->addLayout(chooser);
    m_histogram = new CHistogramWidget(histogramBox);
    histogramLayout->addWidget(m_histogram, 1);
    connect(m_histogram, &CHistogramWidget::binClicked, this,
            [this](int, int32_t sample) { JumpTo(sample); });
    FillQuantities(true);
    // activated fires only for a choice by the user, so refilling the list in FillQuantities does
    // not call Refresh in the middle of Start.
    connect(m_quantity, &QComboBox::activated, this, &CMeasureDock::Refresh);
    m_values = NewTable(split, {QStringLiteral("Value"), QStringLiteral("Runs")},
                        QStringLiteral("Values seen"));
    m_atMarkers = NewTable(
        split, {QStringLiteral("Signal"), QStringLiteral("Marker 1"), QStringLiteral("Marker 2")},
        QStringLiteral("Values at the markers"));
    layout->addWidget(split, 1);
    m_dock->setWidget(body);
    m_dock->hide(); // shown from "&Toolbars and Docking Windows"
    // Refresh does nothing while the dock is hidden, so showing it has to catch up with whatever
    // changed meanwhile.
    connect(m_dock, &QDockWidget::visibilityChanged, this, [this](bool shown) {
        if (shown) {
            Refresh();
        }
    });
}

CMeasureDock::~CMeasureDock() = default;

// Each entry carries its Quantity as data, which KeyNow reads back from the current entry. After
// the refill the first entry is current, and m_quantitiesForBit records which of the two lists is
// shown.
void CMeasureDock::FillQuantities(bool bit) {
    m_quantitiesForBit = bit;
    m_quantity->clear();
    if (bit) {
        m_quantity->addItem(QStringLiteral("High time"), int(Quantity::High));
        m_quantity->addItem(QStringLiteral("Low time"), int(Quantity::Low));
        m_quantity->addItem(QStringLiteral("Period"), int(Quantity::Period));
        m_quantity->addItem(QStringLiteral("Duty cycle"), int(Quantity::Duty));
    } else {
        m_quantity->addItem(QStringLiteral("Run length"), int(Quantity::Run));
    }
}

// Collects everything a result depends on, so that comparing two keys tells whether a measurement
// is still valid. Without a view it returns a default key and sets both output pointers to null; a
// view without a navigated signal gives only a null signal.
CMeasureDock::Key CMeasureDock::KeyNow(CKorvaneView*& view, const CSignal*& signal) const {
    Key key;
    view = m_activeView();
    signal = nullptr;
    if (view == nullptr) {
        return key;
    }
    const CKorvaneDoc& doc = view->GetDocument();
    const NavigatedRow row = NavigatedRowOf(doc);
    signal = row.signal;
    key.doc = &doc;
    key.revision = doc.Revision();
    key.signal = signal;
    key.lane = row.lane;
    key.marker1 = view->Marker1();
    key.marker2 = view->Marker2();
    // The span needs both markers and takes them in either order: 900 and 200 give 200 to 900.
    // With one or none set it is the whole signal, and an empty signal gives 0 to -1, which is no
    // span.
    if (key.marker1 >= 0 && key.marker2 >= 0) {
        key.first = std::min(key.marker1, key.marker2);
        key.last = std::max(key.marker1, key.marker2);
    } else {
        key.first = 0;
        key.last = signal != nullptr ? signal->Count() - 1 : -1;
    }
    key.quantity = m_quantity->currentData().toInt();
    return key;
}

void CMeasureDock::Refresh() {
    if (m_dock->isHidden()) {
        return;
    }
    CKorvaneView* view = nullptr;
    const CSignal* signal = nullptr;
    const Key key = KeyNow(view, signal);
    // Done before the key is compared, because this table lists all signals of the document while
    // the key covers only the navigated row.
    ShowAtMarkers(view);
    // The same key, already measured or under way, needs no work; without this test repeated calls
    // would restart a long measurement over and over.
    if (key == m_key && (m_measured || Measuring())) {
        return;
    }
    m_key = key;
    m_measured = false;
    // Both belong to the old key and must go before anything new is started.
    m_walker.reset();
    m_job.reset();
    if (signal == nullptr) {
        SetPaneText(*m_heading, view == nullptr ? QStringLiteral("No document")
                                                : QStringLiteral("No signal to measure"));
        m_stats->setRowCount(0);
        m_values->setRowCount(0);
        m_histogram->SetHistogram({}, {});
        return;
    }
    // Period and name are kept because labels and headings are also made later, when a job's
    // results arrive.
    m_period = view->GetDocument().SamplePeriod();
    m_name = RowName({signal, key.lane});
    Start(*signal, key.lane);
}

void CMeasureDock::Start(const CSignal& signal, int32_t lane) {
    const bool bit = MeasuredAsBit(signal, lane);
    if (bit != m_quantitiesForBit) {
        // The key's quantity belongs to the other kind: the first of this kind is measured.
        FillQuantities(bit);
        // The stored key must follow the refilled list. Otherwise the next comparison with KeyNow
        // would find another quantity and throw the new measurement away.
        m_key.quantity = m_quantity->currentData().toInt();
    }
    m_histogramPass = false;
    m_walker = std::make_unique<CRunWalker>(signal, lane, m_key.first, m_key.last);
    // A short span is finished within this call and never shows "Measuring...". If only the
    // histogram pass runs over, the statistics are already on show, and the job delivers them
    // again together with the bins.
    if (Slice()) {
        return;
    }
    // More than a slice: the rest on a thread of its own, over a copy.
    m_walker.reset();
    m_job = std::make_unique<CMeasureJob>(signal, lane, m_key.first, m_key.last,
                                          Quantity(m_key.quantity));
    // Remembered so that Continue can tell when the values change between two slices of the copy,
    // which would otherwise mix old and new samples.
    m_valuesGeneration = signal.Changes().Generation();
    // A new number for each job lets TakeJob ignore the notice of a job that has since been
    // replaced.
    ++m_jobGeneration;
    SetPaneText(*m_heading, QStringLiteral("Measuring... %1").arg(m_name));
    Continue();
}

void CMeasureDock::TakeJob(uint64_t generation) {
    // Passes over a notice from an earlier job, a job already dropped, or one that has not
    // finished.
    if (generation != m_jobGeneration || m_job == nullptr || !m_job->Done()) {
        return;
    }
    CKorvaneView* view = nullptr;
    const CSignal* signal = nullptr;
    if (m_dock->isHidden() || KeyNow(view, signal) != m_key) {
        // Measured from values the row no longer shows.
        m_job.reset();
        Refresh();
        return;
    }
    // The results are taken over before the job is destroyed; ShowStatistics and Complete read
    // only the members.
    m_isBit = m_job->IsBit();
    m_bits = m_job->Bits();
    m_bus = m_job->Bus();
    m_bins = m_job->Bins();
    m_job.reset();
    ShowStatistics();
    Complete();
}

void CMeasureDock::Continue() {
    // At most one timer is outstanding, however often this is called.
    if (m_continuePending) {
        return;
    }
    m_continuePending = true;
    // The next slice after the events that came meanwhile, which may change what is measured.
    QTimer::singleShot(0, this, [this] {
        m_continuePending = false;
        // Nothing is left to do here once a job has started: its results come through TakeJob.
        if (m_walker == nullptr && (m_job == nullptr || m_job->Started())) {
            return;
        }
        CKorvaneView* view = nullptr;
        const CSignal* signal = nullptr;
        const bool copying = m_job != nullptr;
        // The signal may be used only after the keys compare equal: a key being measured holds a
        // signal, so equality also means that the pointer just fetched is not null. The key itself
        // only compares addresses and does not touch the old signal.
        if (m_dock->isHidden() || KeyNow(view, signal) != m_key ||
            (copying && signal->Changes().Generation() != m_valuesGeneration)) {
            // The signal may have changed or gone: the walker is never stepped again, nor
            // the copy taken further.
            m_walker.reset();
            m_job.reset();
            Refresh();
            return;
        }
        if (copying) {
            // The copy is made on this thread, a limited amount at a time, and false means that
            // more remains. The job starts only once the copy is complete.
            if (!m_job->Copy(*signal, kCopyPerSlice)) {
                Continue();
                return;
            }
            QPointer<CMeasureDock> self(this);
            const uint64_t generation = m_jobGeneration;
            // The queued call brings the notice to the thread the dock lives in, where widgets may
            // be touched, and the number tells TakeJob which job it came from.
            m_job->Start([self, generation] {
                QMetaObject::invokeMethod(
                    self.data(),
                    [self, generation] {
                        if (self) {
                            self->TakeJob(generation);
                        }
                    },
                    Qt::QueuedConnection);
            });
            return;
        }
        if (!Slice()) {
            Continue();
        }
    });
}

// Advances the walker by a limited number of edges and returns true only when everything is
// measured and shown. Two passes may be needed: the first gathers the statistics, the second
// counts the histogram.
bool CMeasureDock::Slice() {
    if (!m_walker->Step(kEdgesPerSlice)) {
        return false;
    }
    if (!m_histogramPass) {
        m_isBit = m_walker->IsBit();
        m_bits = m_walker->Bits();
        m_bus = m_walker->Bus();
        ShowStatistics();
        const RunStats& stats = Chosen();
        // The bins are laid out from the statistics of the first pass, so they cannot be counted
        // until it has ended. With no bins, the second pass is skipped.
        m_bins = HistogramBins(Quantity(m_key.quantity), stats);
        if (!m_bins.counts.empty()) {
            m_histogramPass = true;
            // Replaces the walker of the first pass, whose results were copied to the members
            // above.
            m_walker = std::make_unique<CRunWalker>(*m_key.signal, m_key.lane, m_key.first,
                                                    m_key.last, Quantity(m_key.quantity), m_bins);
            if (!m_walker->Step(kEdgesPerSlice)) {
                return false;
            }
        }
    }
    m_walker.reset();
    Complete();
    return true;
}

void CMeasureDock::Complete() {
    // From here on Refresh leaves the result alone until the key changes.
    m_measured = true;
    const auto q = Quantity(m_key.quantity);
    // The quantity is captured by value, so the labels keep the unit of the histogram they were
    // made for even if another entry is chosen.
    m_histogram->SetHistogram(m_bins, [this, q](double x) { return Label(x, q); });
    // For a row named clk with 1000 samples and no markers this becomes "clk, samples 0 to 999
    // (the whole capture)".
    QString heading =
        QStringLiteral("%1, samples %2 to %3").arg(m_name).arg(m_key.first).arg(m_key.last);
    if (m_key.last < m_key.first) {
        // Before the first capture the whole of it is no span at all.
        heading = QStringLiteral("%1, no samples").arg(m_name);
    } else if (m_key.marker1 < 0 || m_key.marker2 < 0) {
        heading += QStringLiteral(" (the whole capture)");
    }
    SetPaneText(*m_heading, heading);
}

// Picks the statistics for the quantity in the key, which the histogram is drawn from. Bus runs
// are also the fallback after the switch.
const RunStats& CMeasureDock::Chosen() const {
    switch (Quantity(m_key.quantity)) {
    case Quantity::High:
        return m_bits.high;
    case Quantity::Low:
        return m_bits.low;
    case Quantity::Period:
        return m_bits.period;
    case Quantity::Duty:
        return m_bits.duty;
    case Quantity::Run:
        break;
    }
    return m_bus.runs;
}

// Duty cycles are percentages already; the other quantities are counts of samples. With a period
// of 0.000001 s, 250 samples reach FormatSeconds as 0.00025, and without a known period the plain
// count is shown.
QString CMeasureDock::Label(double samples, Quantity quantity) const {
    if (quantity == Quantity::Duty) {
        return QString::number(samples, 'g', 4) + QStringLiteral(" %");
    }
    if (m_period) {
        return QString::fromStdString(FormatSeconds(samples * *m_period));
    }
    return Plain(samples);
}

void CMeasureDock::ShowStatistics() {
    m_stats->setRowCount(0);
    const auto row = [&](const QString& name, const RunStats& s, Quantity q) {
        const int r = m_stats->rowCount();
        m_stats->insertRow(r);
        m_stats->setItem(r, 0, Cell(name));
        m_stats->setItem(r, 1, Cell(QString::number(s.count)));
        // With nothing counted there is no minimum, mean or maximum to show, so the row gets
        // dashes, which carry no jump target.
        if (s.count == 0) {
            for (int c = 2; c < 6; ++c) {
                m_stats->setItem(r, c, Cell(QStringLiteral("-")));
            }
            return;
        }
        // Minimum and maximum happened at a definite sample and link to it; mean and deviation
        // have no such place.
        m_stats->setItem(r, 2, Cell(Label(s.min, q), s.minAt));
        m_stats->setItem(r, 3, Cell(Label(s.mean, q)));
        m_stats->setItem(r, 4, Cell(Label(s.max, q), s.maxAt));
        m_stats->setItem(r, 5, Cell(Label(s.stddev, q)));
    };
    m_values->setRowCount(0);
    if (m_isBit) {
        row(QStringLiteral("High time"), m_bits.high, Quantity::High);
        row(QStringLiteral("Low time"), m_bits.low, Quantity::Low);
        row(QStringLiteral("Period"), m_bits.period, Quantity::Period);
        if (m_period && m_bits.period.count > 0) {
            // The fastest cycle is the shortest period: min and max trade places.
            const RunStats& p = m_bits.period;
            // A longest period of 200 samples at 0.000001 s each gives 1 / 0.0002 = 5000 Hz, which
            // goes into the Min column and links to where that period was found.
            const auto hz = [&](double samples) {
                return QString::fromStdString(FormatHertz(1.0 / (samples * *m_period)));
            };
            const int r = m_stats->rowCount();
            m_stats->insertRow(r);
            m_stats->setItem(r, 0, Cell(QStringLiteral("Frequency")));
            m_stats->setItem(r, 1, Cell(QString::number(p.count)));
            m_stats->setItem(r, 2, Cell(hz(p.max), p.maxAt));
            m_stats->setItem(r, 3, Cell(hz(p.mean)));
            m_stats->setItem(r, 4, Cell(hz(p.min), p.minAt));
            // The deviation of the periods does not turn into one of the frequencies by taking the
            // reciprocal, so none is given.
            m_stats->setItem(r, 5, Cell(QStringLiteral("-")));
        }
        row(QStringLiteral("Duty cycle"), m_bits.duty, Quantity::Duty);
        m_values->hide();
        m_stats->resizeColumnsToContents();
        return;
    }
    const int r = m_stats->rowCount();
    m_stats->insertRow(r);
    m_stats->setItem(r, 0, Cell(QStringLiteral("Changes")));
    m_stats->setItem(r, 1, Cell(QString::number(m_bus.changes)));
    row(QStringLiteral("Run length"), m_bus.runs, Quantity::Run);
    m_values->show();
    for (const auto& [value, count] : m_bus.values) {
        std::u16string text;
        // This reads the signal through the key, so ShowStatistics may run only while the key is
        // known to be current; TakeJob checks that first.
        m_key.signal->FormatValue(text, value);
        const int v = m_values->rowCount();
        m_values->insertRow(v);
        m_values->setItem(v, 0, Cell(QString::fromStdU16String(text)));
        m_values->setItem(v, 1, Cell(QString::number(count)));
    }
    // The value list can be cut short; this last row tells how many values were left out and has
    // no count of its own.
    if (m_bus.moreValues > 0) {
        const int v = m_values->rowCount();
        m_values->insertRow(v);
        m_values->setItem(v, 0, Cell(QStringLiteral("and %1 more").arg(m_bus.moreValues)));
    }
    m_stats->resizeColumnsToContents();
}

void CMeasureDock::ShowAtMarkers(const CKorvaneView* view) {
    if (view == nullptr) {
        m_atMarkers->setRowCount(0);
        return;
    }
    const CKorvaneDoc& doc = view->GetDocument();
    const auto valueAt = [](const CSignal& s, int32_t marker) {
        // A marker that is not set is negative, and one past the end of a shorter signal has no
        // value: with 100 samples, marker 99 shows a value and marker 100 a dash.
        if (marker < 0 || marker >= s.Count()) {
            return QStringLiteral("-");
        }
        std::u16string text;
        s.FormatValue(text, s.Value(marker));
        return QString::fromStdU16String(text);
    };
    // Surplus rows go and new ones arrive without items, which is why the loop tests for null.
    // Existing items are kept and changed only where the text differs, as this runs on every
    // Refresh of a visible dock.
    m_atMarkers->setRowCount(int(doc.Signals().size()));
    int r = 0;
    for (const auto& s : doc.Signals()) {
        const QString cells[] = {QString::fromStdU16String(s->m_name), valueAt(*s, view->Marker1()),
                                 valueAt(*s, view->Marker2())};
        for (int c = 0; c < 3; ++c) {
            QTableWidgetItem* item = m_atMarkers->item(r, c);
            if (item == nullptr) {
                m_atMarkers->setItem(r, c, Cell(cells[c]));
            } else if (item->text() != cells[c]) {
                item->setText(cells[c]);
            }
        }
        ++r;
    }
}

// Moves marker 1 as well as the view. Marker 1 is part of the key, so when both markers are set a
// jump also changes the span that the next Refresh measures.
void CMeasureDock::JumpTo(int32_t sample) {
    CKorvaneView* view = m_activeView();
    if (view == nullptr || sample < 0) {
        return;
    }
    view->SetMarker1(sample);
    view->CentreSample(sample);
}
