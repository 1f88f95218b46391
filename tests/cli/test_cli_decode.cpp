// SPDX-License-Identifier: GPL-3.0-or-later
// korvane-cli decodes a saved document's lines as a user runs it: annotations written a line
// each, stacks the decoders refuse stopped before anything runs, a decoder that breaks down
// reported beside the others, and the same annotations sigrok-cli prints for the document's
// own value change dump.

#include "model/KorvaneDoc.h"
#include "tests/support/FileBytes.h"
#include "tests/support/SerialLines.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Saves the drawn lines as a document: the whole word first, as a new document has it (or
// not), then one signal of one bit for each named line.
void SaveDocument(const std::string& path, const CLineWriter& lines,
                  const std::vector<std::pair<std::u16string, int>>& named, bool wholeWord = true) {
    CKorvaneDoc doc;
    const std::vector<uint32_t>& words = lines.Words();
    if (!wholeWord)
        doc.RemoveAllSignals();
    else
        doc.Signals().front()->SetValues(words.data(), static_cast<int32_t>(words.size()));
    for (const auto& [name, bit] : named) {
        CSignal* s = &doc.AppendSignal();
        s->m_name = name;
        s->SetField(bit, 1);
        std::vector<uint32_t> values;
        for (uint32_t w : words)
            values.push_back((w >> bit) & 1u);
        s->SetValues(values.data(), static_cast<int32_t>(values.size()));
    }
    std::string error;
    ASSERT_TRUE(doc.OnSaveDocument(path, error)) << error;
}

class CliDecode : public testing::Test {
protected:
    void SetUp() override {
        // I2C on bits 1 and 2: a write of two bytes to an EEPROM, then one nobody acknowledges.
        const I2cBits bits{1, 2};
        CLineWriter lines;
        lines.Hold(10);
        I2cStart(lines, bits, 5);
        I2cByte(lines, bits, 0x50 << 1, true, 5);
        I2cByte(lines, bits, 0x02, true, 5);
        I2cByte(lines, bits, 0xAB, true, 5);
        I2cByte(lines, bits, 0xCD, true, 5);
        I2cStop(lines, bits, 5);
        lines.Hold(20);
        I2cStart(lines, bits, 5);
        I2cByte(lines, bits, 0x21 << 1, false, 5);
        I2cStop(lines, bits, 5);
        lines.Hold(20);
        SaveDocument(m_tmp / "i2c.KRVN", lines, {{u"scl", 1}, {u"sda", 2}});
        SaveDocument(m_tmp / "lines.KRVN", lines, {{u"scl", 1}, {u"sda", 2}}, false);
    }

    // Runs the program in the test's folder with env before it; returns its exit status,
    // standard output and standard error.
    int Cli(const std::string& args, std::string& out, std::string& err,
            const std::string& env = "") {
        const int rc = std::system(("cd " + m_tmp.Path().string() + " && " + env +
                                    " " KORVANE_CLI " " + args + " </dev/null >stdout 2>stderr")
                                       .c_str());
        out = ReadFile(m_tmp.Path() / "stdout");
        err = ReadFile(m_tmp.Path() / "stderr");
        return rc != -1 && WIFEXITED(rc) ? WEXITSTATUS(rc) : 128;
    }
    int Cli(const std::string& args, std::string& err) {
        std::string out;
        return Cli(args, out, err);
    }
    std::string Read(const std::string& name) { return ReadFile(m_tmp.Path() / name); }
    bool Exists(const std::string& name) { return fs::exists(m_tmp.Path() / name); }

    TempDir m_tmp;
};

TEST_F(CliDecode, StackedDecodersWriteOneAnnotationALine) {
    std::string err;
    ASSERT_EQ(Cli("--captures 0 --doc i2c.KRVN --decode i2c:scl=1:sda=2,eeprom24xx "
                  "--export-annotations a.txt",
                  err),
              0)
        << err;
    const std::vector<std::string> lines = Lines(Read("a.txt"));
    const std::regex form(R"(\d+-\d+ (i2c|eeprom24xx): [a-z0-9-]+: .*)");
    for (const std::string& line : lines)
        EXPECT_TRUE(std::regex_match(line, form)) << line;
    auto has = [&](const std::string& tail) {
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.size() >= tail.size() &&
                   l.compare(l.size() - tail.size(), tail.size(), tail) == 0;
        });
    };
    EXPECT_TRUE(has(" i2c: address-write: Address write: 50"));
    EXPECT_TRUE(has(" i2c: data-write: Data write: CD"));
    EXPECT_TRUE(has(" i2c: address-write: Address write: 21"));
    EXPECT_TRUE(has(" i2c: nack: NACK"));
    EXPECT_TRUE(has(" eeprom24xx: page-write: Page write (addr=02, 2 bytes): AB CD"));
    EXPECT_NE(err.find("annotations written to a.txt"), std::string::npos) << err;
}

TEST_F(CliDecode, RefusedStacksStopTheRunWithTheReason) {
    const struct {
        const char* args;
        const char* says;
    } cases[] = {
        {"--decode i2c:scl=1 --export-annotations a.txt",
         "korvane-cli: --decode i2c:scl=1: i2c refused its channels\n"
         "  Required channel 'sda' (index 1) was not specified.\n"},
        {"--decode i2c:scl=1:sda=2:address_format=odd --export-annotations a.txt",
         "korvane-cli: --decode i2c:scl=1:sda=2:address_format=odd: i2c: option "
         "'address_format' cannot be 'odd'; it takes shifted, unshifted\n"},
        {"--decode uart:rx=0:baudrate=fast --export-annotations a.txt",
         "uart refused its options\n"
         "  Option 'baudrate' should have the same type as the default value.\n"},
        {"--decode uart:rx=0 --export-annotations a.txt",
         "korvane-cli: --decode uart:rx=0: uart needs a sample rate, and the capture has no "
         "sample period (give it one with --sample-period)\n"},
        {"--decode i2c:scl=1:sda=2 --decode nosuch:a=1 --export-annotations a.txt",
         "korvane-cli: --decode nosuch:a=1: there is no decoder 'nosuch'\n"},
        {"--decode i2c:scl=1:sda=40 --export-annotations a.txt",
         "channel sda of i2c is '40'; a channel is a bit of the sample word, 0 to 31"},
        {"--decode i2c:scl=1:sda --export-annotations a.txt",
         "'sda' of decoder i2c is not a setting KEY=VALUE"},
        {"--decode i2c:scl=1:sda=2", "--decode writes what it finds with --export-annotations"},
        {"--find-annotation x", "--find-annotation requires --decode"},
        {"--export-annotations a.txt", "--export-annotations requires --decode"},
        {"--decode i2c:scl=1:sda=2 --export-annotations ''",
         "--export-annotations needs a file name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        std::string err;
        EXPECT_EQ(Cli(std::string("--captures 0 --doc i2c.KRVN ") + c.args, err), 2);
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
        EXPECT_FALSE(Exists("a.txt"));
    }
}

// --find-annotation prints the matching annotations as the export writes them: a substring in
// any case, a regular expression after '/', and a wrong expression refused before decoding.
TEST_F(CliDecode, FindAnnotationPrintsTheMatchesInTheExportForm) {
    std::string out, err;
    ASSERT_EQ(Cli("--captures 0 --doc i2c.KRVN --decode i2c:scl=1:sda=2 --export-annotations "
                  "a.txt --find-annotation 'data WRITE: a'",
                  out, err),
              0)
        << err;
    const std::vector<std::string> all = Lines(Read("a.txt"));
    std::vector<std::string> want;
    std::copy_if(all.begin(), all.end(), std::back_inserter(want), [](const std::string& l) {
        return l.find(": Data write: AB") != std::string::npos;
    });
    ASSERT_EQ(want.size(), 1u);
    EXPECT_EQ(Lines(out), want);

    ASSERT_EQ(Cli("--captures 0 --doc i2c.KRVN --decode i2c:scl=1:sda=2 "
                  "--find-annotation '/^Address (read|write): [25]'",
                  out, err),
              0)
        << err;
    const std::vector<std::string> found = Lines(out);
    ASSERT_EQ(found.size(), 2u) << out;
    EXPECT_NE(found[0].find("i2c: address-write: Address write: 50"), std::string::npos);
    EXPECT_NE(found[1].find("i2c: address-write: Address write: 21"), std::string::npos);

    EXPECT_EQ(Cli("--captures 0 --doc i2c.KRVN --decode i2c:scl=1:sda=2 "
                  "--find-annotation '/(unclosed'",
                  out, err),
              2);
    EXPECT_NE(err.find("Not a regular expression: \"(unclosed\""), std::string::npos) << err;
}

// The tests' own decoder raises at the second rising edge of its line: the run reports it,
// keeps what it gave before, and decodes the other stack in full.
TEST_F(CliDecode, ADecoderThatRaisesFailsTheRunNotTheOthers) {
    const std::string decoders = "SIGROKDECODE_DIR=" KORVANE_TEST_DECODERS;
    std::string out, err;
    ASSERT_EQ(Cli("--captures 0 --doc i2c.KRVN --decode raiser:line=1 --decode i2c:scl=1:sda=2 "
                  "--export-annotations a.txt",
                  out, err, decoders),
              1);
    EXPECT_NE(err.find("korvane-cli: --decode raiser:line=1: raiser stopped with an error"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("ValueError"), std::string::npos) << err;
    const std::vector<std::string> lines = Lines(Read("a.txt"));
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines[0].find(" raiser: edge: edge"), std::string::npos) << lines[0];
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) {
                                return l.find(" i2c: stop: Stop") != std::string::npos;
                            }),
              2);

    ASSERT_EQ(Cli("--list-decoders", out, err, decoders), 0) << err;
    EXPECT_NE(out.find("\nraiser "), std::string::npos);
    const std::vector<std::string> listed = Lines(out);
    EXPECT_GT(listed.size(), 50u);
    EXPECT_TRUE(std::is_sorted(listed.begin(), listed.end()));
    EXPECT_NE(out.find("\nuart "), std::string::npos);
    EXPECT_TRUE(std::regex_search(out, std::regex(R"(\ni2c +I²C \(Inter-Integrated Circuit\)\n)")))
        << out;
}

// A closed terminal during a decode ends it at the chunk in hand: the annotations so far are
// written, and the exit status is 128 + SIGHUP. The tests' dawdler takes 10 s over these
// samples, so the signal comes while it decodes.
TEST_F(CliDecode, SighupDuringADecodeWritesWhatWasDecoded) {
    CLineWriter lines;
    lines.Hold(1000000);
    SaveDocument(m_tmp / "long.KRVN", lines, {});
    const std::string err = m_tmp / "stderr";
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const std::string cmd = "cd " + m_tmp.Path().string() +
                                " && SIGROKDECODE_DIR=" KORVANE_TEST_DECODERS " exec " KORVANE_CLI
                                " --captures 0 --doc long.KRVN --decode dawdler:line=0"
                                " --export-annotations a.txt </dev/null >/dev/null 2>stderr";
        execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // The decode has begun once it is announced, and the handlers are in place long before.
    for (int step = 0; step < 3000 && ReadFile(err).find("decoding") == std::string::npos; ++step)
        usleep(10 * 1000);
    kill(pid, SIGHUP);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGHUP) << ReadFile(err);
    EXPECT_NE(ReadFile(err).find("decoding interrupted"), std::string::npos) << ReadFile(err);
    EXPECT_TRUE(Exists("a.txt"));
    EXPECT_LT(Lines(Read("a.txt")).size(), 999u) << "ended before the end";
}

// The sample period given on the command line is the decoders' sample rate.
TEST_F(CliDecode, UartAtTheGivenSamplePeriodSpellsTheText) {
    CLineWriter lines;
    UartText(lines, 0, "Hello", 1e6 / 115200);
    SaveDocument(m_tmp / "UART.KRVN", lines, {{u"rx", 0}});
    std::string err;
    ASSERT_EQ(Cli("--captures 0 --doc UART.KRVN --sample-period 1us "
                  "--decode uart:rx=0:baudrate=115200:format=ascii --export-annotations a.txt",
                  err),
              0)
        << err;
    std::string spelt;
    for (const std::string& line : Lines(Read("a.txt"))) {
        const std::string data = " uart: rx-data: ";
        const size_t at = line.find(data);
        if (at != std::string::npos)
            spelt += line.substr(at + data.size());
    }
    EXPECT_EQ(spelt, "Hello");
}

// sigrok-cli reads the document's own value change dump and prints what its decoders make of
// it: the same annotations, at the same samples, in the same order. (Its dump reader stops at
// the first value of a bus, so the document is made of one-bit lines only.)
TEST_F(CliDecode, AgreesWithSigrokCliOnTheDocumentsDump) {
    std::string err;
    ASSERT_EQ(Cli("--captures 0 --doc lines.KRVN --export-vcd lines.vcd --sample-period 1us "
                  "--decode i2c:scl=1:sda=2,eeprom24xx --export-annotations ours.txt",
                  err),
              0)
        << err;
    ASSERT_EQ(std::system(("cd " + m_tmp.Path().string() +
                           " && sigrok-cli -I vcd -i lines.vcd -P i2c:scl=scl:sda=sda,eeprom24xx "
                           "--protocol-decoder-samplenum >theirs.txt 2>theirs.err")
                              .c_str()),
              0)
        << Read("theirs.err");
    // "START-END DECODER: CLASS: TEXT" against "START-END DECODER-1: TEXT".
    const std::regex ours(R"((\d+-\d+) ([a-z0-9_]+): [a-z0-9-]+: (.*))");
    const std::regex theirs(R"((\d+-\d+) ([a-z0-9_]+)-1: (.*))");
    auto read = [](const std::string& text, const std::regex& form) {
        std::vector<std::string> out;
        for (const std::string& line : Lines(text)) {
            std::smatch m;
            EXPECT_TRUE(std::regex_match(line, m, form)) << line;
            out.push_back(m[1].str() + " " + m[2].str() + ": " + m[3].str());
        }
        return out;
    };
    const std::vector<std::string> a = read(Read("ours.txt"), ours);
    const std::vector<std::string> b = read(Read("theirs.txt"), theirs);
    EXPECT_GT(a.size(), 50u);
    EXPECT_EQ(a, b);

    // A UART line with a frame error among its bytes, at the rate of the dump's timescale.
    CLineWriter uart;
    UartText(uart, 0, "Agree", 1e6 / 115200);
    UartFrame(uart, 0, '?', 1e6 / 115200, false);
    UartText(uart, 0, "!", 1e6 / 115200);
    SaveDocument(m_tmp / "uart.KRVN", uart, {{u"rx", 0}}, false);
    ASSERT_EQ(Cli("--captures 0 --doc uart.KRVN --export-vcd uart.vcd --sample-period 1us "
                  "--decode uart:rx=0:baudrate=115200:format=ascii --export-annotations ours.txt",
                  err),
              0)
        << err;
    ASSERT_EQ(std::system(("cd " + m_tmp.Path().string() +
                           " && sigrok-cli -I vcd -i uart.vcd -P "
                           "uart:rx=rx:baudrate=115200:format=ascii "
                           "--protocol-decoder-samplenum >theirs.txt 2>theirs.err")
                              .c_str()),
              0)
        << Read("theirs.err");
    const std::vector<std::string> c = read(Read("ours.txt"), ours);
    EXPECT_GT(c.size(), 30u);
    EXPECT_TRUE(std::any_of(c.begin(), c.end(), [](const std::string& l) {
        return l.find(" uart: Frame error") != std::string::npos;
    }));
    EXPECT_EQ(c, read(Read("theirs.txt"), theirs));
}

} // namespace

// A document with buses (the whole word among them) reaches sigrok-cli only as one wire a bit:
// its dump reader refuses a bus and then reads no channel at all.
TEST_F(CliDecode, SigrokCliDecodesTheBitsOfADumpWithBuses) {
    CLineWriter uart;
    UartText(uart, 3, "Bits", 1e6 / 115200);
    SaveDocument(m_tmp / "buses.KRVN", uart, {{u"rx", 3}});
    std::string err;
    for (const bool bits : {false, true}) {
        SCOPED_TRACE(bits ? "one wire per bit" : "buses kept");
        ASSERT_EQ(Cli(std::string("--captures 0 --doc buses.KRVN --export-vcd buses.vcd "
                                  "--sample-period 1us") +
                          (bits ? " --vcd-bits" : ""),
                      err),
                  0)
            << err;
        // The whole word's bit 3 and the one-bit signal on it are the same line.
        for (const char* channel : {"all_bits_3", "rx"}) {
            std::system(("cd " + m_tmp.Path().string() +
                         " && sigrok-cli -I vcd -i buses.vcd -P uart:rx=" + channel +
                         ":baudrate=115200:format=ascii -A uart=rx-data >theirs.txt 2>&1")
                            .c_str());
            std::string text;
            for (const std::string& line : Lines(Read("theirs.txt")))
                if (line.rfind("uart-1: ", 0) == 0)
                    text += line.substr(8);
            EXPECT_EQ(text, bits ? "Bits" : "") << channel << ": " << Read("theirs.txt");
        }
    }
}

// A session file of sigrok's demo device opens as a document and decodes as sigrok-cli decodes
// the same file: the same annotations at the same samples.
TEST_F(CliDecode, ADemoDeviceSessionDecodesAsSigrokCliDecodesIt) {
    ASSERT_EQ(std::system(("cd " + m_tmp.Path().string() +
                           " && sigrok-cli -d demo --samples 20000 -o demo.sr 2>demo.err")
                              .c_str()),
              0)
        << Read("demo.err");
    std::string err;
    ASSERT_EQ(Cli("--captures 0 --doc demo.sr --decode uart:rx=0:baudrate=9600 "
                  "--export-annotations ours.txt --export-text demo.txt",
                  err),
              0)
        << err;
    EXPECT_NE(err.find("5 analog channels were left out"), std::string::npos) << err;
    EXPECT_EQ(Lines(Read("demo.txt")).front(), "all_bits,D0,D1,D2,D3,D4,D5,D6,D7\r");
    ASSERT_EQ(std::system(("cd " + m_tmp.Path().string() +
                           " && sigrok-cli -i demo.sr -P uart:rx=D0:baudrate=9600 "
                           "--protocol-decoder-samplenum >theirs.txt 2>theirs.err")
                              .c_str()),
              0)
        << Read("theirs.err");
    const std::regex ours(R"((\d+-\d+) ([a-z0-9_]+): [a-z0-9-]+: (.*))");
    const std::regex theirs(R"((\d+-\d+) ([a-z0-9_]+)-1: (.*))");
    auto read = [](const std::string& text, const std::regex& form) {
        std::vector<std::string> out;
        for (const std::string& line : Lines(text)) {
            std::smatch m;
            if (std::regex_match(line, m, form))
                out.push_back(m[1].str() + " " + m[2].str() + ": " + m[3].str());
        }
        return out;
    };
    const std::vector<std::string> a = read(Read("ours.txt"), ours);
    EXPECT_GT(a.size(), 10u);
    EXPECT_EQ(a, read(Read("theirs.txt"), theirs));
}
