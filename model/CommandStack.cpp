// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/CommandStack.h"

void CCommandStack::Push(std::unique_ptr<CDocCommand> command) {
    m_commands.resize(m_index);
    // The saved state among the discarded ones can never be reached again.
    if (m_clean != kNowhere && m_clean > m_index) {
        m_clean = kNowhere;
    }
    m_commands.push_back(std::move(command));
    ++m_index;
}

void CCommandStack::Clear() {
    m_commands.clear();
    m_index = 0;
    m_clean = 0;
}

bool CCommandStack::Refers(const CSignal* signal) const {
    for (const auto& c : m_commands) {
        if (c->Refers(signal)) {
            return true;
        }
    }
    return false;
}
