// The exported testbench is analysed, elaborated and run by GHDL, and the first signal's
// waveform in the simulator's trace must be the exported values, one per clock edge.

#include "model/KorvaneDoc.h"
#include "model/TestbenchWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

bool GhdlOnPath() {
    return std::system("command -v ghdl >/dev/null 2>&1") == 0;
}

std::string Binary(uint32_t value, int32_t width) {
    std::string out;
    for (int32_t i = width - 1; i >= 0; --i) {
        out += (i < 32 && ((value >> i) & 1)) ? '1' : '0';
    }
    return out;
}

// The successive values of the VCD variable whose reference starts with name, undefined
// values left out. Scalars and vectors both come back as strings of '0' and '1'.
std::vector<std::string> Trace(const std::string& vcd, const std::string& name) {
    std::istringstream in(vcd);
    std::string line, id;
    std::vector<std::string> values;
    bool inDefinitions = true;
    while (std::getline(in, line)) {
        if (inDefinitions) {
            std::istringstream words(line);
            std::string var, kind, width, code, ref;
            if (words >> var >> kind >> width >> code >> ref && var == "$var" &&
                (ref == name || ref.rfind(name + "[", 0) == 0)) {
                id = code;
            }
            if (line.rfind("$enddefinitions", 0) == 0) {
                inDefinitions = false;
            }
            continue;
        }
        std::string value;
        if (!line.empty() && line[0] == 'b') {
            const size_t space = line.find(' ');
            if (space == std::string::npos || line.substr(space + 1) != id) {
                continue;
            }
            value = line.substr(1, space - 1);
        } else if (line.size() > 1 && line[0] != '#' && line.substr(1) == id) {
            value = line.substr(0, 1);
        } else {
            continue;
        }
        if (value.find_first_not_of("01") == std::string::npos) {
            values.push_back(value);
        }
    }
    return values;
}

class TempDir {
public:
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "korvane-ghdlXXXXXX").string();
        m_path = ::mkdtemp(tmpl.data());
    }
    ~TempDir() { std::filesystem::remove_all(m_path); }
    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

struct Case {
    int32_t radix;
    int32_t numBits;
};

class TestbenchGhdl : public ::testing::TestWithParam<Case> {};

TEST_P(TestbenchGhdl, CompilesRunsAndReplaysTheValues) {
    if (!GhdlOnPath()) {
        // CI must never pass by skipping the one check that the testbench compiles.
        if (std::getenv("KORVANE_REQUIRE_GHDL") != nullptr) {
            FAIL() << "ghdl is not on PATH, and KORVANE_REQUIRE_GHDL is set";
        }
        GTEST_SKIP() << "ghdl is not on PATH";
    }
    const Case c = GetParam();
    CKorvaneDoc doc;
    CSignal& first = *doc.m_signals.front();
    first.m_numBits = c.numBits;
    first.m_radix = c.radix;
    first.RecomputeMask();
    // Neighbours always differ, so each clock edge shows up as one change in the trace.
    const std::vector<uint32_t> words = {0xA5A5A5A5, 0x5A5A5A5A, 0xFFFFFFFF, 0x00000000,
                                         0x12345679};
    first.Resize(static_cast<int32_t>(words.size()));
    for (size_t i = 0; i < words.size(); ++i) {
        first.m_values[i] = words[i] & first.m_mask;
    }
    if (c.numBits > 1) {
        // A one-bit and a multi-bit slice of the first signal, inside its width.
        auto* lane = new CSignal(&doc.m_signals);
        lane->m_name = u"lane";
        lane->m_firstBit = c.numBits - 1;
        doc.m_signals.push_back(lane);
        auto* low = new CSignal(&doc.m_signals);
        low->m_name = u"low";
        low->m_numBits = c.numBits - 1;
        low->m_radix = RadixBinary;
        doc.m_signals.push_back(low);
    }

    TempDir dir;
    const std::filesystem::path tb = dir.Path() / "tb.vhd";
    std::string error;
    ASSERT_TRUE(CTestbenchWriter::Write(doc.m_signals, tb.string(), error)) << error;

    const std::string cd = "cd '" + dir.Path().string() + "' && ";
    const std::string log = " >>ghdl.log 2>&1";
    const bool ok =
        std::system((cd + "ghdl -a tb.vhd" + log).c_str()) == 0 &&
        std::system((cd + "ghdl -e TB" + log).c_str()) == 0 &&
        std::system((cd + "ghdl -r TB --stop-time=200ns --vcd=out.vcd" + log).c_str()) == 0;
    std::ifstream logFile(dir.Path() / "ghdl.log");
    const std::string logText{std::istreambuf_iterator<char>(logFile), {}};
    std::ifstream tbFile(tb);
    const std::string tbText{std::istreambuf_iterator<char>(tbFile), {}};
    ASSERT_TRUE(ok) << logText << "\n" << tbText;

    std::ifstream vcdFile(dir.Path() / "out.vcd");
    const std::string vcd{std::istreambuf_iterator<char>(vcdFile), {}};
    std::vector<std::string> expected;
    for (uint32_t w : words) {
        expected.push_back(Binary(w & first.m_mask, c.numBits));
    }
    EXPECT_EQ(Trace(vcd, "all_bits"), expected) << tbText;
    if (c.numBits > 1) {
        std::vector<std::string> lane;
        for (const std::string& v : expected) {
            if (lane.empty() || lane.back() != v.substr(0, 1)) {
                lane.push_back(v.substr(0, 1));
            }
        }
        EXPECT_EQ(Trace(vcd, "lane"), lane);
    }
}

std::vector<Case> AllCases() {
    std::vector<Case> cases;
    for (int32_t radix :
         std::initializer_list<int32_t>{RadixUnsigned, RadixSigned, RadixHex, RadixBinary, 7}) {
        for (int32_t bits : {1, 5, 8, 32}) {
            cases.push_back({radix, bits});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(RadixAndWidth, TestbenchGhdl, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return "radix" + std::to_string(info.param.radix) + "_bits" +
                                    std::to_string(info.param.numBits);
                         });

} // namespace
