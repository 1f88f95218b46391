// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Signal names as VHDL names: a name that is a valid identifier of its own (and names nothing
// the testbench itself declares or uses) is written unchanged; any other becomes an extended
// identifier. Every name a testbench declares is distinct. Any thread; one object per export.

#include <set>
#include <string>
#include <string_view>

class CVhdlNames {
public:
    // The name to write for name (already in the 8-bit code page), distinct from every name
    // returned before.
    std::string Declare(std::string_view name);

private:
    // Basic identifiers compare without case, extended identifiers exactly; the two kinds
    // never match each other.
    std::set<std::string> m_basic;
    std::set<std::string> m_extended;
};
