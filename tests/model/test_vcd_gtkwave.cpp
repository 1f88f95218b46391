// SPDX-License-Identifier: GPL-3.0-or-later
// The waveform viewer's own converter takes the exported dumps: vcd2fst turns them into its
// compressed format and fst2vcd gives back the same variables and the same changes.

#include "model/KorvaneDoc.h"
#include "model/VcdWriter.h"
#include "tests/model/VcdReader.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes as they are on disk. A path that cannot be opened gives an empty
// string, the same as an empty file.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Drops spaces only, not tabs or line ends, so "1 ns" and "1ns" compare equal however a tool
// spaces its timescale.
std::string Unblanked(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    return text;
}

// std::system returns a wait status, not an exit code, so the code has to be unpacked. -1 stands
// for a shell that could not be started or did not exit normally.
int Shell(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The values come by copy, so one vector can feed several signals. An empty vector passes a count
// of zero.
void Add(CKorvaneDoc& doc, std::u16string name, int32_t numBits, std::vector<uint32_t> values) {
    CSignal* s = &doc.AppendSignal();
    s->m_name = std::move(name);
    s->SetField(0, numBits);
    s->SetValues(values.data(), static_cast<int32_t>(values.size()));
}

// A few thousand samples of lanes that toggle at different rates, buses, a signal that runs
// out early, one without values, and names that need making legal.
void Fill(CKorvaneDoc& doc) {
    doc.RemoveAllSignals();
    constexpr uint32_t n = 3000;
    std::vector<uint32_t> slow(n), fast(n), byte(n), word(n), shortBus(n / 3);
    uint32_t lfsr = 0xACE1u;
    for (uint32_t i = 0; i < n; ++i) {
        // One step of a 16-bit shift register: the mask is XORed in only when the bit shifted out
        // is 1. The seed 0xACE1 is odd, so it becomes 0x5670 ^ 0xB400 = 0xE270. The sequence is
        // the same on each run.
        lfsr = (lfsr >> 1) ^ (-(lfsr & 1u) & 0xB400u);
        // Toggles every 97 samples, while byte steps every 5 and wraps to 0 after 1280.
        slow[i] = (i / 97) & 1;
        fast[i] = lfsr & 1;
        byte[i] = (i / 5) & 0xFF;
        // The product wraps at 32 bits and spreads the 16-bit state over the whole word. The odd
        // factor keeps different states different, so this bus changes at each sample.
        word[i] = lfsr * 2654435761u;
    }
    for (uint32_t i = 0; i < shortBus.size(); ++i) {
        // 0 at samples 0, 7, 14 and so on, 5 between them.
        shortBus[i] = i % 7 == 0 ? 0 : 0x5;
    }
    Add(doc, u"slow", 1, slow);
    Add(doc, u"fast lane", 1, fast);
    Add(doc, u"byte", 8, byte);
    Add(doc, u"word", 32, word);
    Add(doc, u"short bus", 3, shortBus);
    Add(doc, u"never", 16, {});
    // A second signal of the same name: the dump has to keep the two apart.
    Add(doc, u"byte", 8, byte);
}

class VcdGtkwave : public testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so a machine without the tools
    // reports a failure and not a skipped test.
    void SetUp() override {
        if (Shell("command -v vcd2fst >/dev/null && command -v fst2vcd >/dev/null") != 0) {
            GTEST_FAIL() << "vcd2fst and fst2vcd are needed (Debian gtkwave; "
                            "scripts/install-deps.sh installs it)";
        }
    }

    TempDir m_tmp;
    // Must stay below m_tmp: members are initialised in declaration order and this one reads
    // m_tmp.
    fs::path m_dir = m_tmp.Path();
};

TEST_F(VcdGtkwave, ConverterTakesTheDumpAndGivesBackTheSameChanges) {
    CKorvaneDoc doc;
    Fill(doc);
    for (const char* period : {"1ns", "8ns", "2.5us"}) {
        SCOPED_TRACE(period);
        SamplePeriod p;
        std::string error;
        ASSERT_TRUE(ParseSamplePeriod(period, p, error)) << error;
        const fs::path vcd = m_dir / "capture.vcd", fst = m_dir / "capture.fst",
                       back = m_dir / "back.vcd", err = m_dir / "stderr";
        ASSERT_TRUE(CVcdWriter::Write(doc.Signals(), vcd.string(), error, p)) << error;

        ASSERT_EQ(
            Shell("vcd2fst " + vcd.string() + " " + fst.string() + " >/dev/null 2>" + err.string()),
            0);
        // The exit code alone would let warnings pass. Each command truncates this file, so each
        // check sees only its own command's messages.
        EXPECT_EQ(ReadText(err), "") << "vcd2fst complained";
        ASSERT_EQ(
            Shell("fst2vcd -f " + fst.string() + " -o " + back.string() + " 2>" + err.string()), 0);
        EXPECT_EQ(ReadText(err), "");

        VcdDump ours, theirs;
        ASSERT_TRUE(ReadVcd(ReadText(vcd), ours, error)) << error;
        ASSERT_TRUE(ReadVcd(ReadText(back), theirs, error)) << "fst2vcd output: " << error;
        EXPECT_EQ(Unblanked(theirs.sections["$timescale"]), Unblanked(ours.sections["$timescale"]));
        EXPECT_EQ(theirs.scopes, ours.scopes);
        ASSERT_EQ(theirs.vars.size(), ours.vars.size());
        // Variables are paired by position, because a name need not identify one of them.
        for (size_t v = 0; v < ours.vars.size(); ++v) {
            SCOPED_TRACE(ours.vars[v].reference);
            EXPECT_EQ(theirs.vars[v].reference, ours.vars[v].reference);
            EXPECT_EQ(theirs.vars[v].width, ours.vars[v].width);
            EXPECT_EQ(theirs.vars[v].range, ours.vars[v].range);
            ASSERT_EQ(theirs.changes[v].size(), ours.changes[v].size());
            for (size_t k = 0; k < ours.changes[v].size(); ++k) {
                // ASSERT stops at the first difference, so one shifted change does not print
                // thousands of failures.
                ASSERT_EQ(theirs.changes[v][k].time, ours.changes[v][k].time) << k;
                ASSERT_EQ(theirs.changes[v][k].value, ours.changes[v][k].value) << k;
            }
        }
        EXPECT_EQ(theirs.timestamps.back(), ours.timestamps.back()) << "the dump's end";
    }
}

} // namespace
