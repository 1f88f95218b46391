// SPDX-License-Identifier: GPL-3.0-or-later
// File > Export's picture: the filter reads "Picture (*.png, *.svg)" and yet lists and names
// both kinds of file, its options apply to it alone, and the command writes the view's picture
// as PNG or SVG by the name given.

#include "gui/ExportDialog.h"
#include "model/KorvaneDoc.h"
#include "model/Signal.h"
#include "tests/gui/FrameTest.h"
#include "view/KorvaneView.h"
#include "view/ViewPicture.h"

#include <QComboBox>
#include <QFile>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Chooses the filter as the user does: through the file-type box.
void ChooseFilter(CExportDialog& dialog, const QString& filter) {
    // Qt's own file dialog gives its children the names fileTypeCombo and fileNameEdit; a native
    // dialog would have no such widgets to find.
    auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    ASSERT_NE(combo, nullptr);
    const int index = combo->findText(filter);
    ASSERT_GE(index, 0) << filter.toStdString();
    combo->setCurrentIndex(index);
    // Setting the index from code does not emit these two signals, which Qt keeps for a choice by
    // the user, so they are sent by hand.
    emit combo->activated(index);
    emit combo->textActivated(filter);
}

QLineEdit* NameEdit(const QFileDialog& dialog) {
    return dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
}

class ExportPicture : public FrameTest {
protected:
    void Touch(const char* name) {
        // Opening for writing is enough to create the file; it stays empty, as only its name
        // matters to the filter.
        QFile f(m_dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QAction* ExportAction() const {
        for (QAction* menu : m_frame->menuBar()->actions())
            if (menu->text() == QStringLiteral("&File"))
                for (QAction* a : menu->menu()->actions())
                    if (a->text() == QStringLiteral("&Export..."))
                        return a;
        return nullptr;
    }
    QTemporaryDir m_dir;
};

TEST_F(ExportPicture, FilterListsAndNamesBothKindsOfPicture) {
    for (const char* name : {"a.png", "b.svg", "c.txt"})
        Touch(name);
    CExportDialog dialog(m_frame.get());
    auto* model = dialog.findChild<QFileSystemModel*>();
    ASSERT_NE(model, nullptr);
    // Must exist before setDirectory: the model loads folders in the background, and a spy made
    // later could miss the signal.
    QSignalSpy loaded(model, &QFileSystemModel::directoryLoaded);
    dialog.setDirectory(m_dir.path());
    ASSERT_TRUE(loaded.wait(5000));
    EXPECT_TRUE(dialog.nameFilters().contains(QStringLiteral("Picture (*.png, *.svg)")));
    auto* options = dialog.findChild<QGroupBox*>(QStringLiteral("pictureOptions"));
    ASSERT_NE(options, nullptr);
    EXPECT_FALSE(options->isEnabled());

    // A suffix that is no picture's, so choosing the picture filter has to replace it, with .png.
    QTest::keyClicks(NameEdit(dialog), QStringLiteral("shot.txt"));
    ChooseFilter(dialog, CExportDialog::kPictureFilter);
    EXPECT_EQ(dialog.SelectedFormat(), CExportDialog::Format::Picture);
    EXPECT_TRUE(options->isEnabled());
    EXPECT_EQ(NameEdit(dialog)->text(), QStringLiteral("shot.png"));
    // What the file list shows of the folder.
    const auto listed = [&] {
        QStringList names;
        const QModelIndex folder = model->index(m_dir.path());
        // The model can keep rows that the name filter rejects and merely disable them, so only
        // enabled rows count as listed.
        for (int r = 0; r < model->rowCount(folder); ++r)
            if (model->flags(model->index(r, 0, folder)) & Qt::ItemIsEnabled)
                names << model->index(r, 0, folder).data().toString();
        // Sorted, so the comparison does not depend on the order of the model's rows.
        names.sort();
        return names;
    };
    // The model fills its rows as its watcher reports them.
    EXPECT_TRUE(QTest::qWaitFor([&] { return listed().size() >= 2; }, 5000));
    // Waiting for two names is not enough by itself; the exact list also shows that c.txt is left
    // out.
    EXPECT_EQ(listed(), (QStringList{"a.png", "b.svg"}));

    // An SVG's name stays an SVG's; another format's filter takes the name back.
    NameEdit(dialog)->clear();
    QTest::keyClicks(NameEdit(dialog), QStringLiteral("shot.svg"));
    ChooseFilter(dialog, CExportDialog::kPictureFilter);
    EXPECT_EQ(NameEdit(dialog)->text(), QStringLiteral("shot.svg"));
    ChooseFilter(dialog, CExportDialog::kVcdFilter);
    EXPECT_EQ(NameEdit(dialog)->text(), QStringLiteral("shot.vcd"));
    EXPECT_FALSE(options->isEnabled());
}

TEST_F(ExportPicture, AWidthOutOfRangeIsSaidAndTheDialogStaysOpen) {
    CExportDialog dialog(m_frame.get());
    dialog.setDirectory(m_dir.path());
    ChooseFilter(dialog, CExportDialog::kPictureFilter);
    NameEdit(dialog)->setText(QStringLiteral("shot.png"));
    auto* width = dialog.findChild<QSpinBox*>(QStringLiteral("pictureWidth"));
    ASSERT_NE(width, nullptr);
    // The number is typed into the spin box's inner line edit because setValue would force it into
    // the box's range, and the case under test would never arise.
    auto* typed = width->findChild<QLineEdit*>();
    ASSERT_NE(typed, nullptr);
    typed->selectAll();
    QTest::keyClicks(typed, QStringLiteral("100"));
    QString said;
    // Armed before accept, which opens the message box and waits there. Accepting the box closes
    // only the box, not the export dialog behind it.
    WhenModal([&said](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        said = box->text();
        box->accept();
    });
    dialog.accept();
    EXPECT_TRUE(said.contains(QStringLiteral("200 to 16384"))) << said.toStdString();
    EXPECT_NE(dialog.result(), QDialog::Accepted);

    // A width in range is taken as typed.
    typed->selectAll();
    QTest::keyClicks(typed, QStringLiteral("640"));
    // Read while the text is still being edited, with neither Enter nor a change of focus to
    // commit it.
    EXPECT_EQ(dialog.PictureWidth(), 640);
}

TEST_F(ExportPicture, ExportWritesTheViewsPictureByTheNameGiven) {
    CKorvaneDoc* doc = m_frame->OnFileNew();
    ASSERT_NE(doc, nullptr);
    std::vector<uint32_t> values(500);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<uint32_t>(i * 37);
    doc->Signals().front()->SetValues(values.data(), static_cast<int32_t>(values.size()));
    CKorvaneView* view = m_frame->ActiveView();
    ASSERT_NE(view, nullptr);
    // The span for the case that exports between the markers; the other case ignores it.
    view->SetMarkers(100, 160);

    // A width of 0 leaves the spin box as the dialog set it. The first name has no suffix and must
    // gain .png; the second keeps its .svg.
    const struct {
        const char* typed;
        const char* written;
        bool betweenMarkers;
        int width;
    } cases[] = {{"shot", "shot.png", false, 0}, {"span.svg", "span.svg", true, 700}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // trigger runs the dialog modally and returns once this function has accepted it, so it
        // has to be armed first. Capturing by reference works because c and the fixture outlive
        // that call.
        WhenModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<CExportDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            dialog->setDirectory(m_dir.path());
            ChooseFilter(*dialog, CExportDialog::kPictureFilter);
            dialog->findChild<QRadioButton*>(QStringLiteral("pictureBetweenMarkers"))
                ->setChecked(c.betweenMarkers);
            if (c.width > 0)
                dialog->findChild<QSpinBox*>(QStringLiteral("pictureWidth"))->setValue(c.width);
            NameEdit(*dialog)->setText(QString::fromLatin1(c.typed));
            // Virtual, so the call through QDialog still runs the export dialog's own accept.
            static_cast<QDialog*>(dialog)->accept();
        });
        ExportAction()->trigger();
        PicturePlace place;
        std::string error;
        // Works out the expected place from the same view and the same choices, apart from the
        // dialog, so both pictures should cover the same samples.
        ASSERT_TRUE(PlaceOfView(*view, {c.betweenMarkers, c.width, false}, place, error));
        const QString path = m_dir.filePath(QString::fromLatin1(c.written));
        ASSERT_TRUE(QFile::exists(path)) << path.toStdString();
        if (path.endsWith(QStringLiteral(".png"))) {
            // QImage equality also compares pixel formats, and a PNG may load in a different one,
            // so the file's image is converted first.
            EXPECT_EQ(QImage(path).convertToFormat(QImage::Format_RGB32),
                      PictureImage(view->Document(), place));
        } else {
            QFile svg(path);
            ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
            // An SVG is text, so it is compared whole, character by character.
            EXPECT_EQ(svg.readAll().toStdString(), PictureSvg(view->Document(), place));
        }
    }
}

} // namespace
