// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/model/VcdReader.h"

#include <sstream>

namespace {

// Reads the words up to "$end" and joins them with single blanks.
bool ReadUntilEnd(std::istringstream& in, std::string& text) {
    text.clear();
    // Extraction skips any whitespace, so line breaks inside a section end up as single blanks
    // too.
    for (std::string word; in >> word;) {
        if (word == "$end") {
            return true;
        }
        text += text.empty() ? "" : " ";
        text += word;
    }
    // The input ran out before "$end"; callers treat that as a malformed dump.
    return false;
}

// The value widened to width as VCD says: a leading 0 or 1 pads with 0, x and z pad with
// themselves.
bool Widen(std::string value, int width, std::string& out) {
    for (char& c : value) {
        c = static_cast<char>(c == 'X' ? 'x' : c == 'Z' ? 'z' : c);
        if (c != '0' && c != '1' && c != 'x' && c != 'z') {
            return false;
        }
    }
    // A value may be shorter than the variable but not longer. The empty check also protects
    // value[0] below; a vector word of just "b" arrives here as an empty value.
    if (value.empty() || static_cast<int>(value.size()) > width) {
        return false;
    }
    // For width 4, "10" becomes "0010" and "x1" becomes "xxx1".
    const char pad = value[0] == '1' ? '0' : value[0];
    out = std::string(static_cast<size_t>(width) - value.size(), pad) + value;
    return true;
}

} // namespace

// Reads the dump word by word in a single pass and stops at the first error, returning false with
// the reason in error; dump then holds what was read up to there. Definitions must come before
// "$enddefinitions", timestamps after it, and value changes after the first timestamp.
bool ReadVcd(const std::string& text, VcdDump& dump, std::string& error) {
    dump = VcdDump{};
    // Maps an identifier code to the variable's index, which is the same in dump.vars and
    // dump.changes.
    std::map<std::string, size_t> byId;
    std::istringstream in(text);
    bool definitions = true;
    // Tells "no timestamp yet" apart from time 0, so that a first "#0" is accepted although now
    // starts at 0.
    bool haveTime = false;
    uint64_t now = 0;
    auto fail = [&](const std::string& why) {
        error = why;
        return false;
    };
    auto change = [&](const std::string& value, const std::string& id) {
        const auto it = byId.find(id);
        if (it == byId.end()) {
            return fail("change to an undeclared code '" + id + "'");
        }
        if (definitions || !haveTime) {
            return fail("change to '" + id + "' before any timestamp");
        }
        VcdChange c;
        c.time = now;
        if (!Widen(value, dump.vars[it->second].width, c.value)) {
            return fail("value '" + value + "' does not fit '" + id + "'");
        }
        dump.changes[it->second].push_back(c);
        return true;
    };

    for (std::string word; in >> word;) {
        std::string body;
        if (word == "$date" || word == "$version" || word == "$timescale" || word == "$comment") {
            if (!ReadUntilEnd(in, body)) {
                return fail(word + " without $end");
            }
            dump.sections[word] = body;
        } else if (word == "$scope") {
            if (!ReadUntilEnd(in, body) || !definitions) {
                return fail("bad $scope");
            }
            // Scopes are listed in the order they open; "$upscope" removes nothing from the list.
            dump.scopes.push_back(body);
        } else if (word == "$upscope") {
            if (!ReadUntilEnd(in, body) || !body.empty()) {
                return fail("bad $upscope");
            }
        } else if (word == "$var") {
            VcdVar v;
            std::string width, rest;
            if (!definitions || !(in >> v.type >> width >> v.id >> v.reference) ||
                !ReadUntilEnd(in, rest)) {
                return fail("bad $var");
            }
            v.width = std::stoi(width);
            // What follows the reference name up to "$end", such as a bit range; empty if there is
            // nothing.
            v.range = rest;
            if (v.width < 1 || byId.count(v.id) != 0) {
                return fail("bad or repeated $var " + v.id);
            }
            // The index is taken before the push, and vars and changes grow together, so a
            // variable without changes still has its empty list.
            byId[v.id] = dump.vars.size();
            dump.vars.push_back(v);
            dump.changes.emplace_back();
        } else if (word == "$enddefinitions") {
            if (!ReadUntilEnd(in, body) || !definitions) {
                return fail("bad $enddefinitions");
            }
            definitions = false;
        } else if (word == "$dumpvars") {
            // Only the section's start is counted. The values inside it go through the main loop
            // like other changes, so they too need a timestamp before them.
            ++dump.dumpvarsSections;
        } else if (word == "$end") {
            // closes $dumpvars
        } else if (word[0] == '#') {
            const uint64_t t = std::stoull(word.substr(1));
            // Times must rise strictly: "#5" after "#5" is refused as well as "#4".
            if (definitions || (haveTime && t <= now)) {
                return fail("timestamp " + word + " out of place");
            }
            now = t;
            haveTime = true;
            dump.timestamps.push_back(t);
        } else if (word[0] == 'b' || word[0] == 'B') {
            // The code of a vector is a word of its own, read here so that one starting with '#'
            // or '$' is not taken for a timestamp or a keyword.
            std::string id;
            if (!(in >> id) || !change(word.substr(1), id)) {
                // change() has already stored its reason in error, which must not be overwritten.
                return error.empty() ? fail("vector without a code") : false;
            }
        } else if (word.size() > 1 && std::string("01xXzZ").find(word[0]) != std::string::npos) {
            // A scalar has its code attached: "1!" sets the variable with code "!" to 1, padded
            // with zeros if it is wider than one bit.
            if (!change(word.substr(0, 1), word.substr(1))) {
                return false;
            }
        } else {
            return fail("unknown word '" + word + "'");
        }
    }
    // Also reached for empty input, which therefore fails.
    if (definitions) {
        return fail("no $enddefinitions");
    }
    return true;
}
