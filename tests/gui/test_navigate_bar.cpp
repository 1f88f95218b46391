// SPDX-License-Identifier: GPL-3.0-or-later
// Finding things in a capture through the real main window: the Navigate toolbar's edges,
// go-to commands, fit and sample period, the find strip under the documents, and the markers'
// pane in the status bar, which comes back with the markers when a saved document is opened.
#include "app/KorvaneAppCore.h"
#include "gui/ChildFrame.h"
#include "gui/FindBar.h"
#include "gui/MainFrame.h"
#include "gui/MeasureDock.h"
#include "gui/NavigateBar.h"
#include "model/KorvaneDoc.h"
#include "tests/gui/FrameTest.h"
#include "tests/gui/GuiTest.h"
#include "view/KorvaneView.h"

#include <QAccessible>
#include <QDockWidget>
#include <QFile>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSettings>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <vector>

// Failures print the text.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace {

const QStringList kCommands = {"Previous Edge",   "Next Edge",      "Find Value...",
                               "Go to Trigger",   "Go to Marker 1", "Go to Marker 2",
                               "Go to Sample...", "Zoom to Fit",    "Sample Period..."};

class NavigateBarTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        m_toolBar = m_frame->findChild<QToolBar*>("Navigate");
        ASSERT_NE(m_toolBar, nullptr);
    }

    // A new document of 200 samples: "strobe", one bit that rises at 5 and changes every 10
    // samples after that, and "count", an 8-bit bus that counts every fourth sample.
    CKorvaneDoc& OpenDocument() {
        CKorvaneDoc* doc = m_frame->OnFileNew();
        doc->RemoveAllSignals();
        std::vector<uint32_t> strobe(200), count(200);
        for (uint32_t i = 0; i < 200; ++i) {
            strobe[i] = ((i + 5) / 10) & 1;
            count[i] = i / 4;
        }
        const auto add = [doc](const char16_t* name, int32_t bits, const std::vector<uint32_t>& v) {
            CSignal* s = &doc->AppendSignal();
            s->m_name = name;
            s->SetField(0, bits);
            s->SetValues(v.data(), int32_t(v.size()));
        };
        add(u"strobe", 1, strobe);
        add(u"count", 8, count);
        doc->SetTriggerIndex(100);
        doc->SetModifiedFlag(false);
        doc->UpdateAllViews();
        m_frame->OnUpdateFrameMenu();
        return *doc;
    }

    QAction* Action(const QString& text) const {
        for (QAction* a : m_toolBar->actions())
            if (a->text() == text)
                return a;
        ADD_FAILURE() << "no action " << text.toStdString();
        return nullptr;
    }
    void Trigger(const QString& text) {
        QAction* a = Action(text);
        ASSERT_NE(a, nullptr);
        ASSERT_TRUE(a->isEnabled()) << text.toStdString();
        a->trigger();
        QCoreApplication::processEvents();
    }
    // Triggers a command whose input dialog is answered with text; a message box that follows
    // is read and dismissed. Returns what it said, empty when nothing followed.
    QString Answer(const QString& command, const QString& text) {
        QString said;
        bool answered = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* dialog = qobject_cast<QInputDialog*>(modal); dialog && !answered) {
                answered = true;
                dialog->setTextValue(text);
                dialog->accept();
            } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                said = box->text();
                box->accept();
            }
        });
        poll.start(5);
        Trigger(command);
        EXPECT_TRUE(answered) << command.toStdString();
        return said;
    }
    QString Pane() const {
        for (QLabel* label : m_frame->statusBar()->findChildren<QLabel*>())
            if (label->accessibleName() == "Markers") {
                // What a screen reader hears: the pane's name, and its text as the description.
                QAccessibleInterface* face = QAccessible::queryAccessibleInterface(label);
                EXPECT_NE(face, nullptr);
                if (face != nullptr) {
                    EXPECT_EQ(face->text(QAccessible::Name), "Markers");
                    EXPECT_EQ(face->text(QAccessible::Description), label->text());
                }
                return label->isVisible() ? label->text() : QString();
            }
        ADD_FAILURE() << "no markers pane";
        return {};
    }
    QString Message() const { return m_frame->statusBar()->currentMessage(); }
    CFindBar* Find() const { return m_frame->findChild<CFindBar*>(); }
    CKorvaneView& View() const { return *m_frame->ActiveView(); }
    // The sample in the middle of the trace area.
    int32_t Centre() const { return int32_t(View().SampleAtX(100 + (View().width() - 100) / 2)); }

    QToolBar* m_toolBar = nullptr;
    QTemporaryDir m_dir;
};

TEST_F(NavigateBarTest, ToolbarOffersItsCommandsByNameWithKeysNoOtherCommandUses) {
    EXPECT_EQ(m_toolBar->windowTitle(), "Navigate");
    // The view's own moves follow them (tests/gui/test_view_keys.cpp).
    QStringList texts, names;
    for (QAction* a : m_toolBar->actions().mid(0, kCommands.size())) {
        texts << a->text();
        QAccessibleInterface* button =
            QAccessible::queryAccessibleInterface(m_toolBar->widgetForAction(a));
        ASSERT_NE(button, nullptr);
        names << button->text(QAccessible::Name);
        EXPECT_FALSE(a->isEnabled()) << "without a document: " << a->text().toStdString();
        EXPECT_FALSE(a->shortcut().isEmpty()) << a->text().toStdString();
    }
    EXPECT_EQ(texts, kCommands);
    EXPECT_EQ(names, kCommands);
    // On the standard toolbar's row, right of it, with room for every command at the window's
    // first size: none behind the overflow arrow.
    QToolBar* standard = m_frame->findChild<QToolBar*>("Standard");
    ASSERT_NE(standard, nullptr);
    EXPECT_EQ(m_frame->toolBarArea(m_toolBar), Qt::TopToolBarArea);
    EXPECT_EQ(m_toolBar->geometry().top(), standard->geometry().top());
    EXPECT_GT(m_toolBar->geometry().left(), standard->geometry().left());
    for (QAction* a : m_toolBar->actions().mid(0, kCommands.size()))
        EXPECT_TRUE(m_toolBar->widgetForAction(a)->isVisible()) << a->text().toStdString();

    OpenDocument();
    std::map<QString, QString> owner;
    for (QAction* a : m_frame->findChildren<QAction*>()) {
        for (const QKeySequence& key : a->shortcuts()) {
            const auto [it, added] = owner.emplace(key.toString(), a->text());
            EXPECT_TRUE(added) << key.toString().toStdString() << " is both "
                               << it->second.toStdString() << " and " << a->text().toStdString();
        }
    }
    for (const QString& command : kCommands) {
        const bool needsMarker = command.startsWith("Go to Marker");
        EXPECT_EQ(Action(command)->isEnabled(), !needsMarker) << command.toStdString();
    }
    // The editor's command waits for an editor that asked for it.
    QAction* declaration = Action("Go to Declaration");
    ASSERT_NE(declaration, nullptr);
    EXPECT_FALSE(declaration->isEnabled());
    EXPECT_EQ(declaration->shortcut(), QKeySequence(Qt::Key_F12));
}

TEST_F(NavigateBarTest, EdgesMoveMarker1AndThePaneFollows) {
    OpenDocument();
    EXPECT_EQ(Pane(), "M1: -  M2: -  D: -");
    // Nothing selected: the first signal, from the first sample shown.
    Trigger("Next Edge");
    Trigger("Next Edge");
    EXPECT_EQ(View().Marker1(), 15);
    EXPECT_EQ(Pane(), "M1: 15  M2: -  D: -");
    Trigger("Previous Edge");
    EXPECT_EQ(View().Marker1(), 5);
    Trigger("Previous Edge");
    EXPECT_EQ(View().Marker1(), 5) << "no edge before the first";
    EXPECT_EQ(Message(), "No edge before sample 5");
    Trigger("Next Edge");
    EXPECT_EQ(Message(), "") << "a step that found an edge clears the message";
    EXPECT_EQ(View().Marker1(), 15);

    // The selected signal is searched; an edge out of sight is scrolled to the middle.
    std::next(View().GetDocument().Signals().begin())->get()->m_selected = true;
    View().SetMarker1(190);
    Trigger("Next Edge");
    EXPECT_EQ(View().Marker1(), 192);
    EXPECT_NEAR(Centre(), 192, 1);
    Trigger("Next Edge");
    Trigger("Next Edge");
    EXPECT_EQ(View().Marker1(), 196);
    Trigger("Next Edge");
    EXPECT_EQ(View().Marker1(), 196);
    EXPECT_EQ(Message(), "No edge after sample 196");

    // Without Marker 1, from the first sample shown, which counts itself.
    View().ClearMarkers();
    View().ScrollToSample(40);
    Trigger("Next Edge");
    EXPECT_EQ(View().Marker1(), 40);
    View().ClearMarkers();
    Trigger("Previous Edge");
    EXPECT_EQ(View().Marker1(), 36);
}

TEST_F(NavigateBarTest, PaneShowsMarkersDistanceTimeAndEdges) {
    CKorvaneDoc& doc = OpenDocument();
    View().SetMarker1(15);
    View().SetMarker2(45);
    EXPECT_EQ(Pane(), "M1: 15  M2: 45  D: 30  edges: 3");
    // The selection picks the signal whose edges are counted: count changes every 4 samples.
    doc.Signals().back()->m_selected = true;
    m_frame->OnUpdateFrameMenu();
    EXPECT_EQ(Pane(), "M1: 15  M2: 45  D: 30  edges: 8");
    View().SetMarker2(-1);
    EXPECT_EQ(Pane(), "M1: 15  M2: -  D: -");
    View().SetMarker2(15);
    EXPECT_EQ(Pane(), "M1: 15  M2: 15  D: 0  edges: 0");

    doc.Signals().back()->m_selected = false;
    EXPECT_EQ(Answer("Sample Period...", "10 ns"), "");
    View().SetMarker2(45);
    EXPECT_EQ(Pane(), "M1: 15  M2: 45  D: 30 (300 ns, 3.333 MHz)  edges: 3");
    View().SetMarker2(15);
    EXPECT_EQ(Pane(), "M1: 15  M2: 15  D: 0 (0 s)  edges: 0");

    // No document, no pane. (The period made it a change worth saving: not asked here.)
    EXPECT_TRUE(doc.IsModified());
    doc.SetModifiedFlag(false);
    ASSERT_TRUE(m_frame->CloseDocument(doc));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    EXPECT_EQ(Pane(), "");
    EXPECT_FALSE(Action("Next Edge")->isEnabled());
}

TEST_F(NavigateBarTest, FindStripFindsRunsOfAValueBothWays) {
    CKorvaneDoc& doc = OpenDocument();
    doc.Signals().back()->m_selected = true; // count, in hexadecimal
    Trigger("Find Value...");
    CFindBar* find = Find();
    ASSERT_NE(find, nullptr);
    ASSERT_TRUE(find->isVisible());
    QStringList names;
    for (QAction* a : find->actions())
        if (QWidget* w = find->widgetForAction(a); w && !w->accessibleName().isEmpty())
            names << w->accessibleName();
    EXPECT_EQ(names,
              (QStringList{"Value to find", "Find Previous", "Find Next", "Close Find Bar"}));
    EXPECT_EQ(QApplication::focusWidget(), find->Edit());

    QTest::keyClicks(find->Edit(), "x1?");
    QTest::keyClick(find->Edit(), Qt::Key_Return);
    EXPECT_EQ(View().Marker1(), 64) << "x10 starts at 64";
    QTest::keyClick(find->Edit(), Qt::Key_Enter);
    EXPECT_EQ(View().Marker1(), 68);
    QTest::keyClick(find->Edit(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(View().Marker1(), 64);
    QTest::keyClick(find->Edit(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(View().Marker1(), 64) << "none earlier";
    EXPECT_EQ(Message(), "No match");

    struct Case {
        const char* text;
        int32_t marker; // where Marker 1 ends from 64
        const char* message;
    };
    const Case cases[] = {
        {"x31", 196, ""}, // the last run
        {"x40", 64, "No match"},
        {"12", 72, ""}, // hexadecimal without a prefix
        {"?8", 96, ""}, // any high digit: x18 is the next after x10
    };
    for (const Case& c : cases) {
        View().SetMarker1(64);
        find->Edit()->setText(QString::fromLatin1(c.text));
        QTest::keyClick(find->Edit(), Qt::Key_Return);
        EXPECT_EQ(View().Marker1(), c.marker) << c.text;
        EXPECT_EQ(Message(), c.message) << c.text;
    }
    // A value the signal cannot hold says why.
    find->Edit()->setText("x1FF");
    QTest::keyClick(find->Edit(), Qt::Key_Return);
    EXPECT_TRUE(Message().contains("x1FF")) << Message().toStdString();

    // The binary signal takes its own digits; x is any bit there.
    doc.Signals().back()->m_selected = false;
    View().ClearMarkers();
    View().ScrollToSample(0);
    find->Edit()->setText("1");
    QTest::keyClick(find->Edit(), Qt::Key_Return);
    EXPECT_EQ(View().Marker1(), 5);

    QTest::keyClick(find->Edit(), Qt::Key_Escape);
    EXPECT_FALSE(find->isVisible());
}

TEST_F(NavigateBarTest, GoToCommandsCentreTheirSample) {
    OpenDocument();
    View().SetZoom(40); // 22 samples in sight: every target lies out of it
    Trigger("Go to Trigger");
    EXPECT_NEAR(Centre(), 100, 1);
    View().SetMarker1(150);
    View().SetMarker2(60);
    Trigger("Go to Marker 1");
    EXPECT_NEAR(Centre(), 150, 1);
    Trigger("Go to Marker 2");
    EXPECT_NEAR(Centre(), 60, 1);
    Trigger("Zoom to Fit");
    EXPECT_EQ(View().FirstSample(), 0);
    EXPECT_EQ(View().Layout().lastSample, 199);

    View().SetZoom(40);
    struct Case {
        const char* period; // empty: none
        const char* text;
        int32_t centre; // -1: refused
        const char* says;
    };
    const Case cases[] = {
        {"", "120", 120, ""},
        {"", " 27 ", 27, ""},
        {"", "1.5us", -1, "time"},
        {"", "-3", -1, "-3"},
        {"", "200", -1, "Sample 200 lies beyond the capture, whose last sample is 199."},
        {"10 ns", "1.5 us", 150, ""},
        {"10 ns", "200 ns", 20, ""},
        {"10 ns", "80", 80, ""},
        {"10 ns", "2 ms", -1, "beyond the capture"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Answer("Sample Period...", QString::fromLatin1(c.period)), "");
        View().ScrollToSample(0);
        const int32_t before = Centre();
        const QString said = Answer("Go to Sample...", c.text);
        EXPECT_NEAR(Centre(), c.centre >= 0 ? c.centre : before, 1) << c.text;
        if (c.centre >= 0) {
            EXPECT_EQ(said, "") << c.text;
        } else {
            EXPECT_TRUE(said.contains(QString::fromLatin1(c.says)))
                << c.text << ": " << said.toStdString();
        }
    }
}

TEST_F(NavigateBarTest, SamplePeriodTakesAPeriodOrARateAndCountsAsAChange) {
    CKorvaneDoc& doc = OpenDocument();
    struct Case {
        const char* text;
        std::optional<double> period; // what the document holds after
        bool refused;
    };
    // A period, a rate, junk, a mix-up of m and M (refused, not read as a mega-second), and
    // nothing, which takes the period away.
    const Case cases[] = {
        {"10 ns", 1e-8, false}, {"25 MHz", 4e-8, false},   {"fast", 4e-8, true},
        {"1 Ms", 4e-8, true},   {"", std::nullopt, false}, {"  ", std::nullopt, false},
        {"8ns", 8e-9, false},
    };
    for (const Case& c : cases) {
        doc.SetModifiedFlag(false);
        const std::optional<double> before = doc.SamplePeriod();
        const QString said = Answer("Sample Period...", QString::fromLatin1(c.text));
        EXPECT_EQ(!said.isEmpty(), c.refused) << c.text << ": " << said.toStdString();
        ASSERT_EQ(doc.SamplePeriod().has_value(), c.period.has_value()) << c.text;
        if (c.period) {
            EXPECT_NEAR(*doc.SamplePeriod(), *c.period, *c.period * 1e-12) << c.text;
        }
        EXPECT_EQ(doc.IsModified(), doc.SamplePeriod() != before) << c.text;
    }
    // The dialog offers the period it holds; taking it back unchanged changes nothing.
    doc.SetModifiedFlag(false);
    QString offered;
    WhenModal([&offered](QWidget* modal) {
        auto* dialog = qobject_cast<QInputDialog*>(modal);
        offered = dialog->textValue();
        dialog->accept();
    });
    Trigger("Sample Period...");
    EXPECT_EQ(offered, "8 ns");
    EXPECT_FALSE(doc.IsModified());
    // Cancel changes nothing either.
    WhenModal([](QWidget* modal) {
        auto* dialog = qobject_cast<QInputDialog*>(modal);
        dialog->setTextValue("1 s");
        dialog->reject();
    });
    Trigger("Sample Period...");
    EXPECT_EQ(doc.SamplePeriod(), 8e-9);
}

TEST_F(NavigateBarTest, MarkersAndPeriodComeBackWithTheSavedDocument) {
    CKorvaneDoc& doc = OpenDocument();
    EXPECT_EQ(Answer("Sample Period...", "10 ns"), "");
    Trigger("Next Edge");
    Trigger("Next Edge");
    ASSERT_EQ(Pane(), "M1: 15  M2: -  D: -");
    const QString saved = m_dir.filePath("placed.KRVN");
    ASSERT_TRUE(m_frame->DoSave(doc, saved));
    EXPECT_FALSE(doc.IsModified());
    // The document's own bytes are what a save that knows nothing of the file beside it
    // writes.
    const QString bare = m_dir.filePath("bare.KRVN");
    std::string error;
    ASSERT_TRUE(doc.OnSaveDocument(bare.toStdString(), error)) << error;
    QFile a(saved), b(bare);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), b.readAll());
    EXPECT_FALSE(QFile::exists(bare + ".korvane"));

    ASSERT_TRUE(m_frame->CloseDocument(doc));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    ASSERT_EQ(Pane(), "");
    CKorvaneDoc* reopened = m_frame->OpenDocumentFile(saved);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(Pane(), "M1: 15  M2: -  D: -");
    EXPECT_EQ(reopened->SamplePeriod(), 1e-8);
    EXPECT_TRUE(Action("Go to Marker 1")->isEnabled());
    EXPECT_FALSE(Action("Go to Marker 2")->isEnabled());
}

} // namespace

namespace {

QAction* WindowAction(QWidget* window, const QString& text) {
    for (QAction* a : window->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

// Shift+Alt+Left and Right move Marker 2 along the edges as Alt+Left and Right move Marker 1,
// from Marker 1 while Marker 2 is unset; "Snap to Edges" is off at first, remembered, and
// reaches every view.
TEST_F(NavigateBarTest, Marker2AlongTheEdgesAndSnapToEdges) {
    OpenDocument();
    CKorvaneView* view = m_frame->ActiveView();
    QAction* next = WindowAction(m_frame.get(), "Marker 2 to Next Edge");
    QAction* previous = WindowAction(m_frame.get(), "Marker 2 to Previous Edge");
    ASSERT_NE(next, nullptr);
    ASSERT_NE(previous, nullptr);
    EXPECT_EQ(next->shortcut(), QKeySequence(Qt::SHIFT | Qt::ALT | Qt::Key_Right));
    EXPECT_EQ(previous->shortcut(), QKeySequence(Qt::SHIFT | Qt::ALT | Qt::Key_Left));
    next->trigger();
    EXPECT_EQ(view->Marker2(), 5); // the strobe's first edge
    next->trigger();
    EXPECT_EQ(view->Marker2(), 15);
    previous->trigger();
    EXPECT_EQ(view->Marker2(), 5);
    EXPECT_EQ(view->Marker1(), -1);
    view->ClearMarkers();
    view->SetMarker1(40);
    next->trigger();
    EXPECT_EQ(view->Marker2(), 45);
    EXPECT_EQ(view->Marker1(), 40);

    // Settings of this process alone: other test programs running beside it clear theirs.
    QTemporaryDir settingsDir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    struct Restore {
        ~Restore() {
            QSettings::setPath(
                QSettings::NativeFormat, QSettings::UserScope,
                QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
        }
    } restore;
    QAction* snap = Action("Snap to Edges");
    ASSERT_NE(snap, nullptr);
    EXPECT_TRUE(snap->isCheckable());
    EXPECT_FALSE(snap->isChecked());
    EXPECT_FALSE(view->SnapToEdges());
    snap->trigger();
    EXPECT_TRUE(view->SnapToEdges());
    EXPECT_TRUE(QSettings().value("navigate/snapToEdges").toBool());
    CChildFrame* second = m_frame->OnWindowNew();
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->GetActiveView()->SnapToEdges());
    // A new window starts with it as it was left.
    m_frame.reset();
    m_frame = std::make_unique<CMainFrame>(m_core);
    EXPECT_TRUE(m_frame->findChild<CNavigateBar*>()->SnapToEdges());
}

// A click on a lane of an expanded bus chooses that bit for the edges, the find strip, the
// markers' pane and the Measurements dock; the lane is framed on screen and named in the view's
// accessible description; any other click goes back to the whole value.
TEST_F(NavigateBarTest, ALaneOfAnExpandedBusIsWhatTheCommandsTake) {
    CKorvaneDoc& doc = OpenDocument();
    CKorvaneView& view = View();
    const CSignal& count = *doc.Signals().back();
    const CSignal& strobe = *doc.Signals().front();
    const auto laneTop = [&](int32_t bit) {
        return view.TraceRect(count).top + count.m_busHeight + count.m_laneGap +
               (count.NumBits() - 1 - bit) * (count.m_laneHeight + count.m_laneGap);
    };
    const auto click = [&](QPoint p) {
        QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, p);
        m_frame->OnUpdateFrameMenu();
    };
    ASSERT_GT(view.TraceRect(count).Height(), 8 * 18) << "count is drawn expanded";
    const QString whole = view.accessibleDescription();
    EXPECT_FALSE(whole.contains("lane"));

    // Bit 2 of count (i / 4) changes every 16 samples; the whole value every 4.
    click(QPoint(300, laneTop(2) + 8));
    EXPECT_TRUE(count.m_selected);
    EXPECT_EQ(doc.SelectedLane(count), 2);
    EXPECT_EQ(view.accessibleDescription(), whole + "\nSelected lane: bit 2 of count");
    const QImage shown = view.grab().toImage();
    const QRgb frame = qRgb(255, 200, 0);
    EXPECT_EQ(shown.pixel(300, laneTop(2) - 1), frame);
    EXPECT_EQ(shown.pixel(300, laneTop(2) + count.m_laneHeight), frame);
    EXPECT_NE(shown.pixel(300, laneTop(3) - 1), frame) << "only the chosen lane is framed";

    view.SetMarker1(0);
    Trigger("Next Edge");
    EXPECT_EQ(view.Marker1(), 16);
    WindowAction(m_frame.get(), "Marker 2 to Next Edge")->trigger();
    EXPECT_EQ(view.Marker2(), 32);
    EXPECT_EQ(Pane(), "M1: 16  M2: 32  D: 16  edges of bit 2: 1");
    Trigger("Previous Edge");
    EXPECT_EQ(view.Marker1(), 16) << "no edge of the bit before 16";

    // The measurements of the bit between the markers: the one whole high run, 16 long.
    CMeasureDock* dock = m_frame->findChild<CMeasureDock*>();
    ASSERT_NE(dock, nullptr);
    dock->Dock()->show();
    dock->Refresh();
    for (int i = 0; i < 100 && dock->Measuring(); ++i)
        QCoreApplication::processEvents();
    EXPECT_TRUE(dock->Heading()->text().startsWith("count bit 2, samples 16 to 32"))
        << dock->Heading()->text().toStdString();
    QTableWidget* stats = dock->Statistics();
    ASSERT_GT(stats->rowCount(), 0);
    EXPECT_EQ(stats->item(0, 0)->text(), "High time");
    EXPECT_EQ(stats->item(0, 1)->text(), "1");
    EXPECT_EQ(stats->item(0, 2)->text(), "16");
    dock->Dock()->hide();

    // Find takes the bit's digits: the next high run of the bit after 16 starts at 48.
    Trigger("Find Value...");
    Find()->Edit()->setText("1");
    QTest::keyClick(Find()->Edit(), Qt::Key_Return);
    EXPECT_EQ(view.Marker1(), 48);
    EXPECT_EQ(Message(), "");
    QTest::keyClick(Find()->Edit(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    ASSERT_GT(view.height(), laneTop(0) + count.m_laneHeight) << "every lane in sight";

    // Each of these goes back to the whole value: the bus row of the same signal, another
    // signal, the signal's name, and collapsing the bus.
    struct Case {
        const char* what;
        std::function<void()> act;
        bool selected; // count stays selected
    };
    const Case cases[] = {
        {"the bus row", [&] { click(QPoint(300, view.TraceRect(count).top + 10)); }, true},
        {"another signal", [&] { click(QPoint(300, view.TraceRect(strobe).top + 8)); }, false},
        {"the name", [&] { click(QPoint(40, view.TraceRect(count).top + 10)); }, false},
        {"collapsing",
         [&] {
             QTest::mouseDClick(&view, Qt::LeftButton, Qt::NoModifier,
                                QPoint(300, view.TraceRect(count).top + 10));
             m_frame->OnUpdateFrameMenu();
         },
         true},
    };
    for (const Case& c : cases) {
        if (!count.m_expanded) {
            break;
        }
        click(QPoint(300, laneTop(2) + 8));
        ASSERT_EQ(doc.SelectedLane(count), 2) << c.what;
        c.act();
        EXPECT_EQ(doc.SelectedLane(count), -1) << c.what;
        EXPECT_EQ(count.m_selected, c.selected) << c.what;
        EXPECT_EQ(view.accessibleDescription(), whole) << c.what;
        EXPECT_NE(view.grab().toImage().pixel(300, laneTop(2) - 1), frame) << c.what;
    }
    EXPECT_FALSE(count.m_expanded);
    view.SetMarkers(15, 45);
    EXPECT_EQ(Pane(), "M1: 15  M2: 45  D: 30  edges: 8");
}

} // namespace
