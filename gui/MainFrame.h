// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window: the menu bar (the short menu while no document is open, the document
// menu while one is), the toolbar, the status bar and the tabbed area of document frames.
// It routes the file commands to its document manager, hosts the window, signal and
// acquisition commands, and keeps their menu state in step with the active frame and the
// engine's run flag. User-interface thread only.

#include "gui/DocManager.h"

#include <QMainWindow>
#include <QPrinter>
#include <QStatusBar>

#include <memory>

class CChildFrame;
class CDecoderBar;
class CHistoryBar;
class CKorvaneAppCore;
class CKorvaneView;
class CLinkStatus;
class CDecodedDataDock;
class CMeasureDock;
class CNavigateBar;
class CSignalListBar;
class CViewKeys;
class CWcpWindow;
class QAction;
class QDockWidget;
class QLabel;
class QMdiArea;
class QMenu;
class QToolBar;

class CMainFrame : public QMainWindow, private IDocFrameHost {
    Q_OBJECT
public:
    explicit CMainFrame(CKorvaneAppCore& app, QWidget* parent = nullptr);
    ~CMainFrame() override;

    // File commands, as the document manager carries them out.
    CKorvaneDoc* OnFileNew();
    void OnFileOpen();
    // Opens path, or shows its window when it is already open; null when it cannot be read.
    CKorvaneDoc* OpenDocumentFile(const QString& path);
    // Saves doc under path; an empty path asks for one. False when cancelled or failed.
    bool DoSave(CKorvaneDoc& doc, const QString& path);
    bool DoFileSave(CKorvaneDoc& doc);
    // Asks whether to save a modified document; false when the user cancels.
    bool SaveModified(CKorvaneDoc& doc);
    // Closes every frame of the document, after asking about unsaved changes.
    bool CloseDocument(CKorvaneDoc& doc);
    // A second frame on the document of the active frame.
    CChildFrame* OnWindowNew();

    // Shows the window where it was when it last closed, brought onto its screen, or at first
    // start fitted to the screen (gui/WindowPlacement.h).
    void ShowPlaced();
    // Keeps the window's geometry and its bars' and docks' state for the next start.
    void SavePlacement();
    // A dock that opens under the documents takes at most a third of the window's height, so
    // that the traces keep most of it.
    void LeaveTheDocumentsRoom(QDockWidget* dock);

    CChildFrame* ActiveChild() const;
    CKorvaneView* ActiveView() const;
    QMdiArea* MdiArea() const { return m_mdi.get(); }
    CMultiDocTemplate& DocTemplate() { return m_docs.DocTemplate(); }

    // The Decoders toolbar, which also decodes every document that has decoders.
    CDecoderBar* Decoders() const { return m_decoders; }
    // What the status bar says of the analyzer; woken whenever something is asked of the
    // worker (its start among them).
    CLinkStatus* LinkStatus() const { return m_linkStatus; }
    // The control server's side of the window.
    CWcpWindow* Wcp() const { return m_wcp; }
    // Every open document, once each, in the order their first frames were made.
    std::vector<CKorvaneDoc*> OpenDocuments() const;

signals:
    // A frame with its view was made.
    void viewCreated(CKorvaneView* view);

public slots:
    // Brings menus, enabled states, check marks and captions in line with the active frame.
    void OnUpdateFrameMenu();

protected:
    // Schedules the idle update after every key and button the application receives.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    struct Actions;

    void CreateActions();
    void CreateMenus();
    void CreateToolBar();
    void CreateStatusBar();
    void ConnectCommands();
    QAction* NewAction(const char* text, int id, const QKeySequence& key = {});

    CChildFrame* CreateChild(const std::shared_ptr<CKorvaneDoc>& doc);
    void UpdateRecentFileMenu();
    void UpdateWindowMenu();
    void UpdateCaptions();
    // Edit > Undo and Redo name what they would take back or do again in the active document.
    void UpdateUndoActions();
    void OnEditUndo();
    void OnEditRedo();
    std::vector<CChildFrame*> Children() const;

    // Document commands on the active frame's document.
    void OnSignalsAdd();
    void OnSignalsCommand(void (CKorvaneDoc::*command)());
    void OnExportTestbench();
    void OnExportText();
    void OnFilePrint();
    void OnFilePrintSetup();
    void OnAppAbout();
    void OnTrigRun();
    void OnTrigNow();
    void OnLockKeys();

    // The frames the document manager works through.
    QWidget* DialogParent() override { return this; }
    void CreateFrame(const std::shared_ptr<CKorvaneDoc>& doc) override;
    void ActivateFrame(const CKorvaneDoc& doc) override;
    int CountFrames(const CKorvaneDoc& doc) const override;
    void DestroyFrames(const CKorvaneDoc& doc) override;
    void OnDocumentsChanged() override { OnUpdateFrameMenu(); }
    void OnRecentFilesChanged() override { UpdateRecentFileMenu(); }
    bool DocPlaceOf(const CKorvaneDoc& doc, DocPlace& place) override;
    void ShowDocPlace(const CKorvaneDoc& doc, const DocPlace& place) override;
    void ShowStatusMessage(const QString& text) override { statusBar()->showMessage(text); }
    void ShowDocDecoders(const CKorvaneDoc& doc, const std::vector<std::string>& stacks) override;

    CKorvaneAppCore& m_app;
    CDocManager m_docs;
    // At the printer's own resolution: the page is drawn in its device pixels, never at the
    // screen's 96 dots per inch.
    QPrinter m_printer{QPrinter::HighResolution};
    QToolBar* m_toolBar = nullptr;
    std::unique_ptr<Actions> m_a;
    CHistoryBar* m_history = nullptr;    // a child of the window
    CNavigateBar* m_navigate = nullptr;  // a child of the window
    CViewKeys* m_viewKeys = nullptr;     // a child of the window
    CSignalListBar* m_signalList = nullptr; // a child of the window
    CDecoderBar* m_decoders = nullptr;   // a child of the window
    CLinkStatus* m_linkStatus = nullptr; // a child of the status bar
    CDecodedDataDock* m_decoded = nullptr; // a child of the window
    CMeasureDock* m_measure = nullptr;   // a child of the window
    CWcpWindow* m_wcp = nullptr;         // a child of the window
    QMenu* m_windowMenu = nullptr;
    QList<QMenu*> m_menu128;
    QList<QMenu*> m_menu130;
    bool m_documentMenuShown = false;
    QLabel* m_lockPanes[3] = {};
    bool m_idlePending = false;
    // Declared last so that it goes first: while its frames are destroyed the area still
    // calls back into the members above (the menu update reads the actions).
    std::unique_ptr<QMdiArea> m_mdi;
};
