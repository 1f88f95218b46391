// SPDX-License-Identifier: GPL-3.0-or-later
// The files of a console run are checked before the first capture, and the check leaves the
// file system as it found it.
#include "cli/CliOutputs.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

// Tries output paths before any run and asserts that the check itself changes nothing in the
// folder. ProbeOutputFile is given single paths, for files to be replaced and files to be written
// in place, and CheckOutputFiles a whole set of options. Entries counts what lies directly in the
// temporary folder, so a probe file left behind raises the count and fails the test.
class CliOutputs : public testing::Test {
protected:
    std::string P(const char* name) const { return m_tmp / name; }
    size_t Entries() const {
        return size_t(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()));
    }

    TempDir m_tmp;
    fs::path m_dir = m_tmp.Path();
};

TEST_F(CliOutputs, RefusesWhatCannotBeWrittenAndLeavesNoTrace) {
    fs::create_directory(P("sub"));
    const struct {
        std::string path;
        bool ok;
    } cases[] = {
        {P("new.KRVN"), true},
        {P("missing/dir/x.KRVN"), false},
        {P("sub"), false},
        {"/dev/null", true},
    };
    for (const auto& c : cases) {
        for (bool replaces : {true, false}) {
            if (c.path == "/dev/null" && replaces)
                continue; // a document is saved beside its file, never into a device
            SCOPED_TRACE(c.path + (replaces ? " (replaced)" : " (written)"));
            std::string error;
            EXPECT_EQ(ProbeOutputFile(c.path, replaces, error), c.ok);
            if (!c.ok) {
                EXPECT_NE(error.find(c.path), std::string::npos) << error;
            }
            EXPECT_EQ(Entries(), 1u) << "only sub/ is left";
        }
    }
}

TEST_F(CliOutputs, KeepsAnExistingFileAsItIs) {
    // The unnamed stream closes at the end of the statement, so the text is in the file before the
    // first probe.
    std::ofstream(P("old.txt")) << "kept";
    std::string error;
    EXPECT_TRUE(ProbeOutputFile(P("old.txt"), false, error)) << error;
    EXPECT_TRUE(ProbeOutputFile(P("old.txt"), true, error)) << error;
    std::ifstream in(P("old.txt"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "kept");
    EXPECT_EQ(Entries(), 1u);
}

TEST_F(CliOutputs, OneFileForTwoOutputsIsRefused) {
    CliOptions o;
    o.saveTo = P("same");
    // Spells the same file differently, so comparing the two strings would miss the clash. Neither
    // file exists at this point, so the clash has to be found from the paths.
    o.exportText = (m_dir / "." / "same").string();
    std::string error;
    EXPECT_FALSE(CheckOutputFiles(o, error));
    EXPECT_NE(error.find("--save and --export-text"), std::string::npos) << error;

    o.exportText = P("other.txt");
    o.exportTestbench = P("tb.vhd");
    EXPECT_TRUE(CheckOutputFiles(o, error)) << error;
}

} // namespace
