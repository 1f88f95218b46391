// The console front end as a user runs it, inside a private network namespace.
#include "sim/SimAnalyzer.h"
#include "tests/support/NetNamespace.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Runs the console program through the shell and judges it by its exit status, its two output
// streams and the files it leaves. Each test gets its own temporary directory; Cli() builds and
// runs the command there, then loads both streams into a CliRun. A later Cli() call in the same
// test overwrites the stream files, but earlier results stay valid as strings.
struct CliRun {
    int status = -1;
    std::string out, err;
};

// A file that cannot be opened gives an empty string, not an error.
std::string ReadFile(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

class CliTest : public testing::Test {
protected:
    // `prefix` lands before the program, so a wrapper such as timeout can run it. The shell splits
    // `args`, so paths in it must hold no spaces.
    CliRun Cli(const std::string& args, const std::string& prefix = "") {
        CliRun r;
        fs::path out = m_dir / "stdout", err = m_dir / "stderr";
        std::string cmd = prefix + " " KORVANE_CLI " " + args + " </dev/null >" + out.string() +
                          " 2>" + err.string();
        r.status = RunStatus(cmd);
        r.out = ReadFile(out);
        r.err = ReadFile(err);
        return r;
    }
    std::string P(const char* name) const { return (m_dir / name).string(); }

    TempDir m_tmp;
    // Initialized from m_tmp, so it must stay declared after it.
    fs::path m_dir = m_tmp.Path();
};

// Splits at \n only: a \r stays on its line, and a final newline adds no empty line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream s(text);
    for (std::string line; std::getline(s, line);)
        lines.push_back(line);
    return lines;
}

TEST_F(CliTest, SimulatedRunReportsCapturesAndWritesAllThreeFiles) {
    CliRun r = Cli("--simulate --captures 2 --save " + P("cap.KRVN") + " --export-text " +
                   P("cap.txt") + " --export-testbench " + P("cap.vhd"));
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 2u) << r.out;
    // Matches SimOptions' defaults: 2^12 = 4096 samples of 2^2 = 4 bytes, or 32 bits.
    const std::regex line(R"(capture number=\d+ samples=4096 bits=32 trigger=2048)");
    for (const std::string& l : lines)
        EXPECT_TRUE(std::regex_match(l, line)) << l;
    EXPECT_NE(r.err.find("Select FPGA"), std::string::npos) << "the chooser is shown";

    // The new document's all_bits signal now carries the last capture.
    EXPECT_EQ(fs::file_size(P("cap.KRVN")), 69u + 4096u * 4u);
    std::vector<std::string> text = Lines(ReadFile(P("cap.txt")));
    // One heading and a line per sample: 1 + 4096.
    ASSERT_EQ(text.size(), 4097u);
    EXPECT_EQ(text[0], "all_bits\r");
    EXPECT_TRUE(std::regex_match(text[1], std::regex(R"(x[0-9A-F]{8}\r)"))) << text[1];
    std::string vhd = ReadFile(P("cap.vhd"));
    EXPECT_NE(vhd.find("entity TB is\r\n"), std::string::npos);

    // A saved document converts without any network activity.
    CliRun c = Cli("--captures 0 --doc " + P("cap.KRVN") + " --export-text " + P("again.txt"));
    ASSERT_EQ(c.status, 0) << c.err;
    EXPECT_EQ(c.out, "");
    // Two unreadable files would also compare equal, but cap.txt has already shown its 4097 lines.
    EXPECT_EQ(ReadFile(P("again.txt")), ReadFile(P("cap.txt")));
}

TEST_F(CliTest, GivenAnalyzerWithTrigNowSendsOnlyTriggerCommands) {
    SimOptions o;
    // With discovery unanswered, the simulator is reachable only through the address passed below.
    o.discoveryPort = 0;
    SimAnalyzer sim(o);
    ASSERT_TRUE(sim.Start());
    CliRun r = Cli("--analyzer 127.0.0.1:" + std::to_string(sim.CommandPort()) +
                   " --trig-now --captures 3 -q");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Lines(r.out).size(), 3u);
    std::vector<SimEvent> commands = sim.Commands();
    // A lower bound, since more commands than captures may be sent.
    ASSERT_GE(commands.size(), 3u);
    for (const SimEvent& e : commands)
        EXPECT_EQ(e.bytes, (std::vector<uint8_t>{0xE2, 0xC1}));
    sim.Stop();
}

TEST_F(CliTest, InterruptRunsTheExitSequenceAndKeepsWhatWasCaptured) {
    // With no --captures limit, the run lasts until timeout sends SIGINT after 4 seconds;
    // --preserve-status passes on the program's own exit status instead of timeout's 124.
    CliRun r = Cli("--simulate --save " + P("int.KRVN"), "timeout --preserve-status -s INT 4");
    // 128 + 2, the shell convention for SIGINT.
    EXPECT_EQ(r.status, 130) << r.err;
    EXPECT_FALSE(Lines(r.out).empty());
    EXPECT_NE(r.err.find("interrupted"), std::string::npos) << r.err;
    EXPECT_EQ(fs::file_size(P("int.KRVN")), 69u + 4096u * 4u);
}

TEST_F(CliTest, FilesThatCannotBeReadOrWrittenFailLoudly) {
    CliRun missing = Cli("--captures 0 --doc " + P("missing.KRVN"));
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("missing.KRVN"), std::string::npos) << missing.err;

    // The explicit length keeps the zero bytes, where a plain C string would end after the first
    // byte. The temporary stream closes with the statement, before the program reads the file.
    std::ofstream(P("garbage.KRVN"), std::ios::binary) << std::string("\x01\0\0\0\x05", 5);
    CliRun garbage = Cli("--captures 0 --doc " + P("garbage.KRVN"));
    EXPECT_EQ(garbage.status, 1);
    EXPECT_NE(garbage.err.find("Unexpected file format."), std::string::npos) << garbage.err;

    const std::string nowhere = P("no/such/dir/out");
    for (const char* option : {"--save", "--export-text", "--export-testbench"}) {
        CliRun r = Cli(std::string("--captures 0 ") + option + " " + nowhere);
        EXPECT_EQ(r.status, 1) << option;
        EXPECT_NE(r.err.find("korvane-cli:"), std::string::npos) << option << r.err;
    }
}

} // namespace
