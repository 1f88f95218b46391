// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Signal Properties dialog: what the windowed application hands to the document's Add
// command and to a signal's EditProperties. User-interface thread only.

#include "model/SignalEditor.h"
#include "model/SignalPatch.h"

#include <vector>

class QWidget;

class CSignalPropertiesEditor : public ISignalEditor {
public:
    // The dialog's parent; none means the active window.
    explicit CSignalPropertiesEditor(QWidget* parent = nullptr) : m_parent(parent) {}

    // Runs the dialog on signal; on OK writes every entry back and returns true. The caller
    // (EditProperties) then recomputes the mask and re-derives the values.
    bool Edit(CSignal& signal) override;

private:
    QWidget* m_parent;
};

// The same dialog on several signals together: entries where they differ start blank. On OK
// with anything changed, patch holds what the user set and true is returned.
bool EditSignalProperties(const std::vector<const CSignal*>& chosen, SignalPatch& patch,
                          QWidget* parent);
