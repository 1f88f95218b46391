// SPDX-License-Identifier: GPL-3.0-or-later
// The WaveDrom diagram of a span: its waves, data and nodes, the span's limit, and WaveDrom's
// own renderer (npm wavedrom on Node.js) drawing it with one column a sample.
#include "model/KorvaneDoc.h"
#include "model/WaveDromWriter.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {

// A new document already has one signal, which takes the words here; the other two are appended
// after it.
void Fill(CKorvaneDoc& doc) {
    const std::vector<uint32_t> words = {0x0, 0x1, 0x1, 0xA5, 0xA5, 0x3, 0x2};
    doc.Signals().front()->SetValues(words.data(), static_cast<int32_t>(words.size()));
    CSignal& clk = doc.AppendSignal();
    // The quotes have to be escaped in the JSON and again in the SVG.
    clk.m_name = u"clk \"a\"";
    clk.SetField(0, 1);
    const std::vector<uint32_t> bits = {0, 1, 1, 1, 1, 1}; // one short of the others
    clk.SetValues(bits.data(), static_cast<int32_t>(bits.size()));
    CSignal& nib = doc.AppendSignal();
    nib.m_name = u"nib";
    nib.SetField(0, 4);
    nib.m_radix = RadixUnsigned;
    const std::vector<uint32_t> values = {0, 1, 1, 5, 5, 3, 2};
    nib.SetValues(values.data(), static_cast<int32_t>(values.size()));
}

TEST(WaveDrom, WavesDataAndTheMarkersNodes) {
    CKorvaneDoc doc;
    Fill(doc);
    std::string json, error;
    // The span runs from sample 1 to 6, both included, with marker A at 5 and B at 2.
    ASSERT_TRUE(WaveDromJson(doc.Signals(), WaveDromSpan{1, 6, 5, 2}, json, error)) << error;
    // Samples 1 to 5 are all 1, so dots repeat the first column. The signal has no sample 6, which
    // shows as x.
    EXPECT_NE(json.find(R"({"name": "clk \"a\"", "wave": "1....x"})"), std::string::npos) << json;
    // Samples 1 to 6 are 1, 1, 5, 5, 3, 2: each new value opens a box with one data entry, and a
    // repeat is a dot without one.
    EXPECT_NE(json.find(R"({"name": "nib", "wave": "=.=.==", "data": ["1", "5", "3", "2"]})"),
              std::string::npos)
        << json;
    EXPECT_NE(json.find(R"("wave": "=.=.==", "data": ["x00000001", "x000000A5")"),
              std::string::npos)
        << json;
    // Nodes sit at the sample minus the span's start: B at 2 - 1 = 1, A at 5 - 1 = 4.
    EXPECT_NE(json.find(R"({"name": "markers", "node": ".B..A."})"), std::string::npos) << json;
    EXPECT_NE(json.find(R"("edge": ["A<->B"])"), std::string::npos) << json;
    EXPECT_NE(json.find(R"("head": {"tick": 1})"), std::string::npos) << json;

    // Markers outside the span are no nodes.
    ASSERT_TRUE(WaveDromJson(doc.Signals(), WaveDromSpan{1, 3, 0, 5}, json, error)) << error;
    // json held the markers of the first diagram until this call, so the check also needs the old
    // text to be replaced.
    EXPECT_EQ(json.find("markers"), std::string::npos) << json;
}

TEST(WaveDrom, ASpanBeyondTheLimitOrEmptyIsRefused) {
    CKorvaneDoc doc;
    std::string json, error;
    // 611 - 100 + 1 = 512 samples, exactly the limit. The document was given no samples, so a span
    // may reach past the data.
    EXPECT_TRUE(WaveDromJson(doc.Signals(), WaveDromSpan{100, 611, {}, {}}, json, error));
    EXPECT_FALSE(WaveDromJson(doc.Signals(), WaveDromSpan{100, 612, {}, {}}, json, error));
    EXPECT_NE(error.find("513 samples"), std::string::npos) << error;
    EXPECT_NE(error.find("at most 512"), std::string::npos) << error;
    // A last sample before the first makes the span empty; the next case starts below zero.
    EXPECT_FALSE(WaveDromJson(doc.Signals(), WaveDromSpan{5, 4, {}, {}}, json, error));
    EXPECT_FALSE(WaveDromJson(doc.Signals(), WaveDromSpan{-1, 4, {}, {}}, json, error));
}

// WaveDrom renders the diagram; its width grows by one column a sample.
TEST(WaveDrom, WaveDromsRendererDrawsOneColumnASample) {
    const std::string dir = KORVANE_WAVEDROM_DIR;
    ASSERT_EQ(std::system("command -v node >/dev/null"), 0)
        << "Node.js is missing; scripts/install-deps.sh installs it";
    std::ifstream package(dir + "/node_modules/wavedrom/package.json");
    ASSERT_TRUE(package.good()) << "npm wavedrom is missing from " << dir
                                << "; scripts/install-deps.sh installs it";
    TempDir tmp;
    CKorvaneDoc doc;
    Fill(doc);
    std::vector<long> widths;
    // Four columns, then seven. Both spans reach sample 3, where the words hold 0xA5 and nib holds
    // 5, so the same labels are expected in each.
    for (const int64_t last : {3, 6}) {
        std::string json, error;
        ASSERT_TRUE(WaveDromJson(doc.Signals(), WaveDromSpan{0, last, 1, 2}, json, error));
        const std::string in = (tmp.Path() / "d.json").string();
        const std::string out = (tmp.Path() / "d.svg").string();
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before node reads it.
        std::ofstream(in) << json;
        // Errors go into the same file as the drawing, so the failure message below can show them.
        ASSERT_EQ(std::system(("NODE_PATH=" + dir + "/node_modules node " + dir + "/render.js " +
                               in + " >" + out + " 2>&1")
                                  .c_str()),
                  0)
            << ReadFile(out);
        const std::string svg = ReadFile(out);
        std::smatch m;
        // [^>]* keeps the match inside the opening svg tag, and the space before width rules out
        // attributes that merely end in that word.
        ASSERT_TRUE(std::regex_search(svg, m, std::regex(R"re(<svg[^>]* width="(\d+)")re"))) << svg;
        widths.push_back(std::stol(m[1].str()));
        for (const char* text : {">nib<", ">clk &quot;a&quot;<", ">x000000A5<", ">5<"})
            EXPECT_NE(svg.find(text), std::string::npos) << text;
    }
    // Three samples more, three columns of 40 more (WaveDrom's period at hscale 1).
    EXPECT_EQ(widths[1] - widths[0], 3 * 40);
}

} // namespace
