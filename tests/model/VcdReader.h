// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A strict little reader of four-state Value Change Dumps, enough to check what the export
// writes and what other tools write back: declarations, timestamps and value changes, with
// every vector widened to its declared width.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct VcdVar {
    std::string type;
    int width = 0;
    std::string id;
    std::string reference;
    std::string range; // "[7:0]", or empty
};

struct VcdChange {
    uint64_t time = 0;
    std::string value; // exactly width characters of 0, 1, x, z; most significant first
};

struct VcdDump {
    std::map<std::string, std::string> sections; // "$date" -> its text, blanks collapsed
    std::vector<std::string> scopes;             // "module korvane", in order
    std::vector<VcdVar> vars;
    std::vector<std::vector<VcdChange>> changes; // per var, in file order
    std::vector<uint64_t> timestamps;            // every #t, in file order
    int dumpvarsSections = 0;
};

// False with a reason when the text is not a dump this reader understands: unknown keywords,
// changes to undeclared codes, values wider than their variable, timestamps going back.
bool ReadVcd(const std::string& text, VcdDump& dump, std::string& error);
