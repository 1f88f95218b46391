// SPDX-License-Identifier: GPL-3.0-or-later
// korvane-cli keeps the file beside the documents it reads and saves: the period it is given
// is written beside the saved document, and read back from beside the one it converts.
#include "model/KorvaneDoc.h"
#include "tests/model/VcdReader.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;

class CliSidecar : public testing::Test {
protected:
    void SetUp() override {
        CKorvaneDoc doc;
        const uint32_t values[] = {0, 0, 1, 1, 2, 3, 3, 3};
        doc.Signals().front()->SetValues(values, 8);
        std::string error;
        ASSERT_TRUE(doc.OnSaveDocument((m_dir / "in.KRVN").string(), error)) << error;
    }

    // Converts a document without any network; returns the exit code, standard error in err.
    int Cli(const std::string& args, std::string& err, const std::string& before = "") {
        const std::string command = "cd " + m_dir.string() + " && " + before +
                                    KORVANE_CLI " --captures 0 " + args +
                                    " </dev/null >/dev/null 2>stderr";
        const int status = std::system(command.c_str());
        err = ReadFile(m_dir / "stderr");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    TempDir m_tmp;
    fs::path m_dir = m_tmp.Path();
};

TEST_F(CliSidecar, ThePeriodGoesBesideTheSavedDocumentAndComesBack) {
    std::string err;
    // With nothing to put beside it, a run writes only what it was asked for.
    ASSERT_EQ(Cli("--doc in.KRVN --save plain.KRVN -q", err), 0) << err;
    EXPECT_FALSE(fs::exists(m_dir / "plain.KRVN.korvane"));

    ASSERT_EQ(Cli("--doc in.KRVN --save out.KRVN --sample-period 10ns -q", err), 0) << err;
    // The document's bytes are those of the same document saved without anything beside it.
    EXPECT_EQ(ReadFile(m_dir / "out.KRVN"), ReadFile(m_dir / "in.KRVN"));
    const std::string side = ReadFile(m_dir / "out.KRVN.korvane");
    EXPECT_NE(side.find("\"version\": 1"), std::string::npos) << side;
    EXPECT_NE(side.find("\"samplePeriodSeconds\": 1e-08"), std::string::npos) << side;
    EXPECT_NE(side.find("\"marker1\": -1"), std::string::npos) << side;

    // Converted again without --sample-period: the period beside it is the dump's timescale.
    ASSERT_EQ(Cli("--doc out.KRVN --export-vcd out.vcd -q", err), 0) << err;
    VcdDump dump;
    std::string error;
    ASSERT_TRUE(ReadVcd(ReadFile(m_dir / "out.vcd"), dump, error)) << error;
    EXPECT_EQ(dump.sections["$timescale"], "10 ns");
    // The command line's period is the one asked for now.
    ASSERT_EQ(Cli("--doc out.KRVN --export-vcd rate.vcd --sample-period 125MHz -q", err), 0) << err;
    ASSERT_TRUE(ReadVcd(ReadFile(m_dir / "rate.vcd"), dump, error)) << error;
    EXPECT_EQ(dump.sections["$timescale"], "1 ns");
    EXPECT_EQ(dump.timestamps.back(), 64u);
}

TEST_F(CliSidecar, ABadKeyIsSaidAndCostsOnlyItself) {
    std::ofstream(m_dir / "in.KRVN.korvane")
        << "{\"version\": 1, \"samplePeriodSeconds\": 1e-8, \"marker1\": 5, \"marker2\": 9,"
           " \"firstSample\": 3, \"zoom\": 0, \"decoders\": [{\"stack\": \"uart:rx=0\"}],"
           " \"future\": [1]}";
    std::string err;
    ASSERT_EQ(Cli("--doc in.KRVN --save out.KRVN -q", err), 0) << err;
    EXPECT_NE(err.find("korvane-cli: Ignored part of in.KRVN.korvane: zoom is not a zoom above 0"),
              std::string::npos)
        << err;
    // Everything else is applied and written on; the bad key goes back as the file held it.
    const std::string side = ReadFile(m_dir / "out.KRVN.korvane");
    for (const char* kept :
         {"\"samplePeriodSeconds\": 1e-08", "\"marker1\": 5", "\"marker2\": 9",
          "\"firstSample\": 3", "\"zoom\": 0", "\"stack\": \"uart:rx=0\"", "\"future\": ["})
        EXPECT_NE(side.find(kept), std::string::npos) << kept << " in " << side;

    // A newer version's file beside the saved document stays as it is; the run still succeeds.
    const std::string newer = "{\"version\": 5}";
    std::ofstream(m_dir / "out.KRVN.korvane") << newer;
    ASSERT_EQ(Cli("--doc in.KRVN --save out.KRVN -q", err), 0) << err;
    EXPECT_NE(err.find("korvane-cli: Left out.KRVN.korvane as it is"), std::string::npos) << err;
    EXPECT_EQ(ReadFile(m_dir / "out.KRVN.korvane"), newer);

    // One that cannot be written after its document was saved would describe another
    // document: it goes, and the run fails. Here the file-size limit lets the small document
    // through and stops the sidecar, whose unknown key is large.
    std::ofstream(m_dir / "in.KRVN.korvane")
        << "{\"version\": 1, \"note\": \"" << std::string(40000, 'n') << "\"}";
    std::ofstream(m_dir / "full.KRVN.korvane") << "{\"version\": 1, \"marker1\": 7}";
    const std::string before = ReadFile(m_dir / "in.KRVN");
    EXPECT_EQ(Cli("--doc in.KRVN --save full.KRVN -q", err, "ulimit -f 40 && "), 1) << err;
    EXPECT_EQ(ReadFile(m_dir / "full.KRVN"), before);
    EXPECT_FALSE(fs::exists(m_dir / "full.KRVN.korvane")) << err;
    EXPECT_NE(err.find("the old one, which describes the document before, was removed"),
              std::string::npos)
        << err;

    // One that cannot be written fails the run, as any file that cannot be written does.
    fs::create_directory(m_dir / "blocked.KRVN.korvane");
    std::ofstream(m_dir / "blocked.KRVN.korvane" / "inside") << "x";
    EXPECT_EQ(Cli("--doc in.KRVN --save blocked.KRVN -q", err), 1);
    EXPECT_NE(err.find("korvane-cli: Could not write blocked.KRVN.korvane"), std::string::npos)
        << err;
}

} // namespace
