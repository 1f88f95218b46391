// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The analyzer chooser shown at start-up: a modal choice among command buttons, one per
// analyzer, plus Cancel. The windowed application shows a dialog; the console front end
// prints the captions and reads an id. User-interface thread only.

#include <string>

class IAnalyzerChooser {
public:
    static constexpr int kIdCancel = 2;

    virtual ~IAnalyzerChooser() = default;
    virtual void SetTexts(const std::string& title, const std::string& mainInstruction,
                          const std::string& content) = 0;
    virtual void AddCommandControl(int id, const std::string& caption, bool enabled) = 0;
    // A line under the caption of the button added with this id; a chooser may leave it out.
    virtual void SetCommandNote(int /*id*/, const std::string& /*note*/) {}
    // Returns the id of the button pressed; kIdCancel for Cancel or closing.
    virtual int DoModal() = 0;
};
