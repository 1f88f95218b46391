// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/NavigateBar.h"

#include "gui/StatusPane.h"

#include "gui/DocumentExports.h"
#include "gui/FindBar.h"
#include "gui/NavigateTarget.h"
#include "gui/ThemedIcon.h"
#include "model/DocCommands.h"
#include "model/KorvaneDoc.h"
#include "model/SampleTime.h"
#include "model/SignalSearch.h"
#include "view/KorvaneView.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QSettings>
#include <QToolBar>

#include <algorithm>
#include <optional>
#include <string>

namespace {

// A line of text from a small modal dialog; false when it was cancelled.
bool AskText(QWidget* parent, const QString& title, const QString& label, QString& text) {
    // The dialog lives on the stack and exec blocks until it is closed. text carries the suggested
    // value in and the typed one out; a cancel leaves it as the caller set it.
    QInputDialog dialog(parent);
    dialog.setWindowTitle(title);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setLabelText(label);
    dialog.setTextValue(text);
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    text = dialog.textValue();
    return true;
}

// Blocks until the user closes the box. The callers return straight after it, before they have
// moved, copied or stored anything.
void Refuse(QWidget* parent, const QString& why) {
    QMessageBox::warning(parent, QStringLiteral("Korvane"), why);
}

} // namespace

// The constructor ends with Refresh, which calls activeView, so the function must already be
// callable here and may answer null. The parameter is moved from in the initialiser list; the body
// has to use m_activeView.
CNavigateBar::CNavigateBar(QWidget* window, std::function<CKorvaneView*()> activeView)
    : QObject(window), m_window(window), m_activeView(std::move(activeView)) {
    m_toolBar = new QToolBar(QStringLiteral("Navigate"), window);
    // QMainWindow's saveState and restoreState recognise a toolbar by its object name, so this
    // string should stay the same even if the title changes.
    m_toolBar->setObjectName(QStringLiteral("Navigate"));
    m_toolBar->setIconSize(QSize(16, 15));
    // Has to exist before the Refresh at the end, which asks it whether it is hidden.
    m_findBar = new CFindBar(window, m_activeView);
    connect(m_findBar, &CFindBar::message, this, &CNavigateBar::message);

    // One row per toolbar command. The rows must stand in the order of NavigateCommand, because
    // the enumerator's value is used as an index into m_actions once the loop has filled it.
    struct Command {
        NavigateCommand command;
        const char* text;
        QKeySequence key;
        void (CNavigateBar::*slot)();
    };
    // Keys none of the window's other commands use: the standard accelerators are Ctrl with
    // N, O, S, P, Z, X, C, V and Insert, Alt+Backspace, Shift with Delete and Insert, F6 and
    // Shift+F6; the history's are Ctrl+Alt with arrows, End and D.
    const Command commands[] = {
        {NavigateCommand::PreviousEdge, "Previous Edge", QKeySequence(Qt::ALT | Qt::Key_Left),
         &CNavigateBar::OnPreviousEdge},
        {NavigateCommand::NextEdge, "Next Edge", QKeySequence(Qt::ALT | Qt::Key_Right),
         &CNavigateBar::OnNextEdge},
        {NavigateCommand::FindValue, "Find Value...", QKeySequence(Qt::CTRL | Qt::Key_F),
         &CNavigateBar::OnFindValue},
        {NavigateCommand::GoToTrigger, "Go to Trigger", QKeySequence(Qt::CTRL | Qt::Key_T),
         &CNavigateBar::OnGoToTrigger},
        {NavigateCommand::GoToMarker1, "Go to Marker 1", QKeySequence(Qt::CTRL | Qt::Key_1),
         &CNavigateBar::OnGoToMarker1},
        {NavigateCommand::GoToMarker2, "Go to Marker 2", QKeySequence(Qt::CTRL | Qt::Key_2),
         &CNavigateBar::OnGoToMarker2},
        {NavigateCommand::GoToSample, "Go to Sample...", QKeySequence(Qt::CTRL | Qt::Key_G),
         &CNavigateBar::OnGoToSample},
        {NavigateCommand::ZoomToFit, "Zoom to Fit", QKeySequence(Qt::CTRL | Qt::Key_0),
         &CNavigateBar::OnZoomToFit},
        {NavigateCommand::SamplePeriod, "Sample Period...",
         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P), &CNavigateBar::OnSamplePeriod},
        {NavigateCommand::CopyWaveDrom, "Copy as WaveDrom",
         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C), &CNavigateBar::OnCopyWaveDrom},
    };
    for (const Command& c : commands) {
        const QString text = QString::fromLatin1(c.text);
        auto* a = new QAction(NavigateIcon(c.command, IconInk(*m_toolBar)), text, this);
        // The button's text and name keep the dots that say a dialog follows.
        a->setIconText(text);
        a->setShortcut(c.key);
        a->setShortcutContext(Qt::WindowShortcut);
        // remove edits in place, so it works on a copy and the text keeps its dots. "Find
        // Value..." with its key gives "Find Value (Ctrl+F)" where the platform writes keys that
        // way.
        a->setToolTip(QStringLiteral("%1 (%2)").arg(QString(text).remove(QStringLiteral("...")),
                                                    c.key.toString(QKeySequence::NativeText)));
        // The slot is captured by value because the table is local to the constructor and gone by
        // the time the action fires. The lambda also drops the checked flag that triggered passes.
        connect(a, &QAction::triggered, this, [this, slot = c.slot] { (this->*slot)(); });
        m_toolBar->addAction(a);
        // The toolbar makes the button when the action is added, so it can be asked for only after
        // addAction.
        if (QWidget* button = m_toolBar->widgetForAction(a)) {
            button->setAccessibleName(text);
        }
        // The keys work while the toolbar is hidden.
        window->addAction(a);
        m_actions.push_back(a);
    }
    // GoToMarker1 is the fifth enumerator, value 4, and so must be the fifth action pushed. A
    // command added to the enum but not at the same place in the table would make these two
    // pointers name other actions.
    m_goToMarker1 = m_actions[static_cast<size_t>(NavigateCommand::GoToMarker1)];
    m_goToMarker2 = m_actions[static_cast<size_t>(NavigateCommand::GoToMarker2)];

    // Marker 2 along the edges as Alt+arrows move Marker 1: keys of the window, no buttons.
    for (const auto& [text, key, forward] :
         {std::tuple{"Marker 2 to Previous Edge", Qt::Key_Left, false},
          std::tuple{"Marker 2 to Next Edge", Qt::Key_Right, true}}) {
        auto* a = new QAction(QString::fromLatin1(text), this);
        a->setShortcut(QKeySequence(Qt::SHIFT | Qt::ALT | key));
        a->setShortcutContext(Qt::WindowShortcut);
        connect(a, &QAction::triggered, this, [this, forward] { StepEdge(forward, 2); });
        window->addAction(a);
        // Pushed after the toolbar's commands so that their indexes stay equal to the enumerators;
        // being in the list lets Refresh switch these two along with the rest.
        m_actions.push_back(a);
    }

    // Off at first, so a marker goes where the pointer is unless the user asks for edges.
    m_snapToEdges = new QAction(QStringLiteral("Snap to Edges"), this);
    m_snapToEdges->setCheckable(true);
    // Restored before toggled is connected, so starting up neither writes the setting back nor
    // announces a change.
    m_snapToEdges->setChecked(
        QSettings().value(QStringLiteral("navigate/snapToEdges"), false).toBool());
    m_snapToEdges->setToolTip(
        QStringLiteral("Snap to Edges: a marker set from the context menu goes to the nearest "
                       "edge of the signal under the pointer within 4 pixels"));
    connect(m_snapToEdges, &QAction::toggled, this, [this](bool on) {
        QSettings().setValue(QStringLiteral("navigate/snapToEdges"), on);
        emit snapToEdgesChanged(on);
    });
    m_toolBar->addAction(m_snapToEdges);
    if (QWidget* button = m_toolBar->widgetForAction(m_snapToEdges)) {
        button->setAccessibleName(m_snapToEdges->text());
    }

    // Created without a parent, so nothing owns it until it is placed in another widget. The
    // accessible name is fixed because the text changes with the markers.
    m_pane = new QLabel;
    m_pane->setAccessibleName(QStringLiteral("Markers"));
    m_pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // Comes last because it uses the actions, the find strip and the pane made above.
    Refresh();
}

QString CNavigateBar::PaneText() const {
    const CKorvaneView* view = m_activeView();
    return view != nullptr ? MarkerReadout(view->GetDocument(), view->Marker1(), view->Marker2())
                           : QString();
}

// The general pass over the actions comes first and the two marker actions are narrowed after it;
// the other way round the loop would enable them without a marker. Snap to Edges is not in
// m_actions, so it stays usable without a view.
void CNavigateBar::Refresh() {
    const CKorvaneView* view = m_activeView();
    for (QAction* a : m_actions) {
        a->setEnabled(view != nullptr);
    }
    // A negative marker is unset; sample 0 is a valid place for one.
    m_goToMarker1->setEnabled(view != nullptr && view->Marker1() >= 0);
    m_goToMarker2->setEnabled(view != nullptr && view->Marker2() >= 0);
    // isHidden tells whether the strip itself was hidden, unlike isVisible, which is also false
    // while its window is not shown.
    if (view == nullptr && !m_findBar->isHidden()) {
        m_findBar->hide();
    }
    const QString text = PaneText();
    SetPaneText(*m_pane, text);
    // An empty label would still draw its sunken frame, so it is hidden instead.
    m_pane->setVisible(!text.isEmpty());
}

void CNavigateBar::OnPreviousEdge() {
    StepEdge(false);
}

void CNavigateBar::OnNextEdge() {
    StepEdge(true);
}

void CNavigateBar::StepEdge(bool forward, int marker) {
    CKorvaneView* view = m_activeView();
    // Without a view an empty row stands in, so the one null test below covers both a missing view
    // and a missing signal.
    const NavigatedRow row = view != nullptr ? NavigatedRowOf(view->GetDocument()) : NavigatedRow{};
    const CSignal* signal = row.signal;
    if (signal == nullptr) {
        return;
    }
    // Marker 2 without a place of its own starts from Marker 1.
    const int32_t own = marker == 2 ? view->Marker2() : view->Marker1();
    // With Marker 2 unset and Marker 1 at 100, moving Marker 2 starts from 100. A start of -1
    // means that no marker gives a place.
    const int32_t start = own >= 0 ? own : marker == 2 ? view->Marker1() : -1;
    // Without a marker the search starts at the first sample shown, which forwards is a
    // candidate itself.
    const int32_t from = start >= 0 ? start : view->FirstSample();
    // NextEdge looks past the sample it is given. With a marker at 200 it gets 200; with none and
    // 200 the first sample shown it gets 199, so that an edge at 200 counts. A view starting at
    // sample 0 passes -1.
    const int32_t edge = forward ? NextEdge(*signal, row.lane, start >= 0 ? from : from - 1)
                                 : PreviousEdge(*signal, row.lane, from);
    // A negative result means no edge was found that way; the marker then stays where it is.
    if (edge < 0) {
        emit message(forward ? QStringLiteral("No edge after sample %1").arg(from)
                             : QStringLiteral("No edge before sample %1").arg(from));
        return;
    }
    // Clears a "No edge" message left by an earlier step.
    emit message(QString());
    if (marker == 2) {
        view->SetMarker2(edge);
        // lastSample is taken as one past the samples shown. With 100 to 300 in view, an edge at
        // 299 leaves the view still and one at 300 centres it.
        if (edge < view->FirstSample() || edge >= view->Layout().lastSample) {
            view->CentreSample(edge);
        }
        return;
    }
    ShowMarker1At(*view, edge);
}

void CNavigateBar::OnFindValue() {
    if (m_activeView() != nullptr) {
        m_findBar->Open();
    }
}

// Makes no range check of its own; OnGoToSample compares the number with the capture's length
// before calling.
void CNavigateBar::GoTo(int32_t sample) {
    if (CKorvaneView* view = m_activeView()) {
        view->CentreSample(sample);
    }
}

void CNavigateBar::OnGoToTrigger() {
    if (const CKorvaneView* view = m_activeView()) {
        GoTo(view->GetDocument().TriggerIndex());
    }
}

void CNavigateBar::OnGoToMarker1() {
    // Tested again although Refresh disables the action without a marker, since this method is
    // public and can be called directly.
    if (const CKorvaneView* view = m_activeView(); view != nullptr && view->Marker1() >= 0) {
        GoTo(view->Marker1());
    }
}

void CNavigateBar::OnGoToMarker2() {
    if (const CKorvaneView* view = m_activeView(); view != nullptr && view->Marker2() >= 0) {
        GoTo(view->Marker2());
    }
}

void CNavigateBar::OnGoToSample() {
    CKorvaneView* view = m_activeView();
    if (view == nullptr) {
        return;
    }
    const std::optional<double> period = view->GetDocument().SamplePeriod();
    QString text;
    if (!AskText(m_window, QStringLiteral("Go to Sample"),
                 period ? QStringLiteral("Sample number, or time (such as 1500 or 1.5 us):")
                        : QStringLiteral("Sample number:"),
                 text)) {
        return;
    }
    // Kept in 64 bits until it has been compared with the count: 3000000000 is refused as beyond
    // the capture instead of wrapping to a negative sample.
    int64_t sample = 0;
    std::string error;
    if (!ParseGoTo(text.toStdString(), period, sample, error)) {
        Refuse(m_window, QString::fromStdString(error));
        return;
    }
    // With 1000 samples the last is 999, so 1000 is refused. A count of 0 gets its own message, as
    // there is no last sample to name.
    const int32_t count = view->Layout().sampleCount;
    if (sample >= count) {
        Refuse(m_window, count > 0 ? QStringLiteral("Sample %1 lies beyond the capture, whose last "
                                                    "sample is %2.")
                                         .arg(sample)
                                         .arg(count - 1)
                                   : QStringLiteral("The document holds no samples yet."));
        return;
    }
    // The sample is below a 32-bit count here, so the cast cannot cut off its upper bits.
    GoTo(static_cast<int32_t>(sample));
}

void CNavigateBar::OnZoomToFit() {
    if (CKorvaneView* view = m_activeView()) {
        view->ZoomToFit();
    }
}

void CNavigateBar::OnCopyWaveDrom() {
    CKorvaneView* view = m_activeView();
    if (view == nullptr) {
        return;
    }
    std::string json, error;
    if (!WaveDromBetweenMarkers(view->GetDocument(), view->Marker1(), view->Marker2(), json,
                                error)) {
        Refuse(m_window, QString::fromStdString(error));
        return;
    }
    // Reached only on success, so a refusal leaves the clipboard's contents alone.
    QGuiApplication::clipboard()->setText(QString::fromStdString(json));
    // The markers may stand in either order: with Marker 1 at 500 and Marker 2 at 200 the message
    // reads 200 to 500.
    emit message(QStringLiteral("WaveDrom diagram of samples %1 to %2 copied")
                     .arg(std::min(view->Marker1(), view->Marker2()))
                     .arg(std::max(view->Marker1(), view->Marker2())));
}

void CNavigateBar::OnSamplePeriod() {
    CKorvaneView* view = m_activeView();
    if (view == nullptr) {
        return;
    }
    CKorvaneDoc& doc = view->GetDocument();
    // Enough digits that taking the text back unchanged gives the same period.
    const QString before = doc.SamplePeriod()
                               ? QString::fromStdString(FormatSeconds(*doc.SamplePeriod(), 15))
                               : QString();
    QString text = before;
    // Unchanged text ends here without being parsed, so the rounding of its 15 digits cannot turn
    // a plain OK into a change. Blank text when no period is set ends here too.
    if (!AskText(m_window, QStringLiteral("Sample Period"),
                 QStringLiteral("Time of one sample (such as 10 ns) or sample rate (such as "
                                "100 MHz); empty for none:"),
                 text) ||
        text.trimmed() == before) {
        return;
    }
    // Stays empty for blank input, which is how the user removes the period.
    std::optional<double> period;
    if (!text.trimmed().isEmpty()) {
        double seconds = 0;
        std::string error;
        if (!ParsePeriodOrRate(text.toStdString(), seconds, error)) {
            Refuse(m_window, QString::fromStdString(error));
            return;
        }
        period = seconds;
    }
    // Text that differs but parses to exactly the present period executes no command, so the
    // document gains no change from it.
    if (period == doc.SamplePeriod()) {
        return;
    }
    // Saved beside the document rather than in it, but still what the user would lose by
    // closing without saving: it counts as a change.
    doc.Execute(DocCommands::SetSamplePeriod(period));
    // The pane's readout is built from the document, so it is brought up to date at once.
    Refresh();
}
