// SPDX-License-Identifier: GPL-3.0-or-later
// korvane-cli --measure on a document with known answers: a PWM line and a small bus, over the
// whole capture and over a range in samples and in time, and the names and ranges it refuses.

#include "model/KorvaneDoc.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

class CliMeasure : public testing::Test {
protected:
    void SetUp() override {
        // Low for 5 samples, then 16 periods of 10 whose high times go 2, 4, 6, 8 and again,
        // then low to the end.
        std::vector<uint32_t> pwm(5, 0);
        for (int k = 0; k < 16; ++k)
            for (int i = 0; i < 10; ++i)
                pwm.push_back(i < 2 + 2 * (k % 4) ? 1 : 0);
        pwm.resize(pwm.size() + 20, 0);
        const std::vector<uint32_t> bus = {3, 3, 3, 3, 7, 7, 1, 1, 1, 1, 3, 3, 3, 7, 7, 7, 7, 7};
        CKorvaneDoc doc;
        doc.RemoveAllSignals();
        Add(doc, u"pwm", 0, 1, pwm);
        Add(doc, u"bus", 4, 4, bus);
        std::string error;
        ASSERT_TRUE(doc.OnSaveDocument(m_tmp / "m.KRVN", error)) << error;
    }

    static void Add(CKorvaneDoc& doc, const std::u16string& name, int firstBit, int bits,
                    const std::vector<uint32_t>& values) {
        CSignal* s = &doc.AppendSignal();
        s->m_name = name;
        s->SetField(firstBit, bits);
        s->SetValues(values.data(), static_cast<int32_t>(values.size()));
    }

    int Cli(const std::string& args, std::string& out, std::string& err) {
        const int rc = std::system(("cd " + m_tmp.Path().string() +
                                    " && " KORVANE_CLI " --captures 0 --doc m.KRVN " + args +
                                    " </dev/null >stdout 2>stderr")
                                       .c_str());
        out = ReadFile(m_tmp.Path() / "stdout");
        err = ReadFile(m_tmp.Path() / "stderr");
        return rc != -1 && WIFEXITED(rc) ? WEXITSTATUS(rc) : 128;
    }

    TempDir m_tmp;
};

TEST_F(CliMeasure, PrintsEachQuantityOfEachSignal) {
    const struct {
        const char* args;
        const char* prints;
    } cases[] = {
        // Runs cut by the capture's ends (the first low, the last low) are not counted.
        {"--measure pwm", "pwm high 16 2 5 8 2.236067977\n"
                          "pwm low 15 2 5.2 8 2.166410241\n"
                          "pwm period 15 10 10 10 0\n"
                          "pwm duty 15 20 48 80 21.66410241\n"},
        // Markers on edges: the runs between them count, those cut by them do not.
        {"--measure pwm --range 45:65", "pwm high 2 2 3 4 1\n"
                                        "pwm low 2 6 7 8 1\n"
                                        "pwm period 2 10 10 10 0\n"
                                        "pwm duty 2 20 30 40 10\n"},
        {"--measure pwm --range 450ns:650ns --sample-period 10ns",
         "pwm high 2 2e-08 3e-08 4e-08 1e-08\n"
         "pwm low 2 6e-08 7e-08 8e-08 1e-08\n"
         "pwm period 2 1e-07 1e-07 1e-07 0\n"
         "pwm duty 2 20 30 40 10\n"},
        {"--measure pwm --range 46:54", "pwm high 0 0 0 0 0\n"
                                        "pwm low 0 0 0 0 0\n"
                                        "pwm period 0 0 0 0 0\n"
                                        "pwm duty 0 0 0 0 0\n"},
        {"--measure bus", "bus changes 4\n"
                          "bus run 3 2 3 4 0.8164965809\n"
                          "bus value x3 2\n"
                          "bus value x7 2\n"
                          "bus value x1 1\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        std::string out, err;
        EXPECT_EQ(Cli(std::string("-q ") + c.args, out, err), 0) << err;
        EXPECT_EQ(out, c.prints);
    }
}

TEST_F(CliMeasure, RefusesWhatItCannotMeasure) {
    const struct {
        const char* args;
        int rc;
        const char* says;
    } cases[] = {
        {"--measure nothing", 2, "--measure nothing: the document has no signal of that name"},
        {"--measure pwm --range 10", 2, "--range 10: write it as A:B"},
        {"--measure pwm --range 9:3", 2, "--range 9:3: its start lies after its end"},
        {"--measure pwm --range 1us:2us", 2, "--range 1us:2us: "},
        {"--range 1:2", 2, "--range requires --measure"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        std::string out, err;
        EXPECT_EQ(Cli(c.args, out, err), c.rc);
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
    }
}

} // namespace
