// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The commands done on one document, in order, with the place reached by undoing some of them
// and the place the document was last saved at. User-interface thread only.

#include "model/DocCommand.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class CCommandStack {
public:
    // A command just done: the ones undone before it can no longer be redone.
    void Push(std::unique_ptr<CDocCommand> command);
    bool CanUndo() const { return m_index > 0; }
    bool CanRedo() const { return m_index < m_commands.size(); }
    // The command Undo or Redo would take: null when there is none.
    CDocCommand* NextUndo() const { return CanUndo() ? m_commands[m_index - 1].get() : nullptr; }
    CDocCommand* NextRedo() const { return CanRedo() ? m_commands[m_index].get() : nullptr; }
    void StepBack() { --m_index; }
    void StepForward() { ++m_index; }
    // The document now stands as it was saved; it is modified wherever else it stands.
    void MarkClean() { m_clean = m_index; }
    // No place on the stack matches the file any longer (a save failed half-way, a change
    // made outside the commands).
    void LoseClean() { m_clean = kNowhere; }
    bool IsClean() const { return m_clean == m_index; }
    void Clear();
    // Whether a command kept here may bring this signal back.
    bool Refers(const CSignal* signal) const;

private:
    static constexpr size_t kNowhere = static_cast<size_t>(-1);
    std::vector<std::unique_ptr<CDocCommand>> m_commands;
    size_t m_index = 0; // commands below it are done, at and above it undone
    size_t m_clean = 0;
};
