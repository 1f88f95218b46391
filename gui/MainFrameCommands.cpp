// SPDX-License-Identifier: GPL-3.0-or-later
// The document's signal and export commands, printing, the about box and the acquisition
// commands, as the main frame routes them to the active document, view and engine.
#include "app/KorvaneAppCore.h"
#include "gui/AboutDlg.h"
#include "gui/ChildFrame.h"
#include "gui/DocumentExports.h"
#include "gui/ExportDialog.h"
#include "gui/LinkStatus.h"
#include "gui/MainFrameActions.h"
#include "props/SignalPropertiesEditor.h"
#include "view/KorvaneView.h"
#include "view/ViewPicture.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>

#include <utility>
#include <vector>

namespace {

// Asks for an export target with the command's extension; empty when cancelled.
QString AskExportPath(QWidget* parent, const char* suffix) {
    QFileDialog dialog(parent, QStringLiteral("Save As"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(QStringLiteral("*.%1").arg(QString::fromLatin1(suffix)));
    // A name typed without an extension gets this one, so "bench" with suffix "vhd" comes back as
    // "bench.vhd".
    dialog.setDefaultSuffix(QString::fromLatin1(suffix));
    // Acceptance without a selected file counts as a cancel, so callers need to test only for an
    // empty path, and constFirst below never meets an empty list.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

} // namespace

// With no active child the document is null: both commands are disabled and fall back to their
// bare verbs. Otherwise the text names the step, so an UndoText of "Move" gives "&Undo Move".
void CMainFrame::UpdateUndoActions() {
    Actions& a = *m_a;
    CChildFrame* child = ActiveChild();
    const CKorvaneDoc* doc = child != nullptr ? &child->GetDocument() : nullptr;
    const auto show = [](QAction* action, const char* verb, bool can, const std::string& what) {
        action->setEnabled(can);
        QString text = QString::fromUtf8(verb);
        // The step is named only while the command is enabled; setting the text each time also
        // clears the name of an earlier step.
        if (can && !what.empty())
            text += QLatin1Char(' ') + QString::fromStdString(what);
        action->setText(text);
    };
    show(a.editUndo, "&Undo", doc != nullptr && doc->CanUndo(),
         doc != nullptr ? doc->UndoText() : std::string());
    show(a.editRedo, "&Redo", doc != nullptr && doc->CanRedo(),
         doc != nullptr ? doc->RedoText() : std::string());
}

void CMainFrame::OnEditUndo() {
    if (CChildFrame* child = ActiveChild())
        child->GetDocument().Undo();
}

void CMainFrame::OnEditRedo() {
    if (CChildFrame* child = ActiveChild())
        child->GetDocument().Redo();
}

void CMainFrame::OnSignalsAdd() {
    CChildFrame* child = ActiveChild();
    if (child == nullptr)
        return;
    // The editor lives on the stack for this one call, so the document must be done with it by the
    // time OnSignalsAdd returns.
    CSignalPropertiesEditor editor(this);
    child->GetDocument().OnSignalsAdd(editor);
}

// Runs one parameterless document command on the active document and does nothing without one.
// ConnectCommands passes the delete, freeze and duplicate methods here, so they share this lookup.
void CMainFrame::OnSignalsCommand(void (CKorvaneDoc::*command)()) {
    CChildFrame* child = ActiveChild();
    if (child == nullptr)
        return;
    // The dispatcher marks the document modified and tells its views.
    (child->GetDocument().*command)();
}

void CMainFrame::OnExportTestbench() {
    CChildFrame* child = ActiveChild();
    if (child == nullptr)
        return;
    const QString path = AskExportPath(this, "vhd");
    if (path.isEmpty())
        return;
    std::string error;
    if (!ExportTestbench(child->GetDocument(), path.toStdString(), error))
        QMessageBox::warning(this, QStringLiteral("Korvane"), QString::fromStdString(error));
}

void CMainFrame::OnExportText() {
    CChildFrame* child = ActiveChild();
    if (child == nullptr)
        return;
    CExportDialog dialog(this);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const std::string path = dialog.selectedFiles().constFirst().toStdString();
    const CKorvaneDoc& doc = child->GetDocument();
    std::string error;
    bool written = false;
    // Each case leaves its outcome in written and its reason in error, so that the single warning
    // after the switch serves all formats.
    switch (dialog.SelectedFormat()) {
    case CExportDialog::Format::Text:
        written = ExportText(doc, path, error);
        break;
    case CExportDialog::Format::Vcd:
        written = ExportVcd(doc, path, error, dialog.OneWirePerBit());
        break;
    case CExportDialog::Format::Sigrok:
        written = ExportSigrokSession(doc, path, error);
        break;
    case CExportDialog::Format::WaveDrom: {
        // The span between the markers of the view the command came from.
        const CKorvaneView* view = child->GetActiveView();
        // Without a view both markers are passed as -1, the same negative value the Measurements
        // dock takes as a marker that is not set.
        written = ExportWaveDrom(doc, view != nullptr ? view->Marker1() : -1,
                                 view != nullptr ? view->Marker2() : -1, path, error);
        break;
    }
    case CExportDialog::Format::Picture: {
        const CKorvaneView* view = child->GetActiveView();
        const PictureRequest request{dialog.PictureBetweenMarkers(), dialog.PictureWidth(),
                                     dialog.PicturePrintTheme()};
        PicturePlace place;
        if (view == nullptr)
            error = "The window shows no waveforms to draw.";
        // The order matters: a null view stops the chain and keeps the message set above,
        // PlaceOfView must fill place before WritePicture reads it, and whichever step fails
        // leaves its own text in error. The picture format follows from the path.
        written = view != nullptr && PlaceOfView(*view, request, place, error) &&
                  WritePicture(view->Document(), place, PictureFormatOf(path), path, error);
        break;
    }
    }
    if (!written)
        QMessageBox::warning(this, QStringLiteral("Korvane"), QString::fromStdString(error));
}

void CMainFrame::OnFilePrint() {
    CKorvaneView* view = ActiveView();
    if (view == nullptr)
        return;
    // The printer chosen in Print Setup is the one offered here; a file printed to is named
    // after the document.
    m_printer.setDocName(ActiveChild()->windowTitle());
    QPrintDialog dialog(&m_printer, this);
    // A cancelled dialog stops the condition before PrintPage, so it neither prints nor warns.
    // When printing to a file the output name is not empty, and the message then names that file
    // instead of the printer.
    if (dialog.exec() == QDialog::Accepted && !view->PrintPage(m_printer))
        QMessageBox::warning(this, QStringLiteral("Korvane"),
                             tr("Cannot print to \"%1\".")
                                 .arg(m_printer.outputFileName().isEmpty()
                                          ? m_printer.printerName()
                                          : m_printer.outputFileName()));
}

void CMainFrame::OnFilePrintSetup() {
    QPageSetupDialog dialog(&m_printer, this);
    // The result is not needed: on acceptance the dialog stores the choices in m_printer itself,
    // and the member keeps them for later print commands.
    dialog.exec();
}

void CMainFrame::OnAppAbout() {
    CAboutDlg about(this);
    about.exec();
}

void CMainFrame::OnTrigRun() {
    m_app.OnTrigRun();
    // The action is checkable, so Qt has already flipped its mark when this handler runs. Setting
    // it from the application makes it show the actual state, even if the request changed nothing.
    // setChecked emits toggled but not triggered, so the handler is not entered again.
    m_a->trigRun->setChecked(m_app.IsRunChecked());
    m_linkStatus->Wake();
}

void CMainFrame::OnTrigNow() {
    m_app.OnTrigNow();
    m_linkStatus->Wake();
}
