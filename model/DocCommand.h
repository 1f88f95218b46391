// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One change to what a document stores or carries beside it, as a value the dispatcher applies
// and can take back. Commands come from the menus, the mouse, the console and automation
// alike; only the document's dispatcher runs them. User-interface thread only.

#include "model/Signal.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// What a command may change, handed to it by the dispatcher alone: the list, the signals it
// took out of the list (kept, so that taking the command back restores them with their
// values), and what travels in the file beside the document.
struct DocEdit {
    SignalList& list;
    std::vector<std::unique_ptr<CSignal>>& parked;
    std::optional<double>& samplePeriod;
    std::vector<std::string>& decoders;
    // How many captures the document has taken: a parked signal that follows the captures and
    // comes back after one arrived takes its values from the list's first signal.
    uint64_t takes = 0;
};

// Everything a command can change, but the values, which follow the field and the captures.
struct SignalState {
    const CSignal* signal = nullptr;
    SignalSettings settings; // the selection is the views' and is left out of comparisons
    int32_t firstBit = 0;
    int32_t numBits = 0;
    bool allBits = false;
    friend bool operator==(const SignalState&, const SignalState&) = default;
};
struct DocState {
    std::vector<SignalState> list;
    std::optional<double> samplePeriod;
    std::vector<std::string> decoders;
    friend bool operator==(const DocState&, const DocState&) = default;
};

class CDocCommand {
public:
    virtual ~CDocCommand() = default;
    // What Edit > Undo and Redo call it: "Delete Selected".
    virtual const std::string& Text() const = 0;
    // Makes the change the first time; false when it changed nothing (a cancelled dialog, a
    // selection that is empty), and the command is then forgotten.
    virtual bool Do(DocEdit& edit) = 0;
    virtual void Undo(DocEdit& edit) = 0;
    virtual void Redo(DocEdit& edit) = 0;
    // Whether undoing or redoing it may bring this signal back into the list.
    virtual bool Refers(const CSignal* signal) const = 0;
};
