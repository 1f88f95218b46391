// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/ConsoleChooser.h"

#include <cstdlib>
#include <cstring>

void CConsoleChooser::SetTexts(const std::string& title, const std::string& mainInstruction,
                               const std::string& content) {
    m_title = title;
    m_instruction = mainInstruction;
    m_content = content;
}

// Disabled entries are dropped, so they are neither printed nor accepted, and cannot be the one
// taken without a terminal. If all are disabled, DoModal finds no buttons and cancels.
void CConsoleChooser::AddCommandControl(int id, const std::string& caption, bool enabled) {
    if (enabled)
        m_buttons.emplace_back(id, caption);
}

// Strips the line end fgets leaves and the blanks on both sides: " 2 \r\n" becomes "2", and a
// blank line becomes empty.
static std::string Trim(const char* s) {
    std::string t(s);
    while (!t.empty() &&
           (t.back() == '\n' || t.back() == '\r' || t.back() == ' ' || t.back() == '\t'))
        t.pop_back();
    size_t b = t.find_first_not_of(" \t");
    return b == std::string::npos ? std::string() : t.substr(b);
}

int CConsoleChooser::DoModal() {
    std::fprintf(m_out, "%s: %s\n", m_title.c_str(), m_instruction.c_str());
    if (!m_content.empty())
        std::fprintf(m_out, "%s\n", m_content.c_str());
    if (m_buttons.empty()) {
        std::fprintf(m_out, "  no analyzer answered; searching on until one does\n");
        std::fflush(m_out);
        return kIdCancel;
    }
    for (const auto& [id, caption] : m_buttons)
        std::fprintf(m_out, "  %d  %s\n", id, caption.c_str());
    if (!m_interactive) {
        std::fprintf(m_out, "  (no terminal on input: taking %d)\n", m_buttons.front().first);
        std::fflush(m_out);
        return m_buttons.front().first;
    }
    for (;;) {
        std::fprintf(m_out, "Enter an id, or c to cancel: ");
        std::fflush(m_out);
        char line[256];
        // End of input or a read error counts as a cancel; otherwise the loop would ask forever.
        if (!std::fgets(line, sizeof line, m_in))
            return kIdCancel;
        std::string answer = Trim(line);
        if (answer == "c" || answer == "C" || answer == "cancel")
            return kIdCancel;
        // The whole answer must be a number: "2x" leaves end at the x and is refused. An empty
        // answer needs its own test, as end then points at the terminator too, with id 0.
        char* end = nullptr;
        long id = std::strtol(answer.c_str(), &end, 10);
        if (!answer.empty() && end && *end == '\0')
            for (const auto& button : m_buttons)
                if (button.first == id)
                    return button.first;
        std::fprintf(m_out, "'%s' is not one of the ids above.\n", answer.c_str());
    }
}
