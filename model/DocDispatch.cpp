// SPDX-License-Identifier: GPL-3.0-or-later
// The document's dispatcher: every command, undo and redo goes through here, and only here is
// the document marked modified and are the views told of a change a user made.
#include "model/KorvaneDoc.h"

#include <utility>

DocEdit CKorvaneDoc::EditOf() {
    return DocEdit{m_signals, m_parked, m_samplePeriod, m_decoders, m_takes};
}

void CKorvaneDoc::Changed() {
    ++m_revision;
    SetModifiedFlag(!m_history.IsClean());
    UpdateAllViews();
    if (m_historyListener) {
        m_historyListener();
    }
}

bool CKorvaneDoc::Execute(std::unique_ptr<CDocCommand> command) {
    if (command == nullptr) {
        return false;
    }
    DocEdit edit = EditOf();
    if (!command->Do(edit)) {
        // A signal it made and did not keep leaves with it; nothing else changed.
        return false;
    }
    m_history.Push(std::move(command));
    // Signals only the commands that can no longer be redone could bring back are gone for good.
    std::erase_if(m_parked, [this](const auto& s) { return !m_history.Refers(s.get()); });
    Changed();
    return true;
}

bool CKorvaneDoc::Undo() {
    CDocCommand* command = m_history.NextUndo();
    if (command == nullptr) {
        return false;
    }
    DocEdit edit = EditOf();
    command->Undo(edit);
    m_history.StepBack();
    Changed();
    return true;
}

bool CKorvaneDoc::Redo() {
    CDocCommand* command = m_history.NextRedo();
    if (command == nullptr) {
        return false;
    }
    DocEdit edit = EditOf();
    command->Redo(edit);
    m_history.StepForward();
    Changed();
    return true;
}

std::string CKorvaneDoc::UndoText() const {
    const CDocCommand* command = m_history.NextUndo();
    return command != nullptr ? command->Text() : std::string();
}

std::string CKorvaneDoc::RedoText() const {
    const CDocCommand* command = m_history.NextRedo();
    return command != nullptr ? command->Text() : std::string();
}

bool CKorvaneDoc::OnSaveDocument(const std::string& path, std::string& error) {
    if (!CDocument::OnSaveDocument(path, error)) {
        return false;
    }
    MarkSaved();
    return true;
}

void CKorvaneDoc::MarkSaved() {
    m_history.MarkClean();
    SetModifiedFlag(false);
    if (m_historyListener) {
        m_historyListener();
    }
}
