// SPDX-License-Identifier: GPL-3.0-or-later
// korvane-cli --export-png and --export-svg: the console's pictures are the window's drawing of
// the same document, fitted to --width or to --range; a file it cannot write and a renderer
// that is not where the console lies fail with a message and exit code 1.

#include "model/KorvaneDoc.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempDir.h"
#include "view/ViewPicture.h"

#include <QApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

// Checks that the console's exported pictures equal what the drawing code produces in this
// process. SetUp builds one document in memory and saves it to a temporary folder. Cli then runs
// the console on that saved copy, while the tests draw the in-memory one and compare the results.
// The two must therefore stay in step: whatever the command line changes, a test has to repeat on
// doc before drawing.
class CliPicture : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // QApplication keeps references to argc and argv, so they are static to outlive this
        // function.
        static int argc = 1;
        static char name[] = "test_cli_picture";
        static char* argv[] = {name, nullptr};
        if (QApplication::instance() == nullptr)
            new QApplication(argc, argv);
    }
    void SetUp() override {
        // A new document already holds a signal; without this the picture would have a fourth one.
        doc->RemoveAllSignals();
        std::vector<uint32_t> values(3000);
        // The product is taken in size_t before the shift, and the cast keeps its low 32 bits:
        // sample 1 gives 2654435761 >> 7 = 20737779.
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = static_cast<uint32_t>(i * 2654435761u >> 7);
        // All three signals receive the same 3000 words and differ only in name and field.
        for (const auto& [name, first, bits] :
             {std::tuple{u"clk", 0, 1}, {u"data", 4, 8}, {u"flag", 31, 1}}) {
            CSignal& s = doc->AppendSignal();
            s.m_name = name;
            s.SetField(first, bits);
            s.SetValues(values.data(), static_cast<int32_t>(values.size()));
        }
        std::string error;
        ASSERT_TRUE(doc->OnSaveDocument(m_tmp / "p.KRVN", error)) << error;
    }

    int Cli(const std::string& cli, const std::string& args, std::string& err) {
        // The cd lets args use bare file names, which the messages then repeat.
        const int rc =
            std::system(("cd " + m_tmp.Path().string() + " && " + cli +
                         " --captures 0 --doc p.KRVN " + args + " </dev/null >stdout 2>stderr")
                            .c_str());
        err = ReadFile(m_tmp.Path() / "stderr");
        // A run that could not start or was ended by a signal gives 128, so it cannot pass for the
        // 0 or 1 the tests expect.
        return rc != -1 && WIFEXITED(rc) ? WEXITSTATUS(rc) : 128;
    }

    std::shared_ptr<CKorvaneDoc> doc = std::make_shared<CKorvaneDoc>();
    TempDir m_tmp;
};

TEST_F(CliPicture, DrawsWhatTheWindowDrawsOfTheDocument) {
    const struct {
        const char* args;
        int32_t width;
        int64_t first;
        int64_t last;
        bool printTheme;
        double period; // labels the lower ruler in time
    } cases[] = {
        {"", kDefaultPictureWidth, -1, -1, false, 0},
        {"--width 640 --range 100:180 --print-theme", 640, 100, 180, true, 0},
        {"--width 200 --sample-period 2.5us", 200, -1, -1, false, 2.5e-6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        std::string err;
        ASSERT_EQ(
            Cli(KORVANE_CLI, std::string("--export-png a.png --export-svg a.svg ") + c.args, err),
            0)
            << err;
        EXPECT_NE(err.find("picture written to a.png"), std::string::npos) << err;
        EXPECT_NE(err.find("picture written to a.svg"), std::string::npos) << err;
        // The cases share doc, so a case without a period must clear it, or the lower ruler could
        // keep an earlier case's time labels.
        doc->SetSamplePeriod(c.period > 0 ? std::optional<double>(c.period) : std::nullopt);
        PicturePlace place = FittedPlace(doc, c.width, c.first, c.last);
        place.printTheme = c.printTheme;
        const QImage png(QString::fromStdString(m_tmp / "a.png"));
        EXPECT_EQ(png.width(), c.width);
        // QImage equality also depends on the pixel format, which a loaded PNG need not share with
        // the drawn image.
        EXPECT_EQ(png.convertToFormat(QImage::Format_RGB32), PictureImage(doc, place));
        EXPECT_EQ(ReadFile(m_tmp.Path() / "a.svg"), PictureSvg(doc, place));
    }
}

TEST_F(CliPicture, FailsWithAMessageWhereItCannotWrite) {
    std::filesystem::create_directory(m_tmp.Path() / "folder");
    const struct {
        std::string cli;
        const char* args;
        const char* says;
    } cases[] = {
        {KORVANE_CLI, "--export-png missing/a.png", "missing/a.png"},
        {KORVANE_CLI, "--export-svg folder", "folder"},
        // Found only where the console lies, never on PATH.
        {m_tmp / "alone/korvane-cli", "--export-png a.png", "korvane-picture"},
    };
    std::filesystem::create_directory(m_tmp.Path() / "alone");
    // Only the console is copied, so its new folder holds no renderer.
    std::filesystem::copy_file(KORVANE_CLI, m_tmp / "alone/korvane-cli");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        std::string err;
        // The built console's folder comes first on PATH, so a renderer lying there could be found
        // by a PATH search, and the third case would not fail as expected.
        EXPECT_EQ(Cli("PATH=" + std::filesystem::path(KORVANE_CLI).parent_path().string() +
                          ":$PATH " + c.cli,
                      c.args, err),
                  1);
        // Finding the prefix at position 0 means the message starts with the program's name.
        EXPECT_EQ(err.rfind("korvane-cli: ", 0), 0u) << err;
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
        EXPECT_FALSE(std::filesystem::exists(m_tmp.Path() / "a.png"));
    }
}

} // namespace
