// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/VhdlNames.h"

#include <cstdint>

namespace {

// Reserved words of the language (its 2008 edition, which contains every earlier one), each
// followed by a blank.
constexpr std::string_view ReservedWords =
    "abs access after alias all and architecture array assert assume assume_guarantee "
    "attribute begin block body buffer bus case component configuration constant context "
    "cover default disconnect downto else elsif end entity exit fairness file for force "
    "function generate generic group guarded if impure in inertial inout is label library "
    "linkage literal loop map mod nand new next nor not null of on open or others out "
    "package parameter port postponed procedure process property protected pure range record "
    "register reject release rem report restrict restrict_guarantee return rol ror select "
    "sequence severity shared signal sla sll sra srl strong subtype then to transport type "
    "unaffected units until use variable vmode vprop vunit wait when while with xnor xor ";

// What the testbench declares itself or names after the signal declarations: a signal of
// the same name would clash with it or hide it.
constexpr std::string_view TestbenchNames = "clk reset sproc ns std_logic std_logic_vector ";

// Whether word is one of the blank-terminated words of list.
bool Listed(std::string_view list, const std::string& word) {
    for (size_t at = 0; at < list.size();) {
        const size_t end = list.find(' ', at);
        if (list.substr(at, end - at) == word) {
            return true;
        }
        at = end + 1;
    }
    return false;
}

bool IsLetter(uint8_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           (c >= 0xC0 && c != 0xD7 && c != 0xF7); // the Latin-1 letters
}

bool IsDigit(uint8_t c) {
    return c >= '0' && c <= '9';
}

// A letter, then letters or digits, each underline alone between two of them.
bool IsBasicIdentifier(std::string_view name) {
    if (name.empty() || !IsLetter(static_cast<uint8_t>(name.front())) || name.back() == '_') {
        return false;
    }
    for (size_t i = 1; i < name.size(); ++i) {
        const auto c = static_cast<uint8_t>(name[i]);
        if (c == '_') {
            if (name[i - 1] == '_') {
                return false;
            }
        } else if (!IsLetter(c) && !IsDigit(c)) {
            return false;
        }
    }
    return true;
}

// Letters compare without case, the Latin-1 ones too (except the two that have no pair).
std::string Folded(std::string_view name) {
    std::string out(name);
    for (char& ch : out) {
        const auto c = static_cast<uint8_t>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) {
            ch = static_cast<char>(c + 0x20);
        }
    }
    return out;
}

bool Reserved(const std::string& folded) {
    return Listed(ReservedWords, folded) || Listed(TestbenchNames, folded);
}

// The text between the backslashes: a backslash is doubled, and a character that cannot
// appear in a VHDL text (a control character) becomes the code page's default character.
std::string ExtendedText(std::string_view name) {
    std::string out;
    for (const char ch : name) {
        const auto c = static_cast<uint8_t>(ch);
        if (c < 0x20 || (c >= 0x7F && c < 0xA0)) {
            out += '?';
        } else {
            out += ch;
            if (ch == '\\') {
                out += ch;
            }
        }
    }
    return out;
}

} // namespace

std::string CVhdlNames::Declare(std::string_view name) {
    if (IsBasicIdentifier(name)) {
        std::string folded = Folded(name);
        if (!Reserved(folded) && m_basic.insert(std::move(folded)).second) {
            return std::string(name);
        }
    }
    // An extended identifier needs at least one character, and a name met again gets a
    // number that makes it distinct.
    const std::string text = ExtendedText(name);
    std::string candidate = text;
    for (uint64_t k = text.empty() ? 1 : 2; candidate.empty() || m_extended.count(candidate) != 0;
         ++k) {
        candidate = text + "#" + std::to_string(k);
    }
    m_extended.insert(candidate);
    return "\\" + candidate + "\\";
}
