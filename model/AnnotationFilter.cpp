// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/AnnotationFilter.h"

#include <algorithm>
#include <cstring>

namespace {

// Decides whether a text matches what the user typed. Parse turns the input into one of three
// states, match all, regular expression or folded substring, and Matches tests them in that order.
// Only ASCII letters are folded, whatever the locale.
char Fold(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

bool CAnnotationFilter::Parse(std::string_view text, std::string& error) {
    // Reset first, so that a pattern that fails to compile leaves a filter matching everything,
    // not the previous one.
    m_all = true;
    m_folded.clear();
    m_regex.reset();
    if (!text.empty() && text.front() == '/') {
        const std::string pattern(text.substr(1));
        if (pattern.empty()) {
            return true;
        }
        try {
            m_regex = std::make_shared<const std::regex>(pattern, std::regex::ECMAScript |
                                                                      std::regex::optimize);
        } catch (const std::regex_error& e) {
            error = "Not a regular expression: \"" + pattern + "\" (" + e.what() + ")";
            return false;
        }
        m_all = false;
        return true;
    }
    m_folded.assign(text.begin(), text.end());
    std::transform(m_folded.begin(), m_folded.end(), m_folded.begin(), Fold);
    m_all = m_folded.empty();
    return true;
}

bool CAnnotationFilter::Matches(std::string_view text) const {
    if (m_all) {
        return true;
    }
    if (m_regex != nullptr) {
        return std::regex_search(text.begin(), text.end(), *m_regex);
    }
    const size_t n = m_folded.size();
    // Without this the unsigned subtraction for last would wrap and the loop read past the text.
    if (text.size() < n) {
        return false;
    }
    // The first character of the pattern found in either case, then the rest compared.
    const char first = m_folded.front();
    const char other = first >= 'a' && first <= 'z' ? static_cast<char>(first - 'a' + 'A') : first;
    const char* data = text.data();
    const size_t last = text.size() - n;
    // For "ab" in "xAB", last is 1: i = 0 is skipped, at i = 1 'A' equals other, 'B' folds to 'b',
    // and k reaches 2.
    for (size_t i = 0; i <= last; ++i) {
        if (data[i] != first && data[i] != other) {
            continue;
        }
        size_t k = 1;
        while (k < n && Fold(data[i + k]) == m_folded[k]) {
            ++k;
        }
        if (k == n) {
            return true;
        }
    }
    return false;
}
