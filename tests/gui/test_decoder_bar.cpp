// SPDX-License-Identifier: GPL-3.0-or-later
// Protocol decoders in the real window: the Decoders toolbar's dialog filled in through its
// widgets adds a UART decoder to a document holding "Hello" on bit 0, whose rows then spell it;
// the library's refusal stays in the dialog; a decoder without the sample rate it needs says so
// in its row; a click on the rows selects the decoder for Remove; and the decoders come back
// from the file beside the document, whose .KRVN bytes they leave alone.

#include "app/KorvaneAppCore.h"
#include "decode/DecodeRun.h"
#include "decode/DecodeSpec.h"
#include "decode/DecoderLibrary.h"
#include "gui/ChildFrame.h"
#include "gui/DecoderBar.h"
#include "gui/DecoderDialog.h"
#include "gui/MainFrame.h"
#include "model/AnnotationTrack.h"
#include "model/KorvaneDoc.h"
#include "tests/gui/FrameTest.h"
#include "tests/gui/GuiTest.h"
#include "tests/support/SerialLines.h"
#include "view/KorvaneView.h"

#include <QAccessible>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

constexpr double kSamplesPerBit = 10;
constexpr double kPeriod = 1.0 / (115200 * kSamplesPerBit);
// Long enough for any decode here on a loaded machine; a decode that never ends fails.
constexpr int kWaitMs = 120000;

template <class W> W* Named(QWidget* parent, const char* name) {
    for (W* w : parent->findChildren<W*>())
        if (w->accessibleName() == QString::fromLatin1(name))
            return w;
    ADD_FAILURE() << "no widget named " << name;
    return nullptr;
}

// The data of a track's rows, class 0 (UART's RX data) in order.
std::string Spelt(const AnnotationTrack& track) {
    std::string text;
    for (const CAnnotationRow& row : track.rows)
        for (size_t i = 0; i < row.Size(); ++i)
            if (row.At(i).annClass == 0 && row.Texts(row.At(i)).size() > 0)
                text += row.Texts(row.At(i))[0];
    return text;
}

class DecoderBarTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        m_bar = m_frame->Decoders();
    }

    QAction* Action(const char* text) const {
        for (QAction* a : m_bar->ToolBar()->actions())
            if (a->text() == QString::fromLatin1(text))
                return a;
        ADD_FAILURE() << "no action " << text;
        return nullptr;
    }

    // A new document whose whole word holds "Hello" sent on bit 0, at 115200 baud.
    CKorvaneDoc* UartDocument(bool withPeriod) {
        CKorvaneDoc* doc = m_frame->OnFileNew();
        CLineWriter lines;
        lines.Hold(40);
        UartText(lines, 0, "Hello", kSamplesPerBit);
        lines.Hold(40);
        const std::vector<uint32_t>& words = lines.Words();
        doc->Signals().front()->m_expanded = false;
        doc->Signals().front()->SetValues(words.data(), int32_t(words.size()));
        if (withPeriod)
            doc->SetSamplePeriod(kPeriod);
        doc->UpdateAllViews();
        return doc;
    }

    // Opens Add Decoder and fills it in: the decoder found through the filter, RX on bit 0 and
    // the data format, or a baud rate when one is given.
    CDecoderDialog* FillAdd(const char* baud = nullptr) {
        Action("Add Decoder...")->trigger();
        CDecoderDialog* dialog = m_bar->Dialog();
        if (dialog == nullptr) {
            ADD_FAILURE() << "no dialog";
            return nullptr;
        }
        Named<QLineEdit>(dialog, "Filter decoders")->setText("uart");
        QListWidget* list = Named<QListWidget>(dialog, "Decoders");
        for (int k = 0; k < list->count(); ++k)
            if (list->item(k)->data(Qt::UserRole).toString() == "uart")
                list->setCurrentRow(k);
        Named<QSpinBox>(dialog, "Channel RX")->setValue(0);
        Named<QComboBox>(dialog, "Option Data format")->setCurrentText("ascii");
        if (baud != nullptr)
            Named<QLineEdit>(dialog, "Option Baud rate")->setText(baud);
        return dialog;
    }

    void PressOk(CDecoderDialog* dialog) {
        QPushButton* ok = Named<QPushButton>(dialog, "OK");
        ASSERT_TRUE(ok->isEnabled());
        QTest::mouseClick(ok, Qt::LeftButton);
    }

    // Adds UART through the dialog and waits for its decode.
    void AddUart(CKorvaneDoc* doc) {
        QSignalSpy decoded(m_bar, &CDecoderBar::decoded);
        CDecoderDialog* dialog = FillAdd();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(Named<QLineEdit>(dialog, "Decoder stack")->text(), "uart:rx=0:format=ascii");
        // As the dialog closes the decode starts, and the row says so until it ends.
        std::string status;
        QObject::connect(dialog, &QDialog::accepted, [&] {
            status = doc->Tracks().empty() ? "no track" : doc->Tracks().back()->status;
        });
        PressOk(dialog);
        ASSERT_TRUE(decoded.wait(kWaitMs));
        EXPECT_EQ(status.rfind("Decoding", 0), 0u) << status;
        EXPECT_EQ(decoded.front().front().value<CKorvaneDoc*>(), doc);
        EXPECT_EQ(m_bar->Dialog(), nullptr);
    }

    QString Path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }

    CDecoderBar* m_bar = nullptr;
    QTemporaryDir m_dir;
};

TEST_F(DecoderBarTest, TheToolbarIsNamedAndItsActionsReadOutByAccessibility) {
    QToolBar* bar = m_bar->ToolBar();
    EXPECT_EQ(bar->objectName(), "Decoders");
    EXPECT_EQ(bar->windowTitle(), "Decoders");
    for (const char* text : {"Add Decoder...", "Edit Decoder...", "Remove Decoder"}) {
        QWidget* button = bar->widgetForAction(Action(text));
        ASSERT_NE(button, nullptr) << text;
        // On a row with room for it: no command behind the overflow arrow.
        EXPECT_TRUE(button->isVisible()) << text;
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(button);
        ASSERT_NE(face, nullptr) << text;
        EXPECT_EQ(face->text(QAccessible::Name), QString::fromLatin1(text).remove("..."));
    }
    // Without a document nothing can be added; without a decoder selected nothing edited.
    EXPECT_FALSE(Action("Add Decoder...")->isEnabled());
    m_frame->OnFileNew();
    EXPECT_TRUE(Action("Add Decoder...")->isEnabled());
    EXPECT_FALSE(Action("Edit Decoder...")->isEnabled());
    EXPECT_FALSE(Action("Remove Decoder")->isEnabled());
    // No two commands of the window share a shortcut.
    QStringList keys;
    for (QAction* a : m_frame->findChildren<QAction*>())
        for (const QKeySequence& k : a->shortcuts())
            keys << k.toString();
    keys.sort();
    EXPECT_EQ(keys.size(), QSet<QString>(keys.begin(), keys.end()).size())
        << keys.join(" ").toStdString();
}

TEST_F(DecoderBarTest, AddedThroughTheDialogTheRowsSpellWhatTheLineSent) {
    CKorvaneDoc* doc = UartDocument(true);
    AddUart(doc);
    ASSERT_EQ(doc->Tracks().size(), 1u);
    const AnnotationTrack& track = *doc->Tracks()[0];
    EXPECT_EQ(track.stackText, "uart:rx=0:format=ascii");
    EXPECT_FALSE(track.failed) << track.status;
    EXPECT_EQ(Spelt(track), "Hello");
    EXPECT_TRUE(doc->IsModified());
    // Every row of the track is laid out below the signal, in both views of the document.
    m_frame->OnWindowNew();
    for (CChildFrame* frame : m_frame->findChildren<CChildFrame*>()) {
        const ViewLayout layout = frame->GetActiveView()->Layout();
        ASSERT_EQ(layout.trackRows.size(), track.rows.size());
        EXPECT_GT(layout.trackRows.front().top, layout.rows.back().top);
    }
}

TEST_F(DecoderBarTest, ANewCaptureReplacesTheDecodeOfTheOldOne) {
    CKorvaneDoc* doc = UartDocument(true);
    AddUart(doc);
    QSignalSpy decoded(m_bar, &CDecoderBar::decoded);
    const auto take = [doc](const std::string& text) {
        CLineWriter lines;
        lines.Hold(40);
        UartText(lines, 0, text, kSamplesPerBit);
        lines.Hold(40);
        doc->Signals().front()->SetValues(lines.Words().data(), int32_t(lines.Words().size()));
        doc->UpdateAllViews();
    };
    // The second capture comes before the first one's decode can have ended: only the
    // second's result arrives.
    take("first");
    take("World");
    ASSERT_TRUE(decoded.wait(kWaitMs));
    EXPECT_EQ(Spelt(*doc->Tracks()[0]), "World");
    QCoreApplication::processEvents();
    EXPECT_EQ(decoded.size(), 1);
}

// A new decoder takes the bits in order: its required channels from bit 0, shown as bit
// numbers; "not used" is for optional channels alone (UART's first optional one is RX on 0).
TEST_F(DecoderBarTest, ANewDecodersChannelsTakeTheBitsInOrder) {
    UartDocument(true);
    const struct {
        const char* id;
        const char* stack;
        std::vector<std::pair<const char*, const char*>> shown; // channel, its box's text
    } cases[] = {
        {"uart", "uart:rx=0", {{"Channel RX", "0"}, {"Channel TX", "not used"}}},
        {"i2c", "i2c:scl=0:sda=1", {{"Channel SCL", "0"}, {"Channel SDA", "1"}}},
        {"spi", "spi:clk=0", {{"Channel CLK", "0"}, {"Channel MISO", "not used"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        Action("Add Decoder...")->trigger();
        CDecoderDialog* dialog = m_bar->Dialog();
        ASSERT_NE(dialog, nullptr);
        QListWidget* list = Named<QListWidget>(dialog, "Decoders");
        for (int k = 0; k < list->count(); ++k)
            if (list->item(k)->data(Qt::UserRole).toString() == c.id)
                list->setCurrentRow(k);
        EXPECT_EQ(dialog->StackText(), c.stack);
        for (const auto& [channel, text] : c.shown) {
            QSpinBox* box = Named<QSpinBox>(dialog, channel);
            ASSERT_NE(box, nullptr) << channel;
            EXPECT_EQ(box->text(), text) << channel;
        }
        dialog->reject();
        QApplication::processEvents();
    }
}

// What a decoder reads is the capture at its sample rate: a new period decodes again, and at
// half the rate the line no longer spells the text.
TEST_F(DecoderBarTest, ANewSamplePeriodDecodesAgain) {
    CKorvaneDoc* doc = UartDocument(true);
    AddUart(doc);
    ASSERT_EQ(Spelt(*doc->Tracks()[0]), "Hello");
    QSignalSpy decoded(m_bar, &CDecoderBar::decoded);
    doc->SetSamplePeriod(kPeriod * 2);
    doc->UpdateAllViews();
    ASSERT_TRUE(decoded.wait(kWaitMs));
    EXPECT_NE(Spelt(*doc->Tracks()[0]), "Hello");
    doc->SetSamplePeriod(kPeriod);
    doc->UpdateAllViews();
    ASSERT_TRUE(decoded.wait(kWaitMs));
    EXPECT_EQ(Spelt(*doc->Tracks()[0]), "Hello");
}

TEST_F(DecoderBarTest, AtMost64StacksAndTheDialogSaysSo) {
    CKorvaneDoc* doc = UartDocument(true);
    std::shared_ptr<CKorvaneDoc> shared;
    for (const auto& open : m_frame->DocTemplate().Documents())
        if (open.get() == doc)
            shared = open;
    ASSERT_NE(shared, nullptr);
    QSignalSpy said(m_bar, &CDecoderBar::message);
    m_bar->SetDecoders(shared, std::vector<std::string>(65, "uart:rx=0"));
    EXPECT_TRUE(doc->Tracks().empty());
    ASSERT_EQ(said.size(), 1);
    EXPECT_EQ(said.back().front().toString(),
              "Refused 65 decoder stacks: a document decodes at most 64.");
    m_bar->SetDecoders(shared, std::vector<std::string>(64, "uart:rx=0"));
    EXPECT_EQ(doc->Tracks().size(), 64u);
    Action("Add Decoder...")->trigger();
    EXPECT_EQ(m_bar->Dialog(), nullptr);
    ASSERT_EQ(said.size(), 2);
    EXPECT_TRUE(
        said.back().front().toString().startsWith("A document decodes at most 64 decoder stacks"));
}

TEST_F(DecoderBarTest, TheLibrarysRefusalStaysInTheDialog) {
    UartDocument(true);
    CDecoderDialog* dialog = FillAdd("fast");
    ASSERT_NE(dialog, nullptr);
    QSignalSpy refused(dialog, &CDecoderDialog::refused);
    PressOk(dialog);
    ASSERT_TRUE(refused.wait(kWaitMs));
    EXPECT_TRUE(dialog->isVisible());
    // What the library says of the same stack.
    std::vector<DecodeSpecStep> steps;
    DecoderStack stack;
    std::string error;
    ASSERT_TRUE(ParseDecodeSpec(dialog->StackText(), steps, error));
    ASSERT_TRUE(CDecoderLibrary::Resolve(steps, stack, error));
    const StackOutcome said = CheckDecodeStack(stack, 0xFFFFFFFF, kPeriod);
    ASSERT_EQ(said.failure, DecodeFailure::Refused);
    QLabel* shown = Named<QLabel>(dialog, "Decoder error");
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(shown->text().toStdString(), said.error);
    dialog->reject();
}

TEST_F(DecoderBarTest, WithoutASamplePeriodTheRowSaysTheDecoderNeedsARate) {
    CKorvaneDoc* doc = UartDocument(false);
    AddUart(doc);
    ASSERT_EQ(doc->Tracks().size(), 1u);
    const AnnotationTrack& track = *doc->Tracks()[0];
    EXPECT_TRUE(track.failed);
    EXPECT_NE(track.status.find("needs a sample rate"), std::string::npos) << track.status;
    // What the row writes is in the view's accessible description too.
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(m_frame->ActiveView());
    ASSERT_NE(face, nullptr);
    EXPECT_TRUE(face->text(QAccessible::Description)
                    .contains(QString::fromStdString(track.stackText + ": " + track.status)))
        << face->text(QAccessible::Description).toStdString();
    // Written in red in the row's trace area.
    CKorvaneView* view = m_frame->ActiveView();
    const TrackRowLayout row = view->Layout().trackRows.at(0);
    const QImage image = view->grab().toImage();
    bool red = false;
    for (int x = row.traceRect.left; x < row.traceRect.left + 200; ++x)
        for (int y = row.top; y < row.top + 20; ++y)
            red = red || (image.pixel(x, y) & 0xFFFFFF) == (qRgb(255, 100, 100) & 0xFFFFFF);
    EXPECT_TRUE(red);
}

TEST_F(DecoderBarTest, AClickOnTheRowsSelectsTheDecoderForRemove) {
    CKorvaneDoc* doc = UartDocument(true);
    AddUart(doc);
    doc->SetSelectedTrack(-1);
    doc->UpdateAllViews();
    CKorvaneView* view = m_frame->ActiveView();
    const CRect signal = view->TraceRect(*doc->Signals().front());
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(signal.left + 5, signal.top + 5));
    QApplication::processEvents();
    EXPECT_FALSE(Action("Remove Decoder")->isEnabled());
    const TrackRowLayout row = view->Layout().trackRows.at(0);
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(20, row.top + 5));
    QApplication::processEvents();
    EXPECT_EQ(doc->SelectedTrack(), 0);
    ASSERT_TRUE(Action("Edit Decoder...")->isEnabled());
    ASSERT_TRUE(Action("Remove Decoder")->isEnabled());

    // Edit opens the same dialog filled in from the stack.
    Action("Edit Decoder...")->trigger();
    CDecoderDialog* dialog = m_bar->Dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Edit Decoder");
    EXPECT_EQ(Named<QLineEdit>(dialog, "Decoder stack")->text(), "uart:rx=0:format=ascii");
    EXPECT_EQ(Named<QComboBox>(dialog, "Option Data format")->currentText(), "ascii");
    dialog->reject();
    QApplication::processEvents();

    Action("Remove Decoder")->trigger();
    EXPECT_TRUE(doc->Tracks().empty());
    EXPECT_TRUE(view->Layout().trackRows.empty());
    EXPECT_FALSE(Action("Remove Decoder")->isEnabled());
}

TEST_F(DecoderBarTest, AddingAndRemovingADecoderAreUndoneWithTheirRows) {
    CKorvaneDoc* doc = UartDocument(true);
    AddUart(doc);
    EXPECT_EQ(doc->UndoText(), "Add Decoder");
    doc->SetSelectedTrack(0);
    m_frame->OnUpdateFrameMenu();
    Action("Remove Decoder")->trigger();
    EXPECT_TRUE(doc->Tracks().empty());
    EXPECT_EQ(doc->UndoText(), "Remove Decoder");
    // Undone, the decoder decodes again and its rows come back.
    QSignalSpy decoded(m_bar, &CDecoderBar::decoded);
    ASSERT_TRUE(doc->Undo());
    ASSERT_EQ(doc->Tracks().size(), 1u);
    ASSERT_TRUE(decoded.wait(kWaitMs));
    EXPECT_EQ(Spelt(*doc->Tracks()[0]), "Hello");
    EXPECT_EQ(doc->Decoders(), (std::vector<std::string>{"uart:rx=0:format=ascii"}));
    ASSERT_TRUE(doc->Undo()); // the add
    EXPECT_TRUE(doc->Tracks().empty());
    EXPECT_FALSE(doc->IsModified());
    ASSERT_TRUE(doc->Redo());
    ASSERT_EQ(doc->Tracks().size(), 1u);
}

TEST_F(DecoderBarTest, DecodersComeBackFromTheFileBesideTheDocument) {
    CKorvaneDoc* doc = UartDocument(true);
    const QString path = Path("hello.KRVN");
    ASSERT_TRUE(m_frame->DoSave(*doc, path));
    QFile before(path);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray bytes = before.readAll();
    before.close();

    AddUart(doc);
    ASSERT_TRUE(m_frame->DoFileSave(*doc));
    QFile after(path);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), bytes) << "the document's own bytes";
    ASSERT_TRUE(m_frame->CloseDocument(*doc));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    QSignalSpy decoded(m_bar, &CDecoderBar::decoded);
    CKorvaneDoc* opened = m_frame->OpenDocumentFile(path);
    ASSERT_NE(opened, nullptr);
    ASSERT_TRUE(decoded.wait(kWaitMs));
    ASSERT_EQ(opened->Tracks().size(), 1u);
    EXPECT_EQ(opened->Tracks()[0]->stackText, "uart:rx=0:format=ascii");
    EXPECT_EQ(Spelt(*opened->Tracks()[0]), "Hello");
    EXPECT_FALSE(opened->IsModified());
}

} // namespace
