// SPDX-License-Identifier: GPL-3.0-or-later
// The testbench and text exports line for line, their edge cases and failed writes.

#include "model/KorvaneDoc.h"
#include "model/TestbenchWriter.h"
#include "model/TextWriter.h"
#include "platform/Archive.h"
#include "tests/support/AllocationLimit.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Compares the VHDL testbench and the text table built from small documents with the exact
// characters expected. The expected testbench is put together from fixed blocks by Join and given
// CR LF line ends by Lines, with the declarations, slices and clocked values of each test in
// between. In the testbench the first signal carries the values and the others are slices of it,
// while the text table has a column for each signal. Later tests write to files, and the table of
// writers runs both exports through a failing write and through a field too wide to hold in
// memory.
std::string Lines(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) {
        out += line + "\r\n";
    }
    return out;
}

CSignal& AddSignal(CKorvaneDoc& doc, std::u16string name, int32_t numBits, int32_t firstBit,
                   int32_t radix) {
    CSignal& s = doc.AppendSignal();
    s.m_name = std::move(name);
    // The width comes before the first bit in this helper but after it in SetField. The signal has
    // no values until SetValues or Rederive gives it some.
    s.SetField(firstBit, numBits);
    s.m_radix = radix;
    return s;
}

void SetValues(CSignal& s, const std::vector<uint32_t>& values) {
    s.SetValues(values.data(), static_cast<int32_t>(values.size()));
}

// all_bits (32 bits, Hex) over the words 0x1234 and 0xFF00, and nib (bits 8..11).
void ExampleDocument(CKorvaneDoc& doc, int32_t nibRadix) {
    SetValues(*doc.Signals().front(), {0x1234, 0xFF00});
    CSignal& nib = AddSignal(doc, u"nib", 4, 8, nibRadix);
    // Takes the field from the first signal, so the words must be set before this: 0x1234 gives 2
    // and 0xFF00 gives 15.
    nib.Rederive();
}

std::string Testbench(const CKorvaneDoc& doc) {
    std::string text, error;
    EXPECT_TRUE(CTestbenchWriter::Build(doc.Signals(), text, error)) << error;
    return text;
}

std::string TextOf(const CKorvaneDoc& doc) {
    std::string text;
    // Unlike the testbench, the text export has no failure to report when building: an empty list
    // gives an empty text.
    CTextWriter::Build(doc.Signals(), text);
    return text;
}

// The text must match letter for letter, odd capitals included; VHDL ignores case, so aLL means
// the same as all.
const std::vector<std::string> Head = {
    "",
    "",
    "library ieee;",
    "use ieee.std_logic_1164.all;",
    "use ieee.numeric_std.aLL;",
    "",
    "",
    "entity TB is",
    "end entity;",
    "",
    "architecture SIM of TB is",
    "    signal Clk : std_logic := '0';",
    "    signal Reset : std_logic := '1';",
    "",
};

// The clock turns over every 5 ns, a period of 10 ns, and the reset is released after five of
// them. Slices of the first signal follow this block.
const std::vector<std::string> Begin = {
    "", "begin", "    Clk <= not Clk after 5 ns;", "    Reset <= '0' after 50 ns;", "",
};

const std::vector<std::string> ProcessHead = {"", "    SProc : process is", "    begin", ""};
// The bare wait stops the process for good; without it a VHDL process starts again from the top
// and would replay the values.
const std::vector<std::string> Tail = {"        wait;", "", "    end process;", "",
                                       "end architecture;"};

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> out;
    for (const auto& p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(TestbenchExport, TheExampleDocumentLineForLine) {
    CKorvaneDoc doc;
    ExampleDocument(doc, RadixHex);
    // The slice runs from bit 8 + 4 - 1 = 11 down to 8, and each 32-bit word is padded to eight
    // hex digits.
    const std::string expected = Lines(Join({
        Head,
        {"    signal all_bits : std_logic_vector(31 downto 0);",
         "    signal nib : std_logic_vector(3 downto 0);"},
        Begin,
        {"    nib <= all_bits(11 downto 8);"},
        ProcessHead,
        {"        wait until Clk='1';    all_bits <= x\"00001234\";",
         "        wait until Clk='1';    all_bits <= x\"0000FF00\";"},
        Tail,
    }));
    EXPECT_EQ(Testbench(doc), expected);
}

TEST(TestbenchExport, OneSignalWithoutValuesAndAOneBitSlice) {
    CKorvaneDoc doc;
    EXPECT_EQ(Testbench(doc), Lines(Join({Head,
                                          {"    signal all_bits : std_logic_vector(31 downto 0);"},
                                          Begin,
                                          ProcessHead,
                                          Tail})))
        << "no slices, and no clocked lines before wait";

    // One bit is declared as std_logic and picked by a single index, (5), not by a range such as
    // (5 downto 5), which would be a vector.
    CSignal& clk2 = AddSignal(doc, u"clk2", 1, 5, RadixHex);
    (void)clk2;
    const std::string text = Testbench(doc);
    // The line ends on both sides make this match a whole line and not part of a longer one.
    EXPECT_NE(text.find("\r\n    signal clk2 : std_logic;\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\n    clk2 <= all_bits(5);\r\n"), std::string::npos);
}

TEST(TestbenchExport, ValueLiteralsFitTheFirstSignalsDeclaration) {
    struct Case {
        int32_t numBits;
        int32_t radix;
        uint32_t value;
        const char* literal;
    };
    // A hex literal stands for four bits a digit, so it is expected for widths 4, 8 and 32 but not
    // for 5, where 0x11 becomes "10001". Width 36 also falls back to binary, padded with zeros
    // above the 32 bits a value has. One bit is a character in single quotes whatever the radix,
    // other radixes give binary, and a width of zero or less gives an empty string.
    const Case cases[] = {
        {32, RadixHex, 0x1234, "x\"00001234\""},
        {8, RadixHex, 0x0A, "x\"0A\""},
        {4, RadixHex, 0x5, "x\"5\""},
        {5, RadixHex, 0x11, "\"10001\""},
        {1, RadixHex, 1, "'1'"},
        {1, RadixBinary, 0, "'0'"},
        {1, RadixSigned, 1, "'1'"},
        {4, RadixBinary, 0x5, "\"0101\""},
        {8, RadixUnsigned, 0xFF, "\"11111111\""},
        {8, RadixSigned, 0x80, "\"10000000\""},
        {3, 7, 0x6, "\"110\""},
        {34, RadixBinary, 0xFFFFFFFF, "\"0011111111111111111111111111111111\""},
        {36, RadixHex, 0x1, "\"000000000000000000000000000000000001\""},
        {0, RadixHex, 0x1F, "\"\""},
        {-5, RadixBinary, 0x1F, "\"\""},
        {INT32_MIN, RadixBinary, 0x1F, "\"\""},
    };
    for (const Case& c : cases) {
        CKorvaneDoc doc;
        CSignal& first = *doc.Signals().front();
        first.SetField(0, c.numBits);
        first.m_radix = c.radix;
        SetValues(first, {c.value});
        // A name, the arrow and the literal up to the semicolon, so extra or lost digits do not
        // match.
        const std::string line =
            std::string("        wait until Clk='1';    all_bits <= ") + c.literal + ";\r\n";
        EXPECT_NE(Testbench(doc).find(line), std::string::npos)
            << c.numBits << " bits, radix " << c.radix << ": " << Testbench(doc);
    }
}

TEST(TestbenchExport, NamesGoThroughTheCodePage) {
    CKorvaneDoc doc;
    // The first accented letter is the single byte E9 in the code page; the second has no place
    // there and becomes a question mark. VHDL writes extended identifiers between backslashes.
    doc.Signals().front()->m_name = u"b\u00e9\u4e2d";
    const std::string text = Testbench(doc);
    // The replacement character makes it no identifier: it is written as an extended one.
    EXPECT_NE(text.find("    signal \\b\xe9?\\ : std_logic_vector(31 downto 0);\r\n"),
              std::string::npos)
        << text;
}

TEST(TestbenchExport, AnEmptyListIsAnImproperArgumentAndWritesNoFile) {
    TempDir dir;
    CKorvaneDoc doc;
    doc.RemoveAllSignals();
    std::string text = "stale", error;
    EXPECT_FALSE(CTestbenchWriter::Build(doc.Signals(), text, error));
    EXPECT_EQ(error, "Encountered an improper argument.");
    const std::string path = dir / "tb.vhd";
    error.clear();
    EXPECT_FALSE(CTestbenchWriter::Write(doc.Signals(), path, error));
    EXPECT_EQ(error, "Encountered an improper argument.");
    // The list is checked before the file is created, so a refused export leaves nothing behind.
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(Exports, WriteTheFileOrSayWhyNot) {
    TempDir dir;
    CKorvaneDoc doc;
    ExampleDocument(doc, RadixUnsigned);
    std::string error;
    const std::string tb = dir / "tb.vhd";
    ASSERT_TRUE(CTestbenchWriter::Write(doc.Signals(), tb, error)) << error;
    // The file must hold the same characters as the text built in memory, CR LF line ends
    // included.
    EXPECT_EQ(ReadFile(tb), Testbench(doc));
    const std::string txt = dir / "values.txt";
    ASSERT_TRUE(CTextWriter::Write(doc.Signals(), txt, error)) << error;
    EXPECT_EQ(ReadFile(txt), TextOf(doc));

    const std::string missing = dir / "no-such-folder/out";
    error.clear();
    EXPECT_FALSE(CTestbenchWriter::Write(doc.Signals(), missing, error));
    EXPECT_NE(error.find(missing), std::string::npos) << error;
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
    error.clear();
    EXPECT_FALSE(CTextWriter::Write(doc.Signals(), missing, error));
    EXPECT_NE(error.find(missing), std::string::npos) << error;

    // A write that fails after the file was created: the device is full.
    if (std::filesystem::exists("/dev/full")) {
        // The device opens normally and answers each write with an error, so the failure has to be
        // noticed while writing or closing.
        error.clear();
        EXPECT_FALSE(CTextWriter::Write(doc.Signals(), "/dev/full", error));
        EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
    }
}

TEST(TextExport, TheExampleDocumentLineForLine) {
    CKorvaneDoc doc;
    ExampleDocument(doc, RadixUnsigned);
    // The radix is applied per column: the first signal is hex with an x in front, the second
    // unsigned decimal.
    EXPECT_EQ(TextOf(doc), "all_bits,nib\r\nx00001234,2\r\nx0000FF00,15\r\n");
}

TEST(TextExport, EdgeCases) {
    CKorvaneDoc doc;
    EXPECT_EQ(TextOf(doc), "all_bits\r\n") << "a last signal without values: header only";

    doc.RemoveAllSignals();
    EXPECT_EQ(TextOf(doc), "") << "an empty document: an empty file";

    // The comma in this name is written as it is, so the header seems to have one column more than
    // the rows.
    CSignal& a = AddSignal(doc, u"a,b", 2, 0, RadixBinary);
    // In the expected text the string is broken after \xfc, because the b and e that follow are
    // hex digits and would be read as part of the escape.
    CSignal& u = AddSignal(doc, u"\u00fcber\u4e2d", 8, 0, 7);
    CSignal& z = AddSignal(doc, u"z", 0, 0, RadixBinary);
    CSignal& s = AddSignal(doc, u"s", 8, 0, RadixSigned);
    SetValues(a, {1, 2, 3});
    SetValues(u, {4, 5, 6});
    SetValues(z, {1, 2, 3});
    // Read as eight-bit two's complement these are -1, 127 and -128.
    SetValues(s, {0xFF, 0x7F, 0x80});
    // The unknown radix follows a non-empty field: its field is empty, not a repeat of that.
    EXPECT_EQ(TextOf(doc), "a,b,\xfc"
                           "ber?,z,s\r\n01,,,-1\r\n10,,,127\r\n11,,,-128\r\n")
        << "no quoting; zero-width and unknown radix give empty fields";
}

TEST(TextExport, ASignalWithFewerValuesThanTheLastGivesEmptyFields) {
    CKorvaneDoc doc;
    SetValues(*doc.Signals().front(), {0xA});
    CSignal& frozen = AddSignal(doc, u"frozen", 4, 0, RadixHex);
    CSignal& none = AddSignal(doc, u"none", 4, 0, RadixHex);
    (void)none;
    // The last signal sets the number of rows, here three. The others run out after one, two and
    // no values, and their commas stay so that the columns keep their places.
    CSignal& last = AddSignal(doc, u"last", 4, 0, RadixUnsigned);
    SetValues(frozen, {1, 2});
    SetValues(last, {7, 8, 9});
    EXPECT_EQ(TextOf(doc), "all_bits,frozen,none,last\r\nx0000000A,x1,,7\r\n,x2,,8\r\n,,,9\r\n");
}

// Each export, written to a file, as a table: its name and how it writes path.
struct Writer {
    const char* what;
    // Takes the signals, the path and the error text, and returns whether the file was written.
    // Both exports have this signature, so one loop can test them.
    bool (*write)(const SignalList&, const std::string&, std::string&);
};
const Writer Writers[] = {{"testbench", &CTestbenchWriter::Write}, {"text", &CTextWriter::Write}};

TEST(Exports, AFailedWriteLeavesTheOldFileAndNoTemporaryAndSaysWhy) {
    CKorvaneDoc doc;
    // Even the shorter text rows take 11 bytes each, over a million in all, so the 64 KiB limit is
    // hit well before the end.
    std::vector<uint32_t> values(100000);
    for (size_t i = 0; i < values.size(); ++i) {
        values[i] = static_cast<uint32_t>(i * 2654435761u);
    }
    SetValues(*doc.Signals().front(), values);
    for (const Writer& w : Writers) {
        SCOPED_TRACE(w.what);
        // A new folder for each export, so that the count of entries at the end concerns this one
        // alone.
        TempDir dir;
        const std::string path = dir / "export";
        // The stream is a temporary and closes at the end of this statement, so the old content is
        // on disk before the fork.
        std::ofstream(path) << "old";
        // A child whose files may not grow past 64 KiB: the export fails half-way, as on a
        // full disk, and the child tells by its exit status whether that was reported.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // By default this signal ends the process. Ignored, it lets the write fail with "File
            // too large", which is the error the export should pass on.
            std::signal(SIGXFSZ, SIG_IGN);
            // Set in the child, so the parent can go on writing files of any size.
            const rlimit limit{64 * 1024, 64 * 1024};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            std::string error;
            // The child then leaves through _exit, which skips the exit handlers and buffered
            // output it inherited from the test program.
            const bool written = w.write(doc.Signals(), path, error);
            ::_exit(written ? 1
                    : error.find(path) != std::string::npos &&
                            error.find("File too large") != std::string::npos
                        ? 0
                        : 2);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // A child ended by a signal has no exit status to read, so this is checked first.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "1: reported as written, 2: not said why";
        EXPECT_EQ(ReadFile(path), "old");
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                                std::filesystem::directory_iterator()),
                  1)
            << "no temporary left behind";
    }
}

TEST(Exports, MemoryDoesNotGrowWithTheWidthOfAField) {
    // A 57-byte document: one Binary signal, 2147483647 bits wide, with one value. Each export
    // writes a field of that many characters; this program refuses allocations beyond
    // AllocationLimit, so only a stream gets through.
    const std::vector<uint8_t> bytes = {
        0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, // version 1, one signal
        0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, // record version, one value
        0x05, 0x00, 0x00, 0x00, 0xFF, 0xFE, 0xFF, 0x00, // the value 5, an empty name
        0xFF, 0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x00, 0x00, // 2147483647 bits from bit 0
        0x00, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, // flags, theme 1
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, // not analog, min 0, max 1024 ...
        0x00, 0x32, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, // ... height 50, Binary
        0x00,
    };
    CKorvaneDoc doc;
    CArchive ar{std::span<const uint8_t>(bytes)};
    ASSERT_TRUE(doc.Serialize(ar) && !ar.Failed());
    // Makes sure that the reader took the width as it stands; if it had been cut down, the exports
    // below would have little to write.
    ASSERT_EQ(doc.Signals().front()->NumBits(), 2147483647);
    ASSERT_EQ(doc.Signals().front()->m_radix, RadixBinary);
    // Counted after loading, so the check at the end concerns the exports alone.
    const size_t refusedBefore = RefusedAllocations();
    for (const Writer& w : Writers) {
        std::string error;
        bool written = false;
        // The null device swallows the two thousand million characters without using disk space.
        EXPECT_NO_THROW(written = w.write(doc.Signals(), "/dev/null", error)) << w.what;
        EXPECT_TRUE(written) << w.what << ": " << error;
    }
    // A refused allocation counts even if the export caught it and went on.
    EXPECT_EQ(RefusedAllocations(), refusedBefore);
}

} // namespace
