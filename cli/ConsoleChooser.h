// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The analyzer chooser of the console front end: prints each caption with its id and reads
// an id (or a cancel) from the input. Without a terminal on the input it takes the first
// analyzer, so scripts never block on a question.

#include "app/AnalyzerChooser.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

class CConsoleChooser : public IAnalyzerChooser {
public:
    CConsoleChooser(std::FILE* in, std::FILE* out, bool interactive)
        : m_in(in), m_out(out), m_interactive(interactive) {}

    void SetTexts(const std::string& title, const std::string& mainInstruction,
                  const std::string& content) override;
    void AddCommandControl(int id, const std::string& caption, bool enabled) override;
    int DoModal() override;

private:
    std::FILE* m_in;
    std::FILE* m_out;
    bool m_interactive;
    std::string m_title, m_instruction, m_content;
    std::vector<std::pair<int, std::string>> m_buttons;
};
