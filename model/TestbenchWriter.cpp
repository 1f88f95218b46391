// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/TestbenchWriter.h"

#include "model/VhdlNames.h"
#include "platform/CodePage.h"
#include "platform/OutStream.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <vector>

namespace {

constexpr const char* ImproperArgument = "Encountered an improper argument.";

void PutNumber(COutStream& out, int64_t n) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, n);
    out.Put(std::string_view(buf, static_cast<size_t>(r.ptr - buf)));
}

void PutLine(COutStream& out, const char* line) {
    out.Put(line);
    out.Put("\r\n");
}

// The upper bound of a vector's declared range. A width of 0 or less is a null range; the
// one width whose bound lies below the language's integers is written as the null range -1.
int64_t UpperBound(int32_t numBits) {
    const int64_t high = int64_t{numBits} - 1;
    return high < -2147483647 ? -1 : high;
}

// The value as the literal its declaration accepts. A hexadecimal literal only fits a vector
// whose width is a multiple of 4 up to the word, and only when the value fits the field; a
// one-bit signal is a std_logic; everything else becomes a binary string of exactly the width
// (its positions above the word are 0, and streamed).
void PutLiteral(COutStream& out, const CSignal& first, uint32_t value, std::u16string& hex,
                std::string& narrow) {
    const int32_t width = first.NumBits();
    if (width == 1) {
        out.Put((value & 1) != 0 ? "'1'" : "'0'");
        return;
    }
    if (first.m_radix == RadixHex && width >= 4 && width <= 32 && width % 4 == 0 &&
        (value & ~CSignal::MaskFor(width)) == 0) {
        first.FormatValue(hex, value); // "x" and the digits
        narrow.clear();
        CodePage::AppendFromUtf16(narrow, std::u16string_view(hex).substr(1));
        out.Put("x\"");
        out.Put(narrow);
        out.Put('"');
        return;
    }
    out.Put('"');
    if (width > 32) {
        out.PutRepeated('0', static_cast<uint64_t>(width) - 32);
    }
    // A width of 0 or less is a null range: the empty string.
    for (int32_t i = std::clamp(width, 0, 32) - 1; i >= 0; --i) {
        out.Put(((value >> i) & 1) != 0 ? '1' : '0');
    }
    out.Put('"');
}

// The concurrent assignment of slice from the first signal: the bits of the slice that the
// first signal has, and no line when it has none of them. A slice that lies wholly inside is
// written as it always was.
void PutSlice(COutStream& out, const std::string& name, const CSignal& slice,
              const std::string& firstName, int32_t firstWidth) {
    const int64_t width = slice.NumBits();
    const int64_t from = slice.FirstBit();
    if (width <= 0 || firstWidth <= 0) {
        return;
    }
    // Positions k of the slice whose bit from + k lies in 0 .. firstWidth - 1.
    const int64_t lo = std::max<int64_t>(0, -from);
    const int64_t hi = std::min<int64_t>(width - 1, firstWidth - 1 - from);
    if (lo > hi) {
        return;
    }
    out.Put("    ");
    out.Put(name);
    if (width > 1 && (lo != 0 || hi != width - 1)) {
        // Only part of the slice exists: those positions are driven, the rest stays open.
        out.Put('(');
        PutNumber(out, hi);
        if (hi != lo) {
            out.Put(" downto ");
            PutNumber(out, lo);
        }
        out.Put(')');
    }
    out.Put(" <= ");
    out.Put(firstName);
    if (firstWidth > 1) {
        // A one-bit first signal is a std_logic: it is the bit itself, not a slice of it.
        out.Put('(');
        if (hi == lo) {
            PutNumber(out, from + lo);
        } else {
            PutNumber(out, from + hi);
            out.Put(" downto ");
            PutNumber(out, from + lo);
        }
        out.Put(')');
    }
    out.Put(";\r\n");
}

} // namespace

bool CTestbenchWriter::Stream(const SignalList& signals, COutStream& out, std::string& error) {
    if (signals.empty()) {
        error = ImproperArgument;
        return false;
    }
    const CSignal& first = *signals.front();

    // Every signal's name as VHDL declares it, in list order.
    std::vector<std::string> names;
    names.reserve(signals.size());
    CVhdlNames vhdl;
    std::string narrow;
    for (const auto& s : signals) {
        narrow.clear();
        CodePage::AppendFromUtf16(narrow, s->m_name);
        names.push_back(vhdl.Declare(narrow));
    }
    const std::string& firstName = names.front();

    PutLine(out, "");
    PutLine(out, "");
    PutLine(out, "library ieee;");
    PutLine(out, "use ieee.std_logic_1164.all;");
    PutLine(out, "use ieee.numeric_std.aLL;");
    PutLine(out, "");
    PutLine(out, "");
    PutLine(out, "entity TB is");
    PutLine(out, "end entity;");
    PutLine(out, "");
    PutLine(out, "architecture SIM of TB is");
    PutLine(out, "    signal Clk : std_logic := '0';");
    PutLine(out, "    signal Reset : std_logic := '1';");
    PutLine(out, "");
    auto name = names.begin();
    for (const auto& s : signals) {
        out.Put("    signal ");
        out.Put(*name++);
        out.Put(" : ");
        if (s->NumBits() == 1) {
            out.Put("std_logic;");
        } else {
            out.Put("std_logic_vector(");
            PutNumber(out, UpperBound(s->NumBits()));
            out.Put(" downto 0);");
        }
        out.Put("\r\n");
    }
    PutLine(out, "");
    PutLine(out, "begin");
    PutLine(out, "    Clk <= not Clk after 5 ns;");
    PutLine(out, "    Reset <= '0' after 50 ns;");
    PutLine(out, "");
    name = std::next(names.begin());
    for (auto it = std::next(signals.begin()); it != signals.end(); ++it) {
        PutSlice(out, *name++, **it, firstName, first.NumBits());
    }
    PutLine(out, "");
    PutLine(out, "    SProc : process is");
    PutLine(out, "    begin");
    PutLine(out, "");

    const int32_t count = first.Count();
    const std::string prefix = "        wait until Clk='1';    " + firstName + " <= ";
    std::u16string hex;
    for (int32_t i = 0; i < count && !out.Failed(); ++i) {
        out.Put(prefix);
        PutLiteral(out, first, first.Value(i), hex, narrow);
        out.Put(";\r\n");
    }

    PutLine(out, "        wait;");
    PutLine(out, "");
    PutLine(out, "    end process;");
    PutLine(out, "");
    PutLine(out, "end architecture;");
    return true;
}

bool CTestbenchWriter::Build(const SignalList& signals, std::string& text, std::string& error) {
    text.clear();
    COutStream out(text);
    return Stream(signals, out, error);
}

bool CTestbenchWriter::Write(const SignalList& signals, const std::string& path,
                             std::string& error) {
    if (signals.empty()) {
        error = ImproperArgument;
        return false;
    }
    return StreamToFile(
        path, [&](COutStream& out) { Stream(signals, out, error); }, error);
}
