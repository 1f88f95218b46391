// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What opens a signal's properties for editing. The windowed application implements it with
// its properties dialog; the console front end and the tests supply their own.

class CSignal;

class ISignalEditor {
public:
    virtual ~ISignalEditor() = default;
    // Edits the signal in place; true when the user accepted the changes.
    virtual bool Edit(CSignal& signal) = 0;
};
