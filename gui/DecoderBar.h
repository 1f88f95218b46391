// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Protocol decoders in the window: the "Decoders" toolbar adds, edits and removes the active
// document's decoder stacks (the one whose rows were clicked is the one edited or removed).
// When they decode and what their tracks say is the decode scheduler's
// (decode/DecodeScheduler.h); this only wires the toolbar and the dialog to it.
// User-interface thread only, but for the workers' news, passed on as queued calls.

#include "decode/DecodeScheduler.h"
#include "decode/DecoderInfo.h"
#include "model/KorvaneDoc.h" // the decoded signal's argument

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CDecoderDialog;
class QAction;
class QToolBar;
class QWidget;

class CDecoderBar : public QObject {
    Q_OBJECT
public:
    // activeDoc names the document the commands act on (may give null).
    CDecoderBar(QWidget* window, std::function<std::shared_ptr<CKorvaneDoc>()> activeDoc);
    ~CDecoderBar() override;

    QToolBar* ToolBar() const { return m_toolBar; }
    // The Add or Edit dialog while it is open.
    CDecoderDialog* Dialog() const;

    void OnAdd();
    void OnEdit();
    void OnRemove();

    // Gives doc these decoder stacks in place of those it has, and decodes them.
    void SetDecoders(const std::shared_ptr<CKorvaneDoc>& doc,
                     const std::vector<std::string>& stacks);
    // The decoder stacks of doc, as text, in their order.
    static std::vector<std::string> Decoders(const CKorvaneDoc& doc);

public slots:
    // The active document or its selection changed: the commands follow.
    void Refresh();

signals:
    // A decode ended and its annotations and errors are in doc's tracks.
    void decoded(CKorvaneDoc* doc);
    // Something to tell the user in the status bar.
    void message(const QString& text);

private:
    void OpenDialog(const std::shared_ptr<CKorvaneDoc>& doc, int32_t track);
    bool Library(std::vector<DecoderInfo>& decoders);

    std::function<std::shared_ptr<CKorvaneDoc>()> m_activeDoc;
    QWidget* m_window;
    QToolBar* m_toolBar = nullptr;
    QAction* m_add = nullptr;
    QAction* m_edit = nullptr;
    QAction* m_remove = nullptr;
    QPointer<CDecoderDialog> m_dialog;
    std::vector<DecoderInfo> m_library; // listed once, when first needed
    CDecodeScheduler m_scheduler;       // last: the workers' posted calls reach the members above
};
