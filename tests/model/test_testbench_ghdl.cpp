// SPDX-License-Identifier: GPL-3.0-or-later
// The exported testbench is analysed, elaborated and run by GHDL, for every kind of first
// signal and slice the document can hold, and the simulator's trace must show the exported
// values, one per clock edge, and every slice following the bits of the first signal that
// exist. Without ghdl the test fails: the install script installs it, so its absence is a
// broken machine, not a reason to pass.

#include "model/KorvaneDoc.h"
#include "model/TestbenchWriter.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

bool GhdlOnPath() {
    return std::system("command -v ghdl >/dev/null 2>&1") == 0;
}

// The successive values of the VCD variable whose reference is name (with or without its
// index range). Scalars and vectors both come back as strings of their std_logic letters.
std::vector<std::string> Trace(const std::string& vcd, const std::string& name) {
    std::istringstream in(vcd);
    std::string line, id;
    std::vector<std::string> values;
    bool inDefinitions = true;
    while (std::getline(in, line)) {
        if (inDefinitions) {
            // "$var reg <width> <code> <reference> $end"; an extended name may hold blanks.
            std::istringstream words(line);
            std::string var, kind, width, code;
            if (words >> var >> kind >> width >> code && var == "$var") {
                std::string ref;
                std::getline(words >> std::ws, ref);
                ref = ref.substr(0, ref.rfind(" $end"));
                if (ref == name || ref.rfind(name + "[", 0) == 0) {
                    id = code;
                }
            }
            if (line.rfind("$enddefinitions", 0) == 0) {
                inDefinitions = false;
            }
            continue;
        }
        if (!line.empty() && line[0] == 'b') {
            const size_t space = line.find(' ');
            if (space != std::string::npos && line.substr(space + 1) == id) {
                values.push_back(line.substr(1, space - 1));
            }
        } else if (line.size() > 1 && line[0] != '#' && line.substr(1) == id) {
            values.push_back(line.substr(0, 1));
        }
    }
    return values;
}

struct Slice {
    std::u16string name;
    int32_t firstBit;
    int32_t numBits;
    std::string vcdName; // as the trace names it: basic names in lower case
};

struct Case {
    std::string label;
    int32_t radix;
    int32_t numBits;
    std::vector<uint32_t> values;
    std::vector<Slice> slices;
    std::u16string firstName = u"all_bits";
    std::string firstVcdName = "all_bits";
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.label;
}

// Bit `bit` of the first signal's value as the simulator holds it: 'U' where it has none.
char BitOf(uint32_t value, int64_t bit, int32_t width) {
    if (bit < 0 || bit >= width) {
        return 'U';
    }
    return bit < 32 && ((value >> bit) & 1) != 0 ? '1' : '0';
}

// The trace a field of width bits from firstBit must show: all 'U' until the first clock
// edge, then one value per exported value, repeats merged as a trace merges them.
std::vector<std::string> Expected(const Case& c, int64_t firstBit, int32_t width) {
    std::vector<std::string> trace = {std::string(static_cast<size_t>(width), 'U')};
    for (const uint32_t v : c.values) {
        std::string bits;
        for (int64_t k = width - 1; k >= 0; --k) {
            bits += BitOf(v, firstBit + k, c.numBits);
        }
        if (trace.back() != bits) {
            trace.push_back(bits);
        }
    }
    return trace;
}

class TestbenchGhdl : public ::testing::TestWithParam<Case> {};

TEST_P(TestbenchGhdl, AnalysesElaboratesRunsAndReplaysTheValues) {
    ASSERT_TRUE(GhdlOnPath()) << "ghdl is needed (Debian ghdl; scripts/install-deps.sh "
                                 "installs it)";
    const Case& c = GetParam();
    CKorvaneDoc doc;
    CSignal& first = *doc.Signals().front();
    first.m_name = c.firstName;
    first.SetField(0, c.numBits);
    first.m_radix = c.radix;
    first.SetValues(c.values.data(), static_cast<int32_t>(c.values.size()));
    for (const Slice& s : c.slices) {
        CSignal& slice = doc.AppendSignal();
        slice.m_name = s.name;
        slice.SetField(s.firstBit, s.numBits);
    }

    TempDir dir;
    const std::string tb = dir / "tb.vhd";
    std::string error;
    ASSERT_TRUE(CTestbenchWriter::Write(doc.Signals(), tb, error)) << error;

    const std::string cd = "cd '" + dir.Path().string() + "' && ";
    const std::string log = " >>ghdl.log 2>&1";
    const bool ok =
        std::system((cd + "ghdl -a tb.vhd" + log).c_str()) == 0 &&
        std::system((cd + "ghdl -e TB" + log).c_str()) == 0 &&
        std::system((cd + "ghdl -r TB --stop-time=200ns --vcd=out.vcd" + log).c_str()) == 0;
    std::ifstream logFile(dir / "ghdl.log");
    const std::string logText{std::istreambuf_iterator<char>(logFile), {}};
    std::ifstream tbFile(tb);
    const std::string tbText{std::istreambuf_iterator<char>(tbFile), {}};
    ASSERT_TRUE(ok) << logText << "\n" << tbText;

    std::ifstream vcdFile(dir / "out.vcd");
    const std::string vcd{std::istreambuf_iterator<char>(vcdFile), {}};
    // A null range holds nothing to trace; that it compiles and runs is the point.
    if (c.numBits > 0) {
        EXPECT_EQ(Trace(vcd, c.firstVcdName), Expected(c, 0, c.numBits)) << tbText;
    }
    for (const Slice& s : c.slices) {
        if (s.numBits <= 0) {
            continue;
        }
        EXPECT_EQ(Trace(vcd, s.vcdName), Expected(c, s.firstBit, s.numBits)) << s.vcdName << "\n"
                                                                             << tbText;
    }
}

// Neighbours always differ, so each clock edge shows up as one change in the trace.
const std::vector<uint32_t> Words = {0xA5A5A5A5, 0x5A5A5A5A, 0xFFFFFFFF, 0x00000000, 0x12345679};

std::vector<Case> AllCases() {
    std::vector<Case> cases;
    // Every radix (one outside 0..3 too) at widths with and without whole hexadecimal digits,
    // with a one-bit and a multi-bit slice inside the first signal.
    for (int32_t radix :
         std::initializer_list<int32_t>{RadixUnsigned, RadixSigned, RadixHex, RadixBinary, 7}) {
        for (int32_t bits : {5, 8, 32}) {
            Case c{"radix" + std::to_string(radix) + "_bits" + std::to_string(bits),
                   radix,
                   bits,
                   {},
                   {{u"lane", bits - 1, 1, "lane"}, {u"low", 0, bits - 1, "low"}}};
            for (const uint32_t w : Words) {
                c.values.push_back(w & CSignal::MaskFor(bits));
            }
            cases.push_back(c);
        }
    }
    // A one-bit first signal is a std_logic: slices take the bit itself where they hold it.
    for (int32_t radix : {RadixHex, RadixBinary}) {
        cases.push_back({"one_bit_first_radix" + std::to_string(radix),
                         radix,
                         1,
                         {1, 0, 1, 1, 0},
                         {{u"b0", 0, 1, "b0"},
                          {u"b5", 5, 1, "b5"},
                          {u"bus", 0, 4, "\\bus\\"},
                          {u"below", -2, 4, "below"}}});
    }
    // Values wider than their field, as a file may hold them: the field's bits are written.
    cases.push_back({"hex_values_wider_than_the_field",
                     RadixHex,
                     8,
                     {0x1FF, 0xA5, 0xFFFFFF3C, 0x100},
                     {{u"nib", 4, 4, "nib"}}});
    cases.push_back({"binary_values_wider_than_the_field", RadixBinary, 4, {0x1F, 0x2, 0x30}, {}});
    cases.push_back({"first_signal_of_no_bits", RadixBinary, 0, {1, 2}, {{u"s", 0, 4, "s"}}});
    cases.push_back({"first_signal_wider_than_the_word",
                     RadixHex,
                     36,
                     {0x80000001, 0x7},
                     {{u"high", 30, 6, "high"}}});
    // Slices reaching past either end of the first signal, or lying wholly outside it.
    cases.push_back({"slices_outside_the_first_signal",
                     RadixHex,
                     8,
                     {0xA5, 0x5A, 0xFF, 0x00},
                     {{u"top", 6, 4, "top"},
                      {u"under", -2, 4, "under"},
                      {u"beyond", 8, 4, "beyond"},
                      {u"bit9", 9, 1, "bit9"},
                      {u"negative", -1, 1, "negative"},
                      {u"wide", 0, 12, "wide"},
                      {u"far", 2147483000, 8, "far"},
                      {u"empty", 0, 0, "empty"}}});
    // Names that are no VHDL identifiers, reserved words, the testbench's own names and
    // names met twice: each gets a name of its own that compiles.
    cases.push_back({"names_that_are_no_identifiers",
                     RadixHex,
                     8,
                     {0x12, 0x34},
                     {{u"my bus", 0, 4, "\\my bus\\"},
                      {u"signal", 0, 1, "\\signal\\"},
                      {u"Clk", 1, 1, "\\Clk\\"},
                      {u"nib", 4, 4, "nib"},
                      {u"NIB", 0, 4, "\\NIB\\"},
                      {u"nib", 2, 4, "\\nib\\"},
                      {u"nib", 3, 4, "\\nib#2\\"},
                      {u"a\\b", 1, 1, "\\a\\\\b\\"},
                      {u"", 2, 1, "\\#1\\"},
                      {u"x__y", 3, 1, "\\x__y\\"},
                      {u"_u", 4, 1, "\\_u\\"},
                      {u"9lives", 5, 1, "\\9lives\\"},
                      {u"tab\there", 6, 1, "\\tab?here\\"},
                      {u"caf\u00e9", 7, 1, "caf\xe9"},
                      {u"\u4e2d", 0, 2, "\\?\\"}},
                     u"all bits",
                     "\\all bits\\"});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Documents, TestbenchGhdl, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return info.param.label;
                         });

} // namespace
