// SPDX-License-Identifier: GPL-3.0-or-later
// The Value Change Dump export read back: every value and time against the document, the
// names and codes it declares, the sample period, and writes that fail.

#include "model/KorvaneDoc.h"
#include "model/VcdNames.h"
#include "model/VcdWriter.h"
#include "tests/model/VcdReader.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// One signal to put in a document. Its values may be wider than the field, and numBits is the
// requested width, not the declared one: 0 is declared as 1 wire and 40 as 32, so the expected
// widths travel separately.
struct Spec {
    std::u16string name;
    int32_t numBits;
    std::vector<uint32_t> values;
    bool allBits = false;
};

// Replaces every signal of doc, so specs[i] becomes signal i and later variable i of a dump with
// one variable per signal. Clearing first matters because a new document already holds a signal.
void Fill(CKorvaneDoc& doc, const std::vector<Spec>& specs) {
    doc.RemoveAllSignals();
    for (const Spec& spec : specs) {
        CSignal* s = &doc.AppendSignal();
        s->m_name = spec.name;
        s->SetField(0, spec.numBits);
        s->SetAllBits(spec.allBits);
        s->SetValues(spec.values.data(), static_cast<int32_t>(spec.values.size()));
    }
}

// Returns the bytes unchanged; a file that cannot be opened reads as an empty string, so a
// comparison with known text fails.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Binary digits from the highest bit down, leading zeros kept: Bits(5, 4) is "0101". A width above
// 32 would shift by more than the value has bits, so callers pass at most 32.
std::string Bits(uint32_t value, int width) {
    std::string out;
    for (int bit = width - 1; bit >= 0; --bit) {
        out += ((value >> bit) & 1) ? '1' : '0';
    }
    return out;
}

// googletest builds a new fixture for each test, so each one starts in its own temporary
// directory.
class VcdExport : public testing::Test {
protected:
    // Exports doc and reads the file back; the test fails if either step does.
    VcdDump Export(const CKorvaneDoc& doc, const SamplePeriod& period = {},
                   VcdWires wires = VcdWires::PerSignal) {
        const fs::path path = m_dir / "out.vcd";
        std::string error;
        // EXPECT rather than ASSERT, because a function that returns a value cannot use the fatal
        // macros. After a failure the dump may be partly filled or empty, so callers check its
        // sizes before they index it.
        EXPECT_TRUE(CVcdWriter::Write(doc.Signals(), path.string(), error, period, wires)) << error;
        VcdDump dump;
        EXPECT_TRUE(ReadVcd(ReadText(path), dump, error)) << error;
        return dump;
    }
    // Names of the files and directories directly in the test directory, sorted because directory
    // iteration has no defined order. Tests use it to show that a failed write left nothing extra.
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(m_dir)) {
            names.push_back(e.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // Must stay declared before m_dir, which is initialised from it; members are built in
    // declaration order.
    TempDir m_tmp;
    fs::path m_dir = m_tmp.Path();
};

// Replays the dump sample by sample and compares it with what the document holds: each
// variable's value at every sample (x where a signal has run out of values), a timestamp only
// where something changes and only real changes under it, and the closing timestamp.
void ExpectDumpOf(const std::vector<Spec>& specs, const std::vector<int>& widths,
                  const VcdDump& dump, uint64_t ticks) {
    // These checks are fatal since the loops below index vars and changes by spec. A fatal failure
    // returns from this function only; the calling test runs on.
    ASSERT_EQ(dump.scopes, std::vector<std::string>{"module korvane"});
    ASSERT_EQ(dump.vars.size(), specs.size());
    ASSERT_EQ(dump.dumpvarsSections, 1);
    // The length of the longest signal in samples, 0 if none has values; shorter signals must show
    // x from their own end up to here.
    size_t end = 0;
    for (const Spec& s : specs) {
        end = std::max(end, s.values.size());
    }
    // Times of changes of all variables together: a timestamp is justified if at least one
    // variable changes there.
    std::set<uint64_t> changeTimes;
    std::set<std::string> ids, references;
    for (size_t v = 0; v < specs.size(); ++v) {
        const VcdVar& var = dump.vars[v];
        const int width = widths[v];
        SCOPED_TRACE("variable " + var.reference);
        EXPECT_EQ(var.type, "wire");
        EXPECT_EQ(var.width, width);
        EXPECT_EQ(var.range, width > 1 ? "[" + std::to_string(width - 1) + ":0]" : "");
        EXPECT_TRUE(std::regex_match(var.id, std::regex(R"([!-~]+)"))) << var.id;
        ids.insert(var.id);
        references.insert(var.reference);

        const std::vector<VcdChange>& changes = dump.changes[v];
        ASSERT_FALSE(changes.empty());
        // Even a signal without values needs an entry at time 0, which also makes index 0 a valid
        // start for the replay below.
        EXPECT_EQ(changes[0].time, 0u);
        for (size_t k = 0; k < changes.size(); ++k) {
            changeTimes.insert(changes[k].time);
            EXPECT_EQ(changes[k].time % ticks, 0u);
            if (k > 0) {
                EXPECT_NE(changes[k].value, changes[k - 1].value) << "at " << changes[k].time;
            }
        }
        // k is the change in force at sample t. For values 3, 3, 9, 15, 0 in a dump of 8 samples
        // at one tick each, the changes lie at 0, 2, 3, 4 and, to x, at 5: k stays 0 at t = 1,
        // becomes 1 at t = 2 and remains 4 from t = 5.
        size_t k = 0;
        const std::vector<uint32_t>& values = specs[v].values;
        // With no values anywhere, sample 0 is still checked and must be x.
        for (size_t t = 0; t < std::max<size_t>(end, 1); ++t) {
            while (k + 1 < changes.size() && changes[k + 1].time <= t * ticks) {
                ++k;
            }
            // Shifting a 32-bit 1 by 32 is undefined, hence the separate case. At width 4 the mask
            // is 0xF, so a value of 0x1F is expected as 1111 and 0x20 as 0000.
            const uint32_t mask = width == 32 ? 0xFFFFFFFF : (1u << width) - 1;
            const std::string expected = t < values.size()
                                             ? Bits(values[t] & mask, width)
                                             : std::string(static_cast<size_t>(width), 'x');
            ASSERT_EQ(changes[k].value, expected) << "sample " << t;
        }
        // The replay must have used up every change; one left over would lie after the last
        // sample, such as a change to x at the closing time.
        EXPECT_EQ(k + 1, changes.size()) << "changes after the end";
    }
    // Sets drop duplicates, so a size below the number of specs means that two variables share a
    // code or a name.
    EXPECT_EQ(ids.size(), specs.size()) << "codes are distinct";
    EXPECT_EQ(references.size(), specs.size()) << "names are distinct";

    ASSERT_FALSE(dump.timestamps.empty());
    EXPECT_EQ(dump.timestamps.front(), 0u);
    // The closing time is one sample past the last: 2 samples of 8 ticks end at 16.
    EXPECT_EQ(dump.timestamps.back(), end * ticks) << "the dump closes at the longest length";
    // The last timestamp is left out because it only closes the dump and needs no change. Without
    // values the single timestamp 0 is both first and last, and the loop does nothing.
    for (size_t i = 0; i + 1 < dump.timestamps.size(); ++i) {
        EXPECT_EQ(changeTimes.count(dump.timestamps[i]), 1u)
            << "timestamp " << dump.timestamps[i] << " without a change";
    }
}

// widths[i] belongs to specs[i], so both lists need the same length: ExpectDumpOf indexes widths
// by spec without checking it.
struct Case {
    const char* what;
    std::vector<Spec> specs;
    std::vector<int> widths; // as declared
};

TEST_F(VcdExport, EveryValueAndTimeComesBack) {
    const std::vector<Case> cases = {
        {"a lane and a 32-bit bus",
         {{u"clk", 1, {0, 1, 0, 1, 1, 1, 0}},
          {u"bus", 32, {0, 0, 0xFFFFFFFF, 0x80000000, 0x80000000, 1, 0xDEADBEEF}}},
         {1, 32}},
        {"unequal lengths and a signal without values",
         {{u"nib", 4, {3, 3, 9, 15, 0}},
          {u"bit", 1, {1, 0}},
          {u"none", 8, {}},
          {u"long", 8, {7, 7, 7, 7, 7, 7, 7, 8}}},
         {4, 1, 8, 8}},
        {"no values anywhere", {{u"a", 1, {}}, {u"b", 16, {}}}, {1, 16}},
        {"constant values", {{u"c", 12, {0xABC, 0xABC, 0xABC}}, {u"d", 1, {1, 1, 1}}}, {12, 1}},
        {"one sample", {{u"one", 3, {5}}}, {3}},
        {"field widths a file may hold: whole word, 0 bits, wider than 32, values wider",
         {{u"all", 8, {0x12345678, 0x9ABCDEF0}, true},
          {u"zero", 0, {0xFF, 0}},
          {u"wide", 40, {1, 2}},
          {u"over", 4, {0x1F, 0x20}}},
         {32, 1, 32, 4}},
        {"odd and duplicate names",
         {{u"data bus", 2, {1, 2}},
          {u"data bus", 2, {2, 1}},
          {u"", 1, {0, 1}},
          {u"3V3 \u00fc\t", 1, {1, 1}},
          {u"data_bus", 1, {0, 0}}},
         {2, 2, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CKorvaneDoc doc;
        // A new document for each case, but the same out.vcd: each export also has to replace the
        // dump of the case before.
        Fill(doc, c.specs);
        ExpectDumpOf(c.specs, c.widths, Export(doc), 1);
    }
}

TEST_F(VcdExport, HeaderNamesTheToolTheTimescaleAndPlainIdentifiers) {
    CKorvaneDoc doc;
    Fill(doc, {{u"data bus", 2, {1, 2}}, {u"data bus", 2, {2, 1}}, {u"3V3 \u00fc\t", 1, {1}}});
    SamplePeriod period;
    std::string error;
    // 8 ns is not 1, 10 or 100 of a unit, so the timescale is 1 ns and each sample takes 8 ticks.
    ASSERT_TRUE(ParseSamplePeriod("8ns", period, error)) << error;
    const VcdDump dump = Export(doc, period);
    EXPECT_EQ(dump.sections.at("$timescale"), "1 ns");
    EXPECT_EQ(dump.sections.at("$version").rfind("Korvane ", 0), 0u);
    EXPECT_FALSE(dump.sections.at("$date").empty());
    ASSERT_EQ(dump.vars.size(), 3u);
    EXPECT_EQ(dump.vars[0].reference, "data_bus");
    EXPECT_EQ(dump.vars[1].reference, "data_bus_2");
    // The second "data bus" gets a suffix to stay distinct. In the third name a leading underscore
    // goes before the digit, and the space, the accented letter and the tab become one underscore
    // each.
    EXPECT_EQ(dump.vars[2].reference, "_3V3___");
    EXPECT_EQ(dump.timestamps, (std::vector<uint64_t>{0, 8, 16}));
    // The same values under other names: ExpectDumpOf checks that the names in the dump differ,
    // not that they match the specs. The third signal has one sample, so it must turn to x at tick
    // 8.
    std::vector<Spec> specs = {{u"a", 2, {1, 2}}, {u"b", 2, {2, 1}}, {u"c", 1, {1}}};
    ExpectDumpOf(specs, {2, 2, 1}, dump, 8);
}

TEST_F(VcdExport, OneWirePerBitSplitsEveryBusLowestBitFirst) {
    CKorvaneDoc doc;
    const std::vector<Spec> specs = {{u"data bus", 3, {5, 2, 7, 0}},
                                     {u"clk", 1, {0, 1, 0}},
                                     {u"data bus_1", 1, {1, 1, 0, 0}},
                                     {u"word", 8, {0x80000001, 0x7FFFFFFE}, true}};
    Fill(doc, specs);
    const VcdDump dump = Export(doc, {}, VcdWires::OnePerBit);
    // Each wire is the bit of its signal's values; the names follow the dump's rules, so a
    // name a split bus would take again gets its suffix.
    std::vector<Spec> bits;
    std::vector<std::string> names;
    // Builds the expected wires, one spec per bit. The values 5, 2, 7, 0 of the 3-bit bus give 1,
    // 0, 1, 0 for bit 0, then 0, 1, 1, 0 for bit 1 and 1, 0, 1, 0 for bit 2. A signal with allBits
    // splits into 32 wires whatever its numBits.
    for (const Spec& s : specs) {
        const int width = s.allBits ? 32 : s.numBits;
        for (int bit = 0; bit < width; ++bit) {
            Spec one{u"", 1, {}};
            for (uint32_t v : s.values)
                one.values.push_back(width == 1 ? v : (v >> bit) & 1);
            bits.push_back(one);
        }
    }
    ExpectDumpOf(bits, std::vector<int>(bits.size(), 1), dump, 1);
    ASSERT_EQ(dump.vars.size(), 3u + 1 + 1 + 32);
    EXPECT_EQ(dump.vars[0].reference, "data_bus_0");
    EXPECT_EQ(dump.vars[1].reference, "data_bus_1");
    EXPECT_EQ(dump.vars[2].reference, "data_bus_2");
    EXPECT_EQ(dump.vars[3].reference, "clk");
    // The split bus has already taken data_bus_1, so the signal whose own name maps to it gets the
    // suffix; a one-bit signal gets no bit number.
    EXPECT_EQ(dump.vars[4].reference, "data_bus_1_2");
    EXPECT_EQ(dump.vars[5].reference, "word_0");
    EXPECT_EQ(dump.vars[36].reference, "word_31");
}

TEST_F(VcdExport, AnEmptyListIsAnEmptyDump) {
    CKorvaneDoc doc;
    doc.RemoveAllSignals();
    const VcdDump dump = Export(doc);
    EXPECT_TRUE(dump.vars.empty());
    // Start and end coincide at 0, so the time is written once, not twice.
    EXPECT_EQ(dump.timestamps, std::vector<uint64_t>{0});
}

TEST(VcdNames, ReferenceNamesArePlainIdentifiersAndStayDistinct) {
    const std::vector<std::pair<std::u16string, std::string>> cases = {
        {u"clk", "clk"},
        {u"all_bits", "all_bits"},
        {u"data bus", "data_bus"},
        {u"3V3", "_3V3"},
        {u"", "_"},
        {u"tab\there\r\n", "tab_here__"},
        {u"temp\u00e9rature", "temp_rature"},
        {u"\U0001F600x", "_x"},  // one character outside the basic plane, one '_'
        {u"\xD800x", "_x"},      // a lone surrogate
        {u"a[3:0]", "a_3_0_"},   // no bit select that readers would take for one
        {u"top.sub", "top_sub"}, // no hierarchy that readers would split
        {u"$end", "_end"},       // no keyword
        {u"\\esc ", "_esc_"},    // no escaped identifier
    };
    // Each name goes in as a list of its own, so no duplicate suffix can mix with the replacement
    // rule under test.
    for (const auto& [name, reference] : cases) {
        EXPECT_EQ(LegalVcdNames({name}), std::vector<std::string>{reference}) << reference;
    }
    // A suffix must avoid names already given out: the second clk takes clk_2, so the signal
    // really named clk_2 becomes clk_2_2 and the third clk becomes clk_3. Case counts, so Clk
    // stays as it is. "c lk" and "c_lk" collide only after replacement.
    EXPECT_EQ(
        LegalVcdNames({u"clk", u"clk", u"clk_2", u"clk", u"Clk", u"c lk", u"c_lk"}),
        (std::vector<std::string>{"clk", "clk_2", "clk_2_2", "clk_3", "Clk", "c_lk", "c_lk_2"}));
}

// Codes use the 94 characters from ! to ~, with the first character changing fastest. Indices 0 to
// 93 take one character, the next 94 * 94 take two, and 8930 is the first with three.
TEST(VcdNames, IdentifierCodesAreTheShortestInListOrder) {
    const std::vector<std::pair<size_t, std::string>> cases = {
        {0, "!"},
        {1, "\""},
        {93, "~"},
        {94, "!!"},
        {95, "\"!"},
        {94 + 93, "~!"},
        {94 + 94, "!\""},
        {94 + 94 * 94 - 1, "~~"},
        {94 + 94 * 94, "!!!"},
    };
    for (const auto& [index, code] : cases) {
        std::string out;
        AppendVcdIdentifier(out, index);
        EXPECT_EQ(out, code) << index;
    }
}

TEST(VcdNames, SamplePeriods) {
    struct Good {
        const char* text;
        const char* timescale;
        uint64_t ticks;
    };
    // The timescale is the largest 1, 10 or 100 of a unit that divides the period: 2.5 ns is 25
    // ticks of 100 ps, and 1000 s is 10 ticks of 100 s. The last entry, 2^32 ticks, is the highest
    // count accepted here.
    const std::vector<Good> good = {
        {"1ns", "1 ns", 1},       {"10ns", "10 ns", 1},
        {"100ns", "100 ns", 1},   {"1us", "1 us", 1},
        {"1000ns", "1 us", 1},    {"8ns", "1 ns", 8},
        {" 20 ns ", "10 ns", 2},  {"2.5ns", "100 ps", 25},
        {"2.50ns", "100 ps", 25}, {"1fs", "1 fs", 1},
        {"1s", "1 s", 1},         {"1000s", "100 s", 10},
        {"0.001ms", "1 us", 1},   {"4294967296fs", "1 fs", 4294967296},
    };
    EXPECT_EQ(SamplePeriod{}.Timescale(), "1 ns");
    EXPECT_EQ(SamplePeriod{}.TicksPerSample(), 1u);
    for (const Good& g : good) {
        SamplePeriod p;
        std::string error;
        ASSERT_TRUE(ParseSamplePeriod(g.text, p, error)) << g.text << ": " << error;
        EXPECT_EQ(p.Timescale(), g.timescale) << g.text;
        EXPECT_EQ(p.TicksPerSample(), g.ticks) << g.text;
    }
    // Some of these are well formed but out of range: 0.5fs is no whole number of femtoseconds,
    // 18447s is about 1.8447e19 fs and exceeds 64 bits, and 4294967297fs needs one tick more than
    // the largest period accepted above.
    for (const char* bad :
         {"", "10", "ns", "10 xs", "10NS", "0ns", "0.0us", "-1ns", "0.5fs", "1.2.3ns", "1e3ns",
          "99999999999999999999s", "18447s", "4294967297fs", "10 ns x"}) {
        SamplePeriod p;
        // A rejected text must leave the period as it was, and the message must quote the text,
        // even an empty one.
        const uint64_t before = p.femtoseconds;
        std::string error;
        EXPECT_FALSE(ParseSamplePeriod(bad, p, error)) << bad;
        EXPECT_NE(error.find(std::string("\"") + bad + "\""), std::string::npos) << error;
        EXPECT_EQ(p.femtoseconds, before) << bad;
    }
}

TEST_F(VcdExport, BadPathsFailWithAMessageAndLeaveNoFile) {
    CKorvaneDoc doc;
    Fill(doc, {{u"a", 1, {0, 1}}});
    fs::create_directories(m_dir / "dir");
    // The first path has no parent directory; the second is itself a directory, which the writer
    // must neither replace nor remove.
    for (const fs::path& path : {m_dir / "no" / "such" / "out.vcd", m_dir / "dir"}) {
        std::string error;
        EXPECT_FALSE(CVcdWriter::Write(doc.Signals(), path.string(), error)) << path;
        EXPECT_NE(error.find(path.string()), std::string::npos) << error;
    }
    EXPECT_TRUE(fs::is_directory(m_dir / "dir"));
    EXPECT_EQ(Entries(), std::vector<std::string>{"dir"});
}

TEST_F(VcdExport, AFullDeviceFailsWithAMessage) {
    CKorvaneDoc doc;
    Fill(doc, {{u"a", 1, {0, 1}}});
    std::string error;
    // On Linux each write to /dev/full fails with ENOSPC, although opening it succeeds.
    EXPECT_FALSE(CVcdWriter::Write(doc.Signals(), "/dev/full", error));
    EXPECT_EQ(error, "Cannot write \"/dev/full\": " + std::string(std::strerror(ENOSPC)) + ".");
    // Guards against a writer that puts a regular file in the place of its target or deletes the
    // target after the failure.
    struct stat st {};
    ASSERT_EQ(::stat("/dev/full", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode)) << "the device stays a device";
}

// A child process whose files may not grow past a few KiB stands for a disk that fills up
// half-way through the dump.
TEST_F(VcdExport, AFileThatCannotGrowFailsAndLeavesTheOldFileAsItWas) {
    CKorvaneDoc doc;
    // 16384 different values make every sample a change with its own timestamp; the timestamps
    // alone exceed the 16 KiB limit set below.
    std::vector<uint32_t> counter(1 << 14);
    for (size_t i = 0; i < counter.size(); ++i) {
        counter[i] = static_cast<uint32_t>(i);
    }
    Fill(doc, {{u"count", 32, counter}});
    const fs::path path = m_dir / "kept.vcd";
    // The unnamed stream closes at the end of this statement, so "old" is on disk before the fork.
    std::ofstream(path) << "old";

    // The child has its own copy of memory, so its error text can reach the parent only through
    // this pipe.
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The limit cannot be raised again by an ordinary process, so it is set in the child alone.
    // The child leaves through _exit, which skips the exit handlers and the flushing of buffers
    // inherited from the test process.
    if (child == 0) {
        ::close(pipeFds[0]);
        // By default SIGXFSZ kills the process that passes the limit; when it is ignored, the
        // write fails with EFBIG and the writer can report it.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{16 * 1024, 16 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::string error;
        const bool ok = CVcdWriter::Write(doc.Signals(), path.string(), error);
        (void)!::write(pipeFds[1], error.data(), error.size());
        ::_exit(ok ? 0 : 1);
    }
    ::close(pipeFds[1]);
    // The parent has closed its own write end by now; otherwise read would never see the end of
    // the pipe and the loop would hang.
    std::string error;
    char buf[256];
    for (ssize_t n; (n = ::read(pipeFds[0], buf, sizeof buf)) > 0;) {
        error.append(buf, static_cast<size_t>(n));
    }
    ::close(pipeFds[0]);
    int status = 0;
    // Waits only after the pipe is drained, so the child cannot block on a full pipe while the
    // parent waits for it.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The exit status has meaning only after a normal exit; a child killed by a signal stops the
    // test here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << "the export reported success";
    EXPECT_EQ(error, "Cannot write \"" + path.string() + "\": " + std::strerror(EFBIG) + ".");
    EXPECT_EQ(ReadText(path), "old");
    EXPECT_EQ(Entries(), std::vector<std::string>{"kept.vcd"}) << "no temporary left behind";
}

} // namespace
