// SPDX-License-Identifier: GPL-3.0-or-later
// The console front end's Value Change Dump export as a user runs it, inside a private
// network namespace: from a simulated capture, from a saved document, and onto a disk that
// cannot take it.
#include "tests/model/VcdReader.h"
#include "tests/support/FileBytes.h"
#include "tests/support/NetNamespace.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class CliVcd : public testing::Test {
protected:
    void SetUp() override { fs::create_directories(m_dir / "out"); }

    // Runs the program in the test's folder; returns its exit status, standard error in err.
    int Cli(const std::string& args, std::string& err, const std::string& prefix = "") {
        const fs::path errFile = m_dir / "stderr";
        const int status =
            RunStatus("cd " + m_dir.string() + " && " + prefix + " " KORVANE_CLI " " + args +
                      " </dev/null >/dev/null 2>" + errFile.string());
        err = ReadFile(errFile);
        return status;
    }

    TempDir m_tmp;
    fs::path m_dir = m_tmp.Path();
};

TEST_F(CliVcd, CaptureBecomesADumpTheViewerConverterTakes) {
    std::string err;
    ASSERT_EQ(Cli("--simulate --captures 1 --save out/capture.KRVN --export-vcd out/capture.vcd "
                  "--sample-period 10ns",
                  err),
              0)
        << err;
    VcdDump dump;
    std::string error;
    ASSERT_TRUE(ReadVcd(ReadFile(m_dir / "out/capture.vcd"), dump, error)) << error;
    ASSERT_EQ(dump.vars.size(), 1u);
    EXPECT_EQ(dump.vars[0].reference, "all_bits");
    EXPECT_EQ(dump.vars[0].width, 32);
    EXPECT_EQ(dump.sections["$timescale"], "10 ns");
    EXPECT_EQ(dump.timestamps.back(), 4096u);
    EXPECT_GT(dump.changes[0].size(), 1u) << "the simulated capture is not constant";

    ASSERT_EQ(RunStatus("cd " + m_dir.string() +
                        " && vcd2fst out/capture.vcd out/capture.fst >/dev/null 2>&1"),
              0);
    EXPECT_GT(fs::file_size(m_dir / "out/capture.fst"), 0u);

    // A saved document converts without any network, to the same changes.
    ASSERT_EQ(Cli("--captures 0 --doc out/capture.KRVN --export-vcd out/again.vcd "
                  "--sample-period 10ns",
                  err),
              0)
        << err;
    VcdDump again;
    ASSERT_TRUE(ReadVcd(ReadFile(m_dir / "out/again.vcd"), again, error)) << error;
    EXPECT_EQ(again.timestamps, dump.timestamps);
    ASSERT_EQ(again.changes.size(), 1u);
    EXPECT_EQ(again.changes[0].size(), dump.changes[0].size());

    // A rate is a period too: 125 MHz is 8 ns, eight ticks of 1 ns per sample.
    ASSERT_EQ(Cli("--captures 0 --doc out/capture.KRVN --export-vcd out/rate.vcd "
                  "--sample-period 125MHz",
                  err),
              0)
        << err;
    VcdDump rate;
    ASSERT_TRUE(ReadVcd(ReadFile(m_dir / "out/rate.vcd"), rate, error)) << error;
    EXPECT_EQ(rate.sections["$timescale"], "1 ns");
    EXPECT_EQ(rate.timestamps.back(), 8u * 4096u);
}

TEST_F(CliVcd, WritesThatFailSayWhyAndLeaveNoFile) {
    std::string err;
    ASSERT_EQ(Cli("--simulate --captures 1 --save out/capture.KRVN -q", err), 0) << err;

    EXPECT_EQ(Cli("--captures 0 --doc out/capture.KRVN --export-vcd no/such/dir/capture.vcd", err),
              1);
    EXPECT_NE(err.find("korvane-cli: Cannot create \"no/such/dir/capture.vcd\""), std::string::npos)
        << err;

    // Files of this shell may not grow past a few KiB: the dump of a capture is larger.
    EXPECT_EQ(
        Cli("--captures 0 --doc out/capture.KRVN --export-vcd out/big.vcd", err, "ulimit -f 16;"),
        1);
    EXPECT_NE(err.find("korvane-cli: Cannot write \"out/big.vcd\": File too large."),
              std::string::npos)
        << err;
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(m_dir / "out")) {
        left.push_back(e.path().filename().string());
    }
    EXPECT_EQ(left, std::vector<std::string>{"capture.KRVN"}) << "no file and no temporary";
}

} // namespace
