// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a user types to find annotations by their text: a plain substring, matched without
// regard to the case of ASCII letters ("0x4a" finds "0x4A"), or, after a leading '/', a
// regular expression (ECMAScript, as written) searched anywhere in the text. An annotation
// matches when any of its texts does. Read-only once made: any thread, several at once.

#include <memory>
#include <regex>
#include <span>
#include <string>
#include <string_view>

class CAnnotationFilter {
public:
    // Matches every text.
    CAnnotationFilter() = default;
    // False, with a sentence for the user, when the text after '/' is no regular expression;
    // the filter then matches every text.
    bool Parse(std::string_view text, std::string& error);

    // Whether the filter lets everything through (an empty text, or a lone '/').
    bool MatchesAll() const { return m_all; }
    bool Matches(std::string_view text) const;
    bool Matches(std::span<const std::string> texts) const {
        if (m_all) {
            return true;
        }
        for (const std::string& t : texts) {
            if (Matches(t)) {
                return true;
            }
        }
        return false;
    }

private:
    bool m_all = true;
    std::string m_folded; // the substring, ASCII letters in lower case
    std::shared_ptr<const std::regex> m_regex;
};
