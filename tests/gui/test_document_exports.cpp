// SPDX-License-Identifier: GPL-3.0-or-later
// The window's value change dump states the document's sample period as its timescale.
#include "gui/DocumentExports.h"
#include "model/KorvaneDoc.h"
#include "tests/model/VcdReader.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

namespace {

TEST(DocumentExports, DumpTakesTheDocumentsPeriod) {
    TempDir tmp;
    const std::string path = (tmp.Path() / "doc.vcd").string();
    CKorvaneDoc doc;
    const std::vector<uint32_t> values = {1, 2, 2, 3};
    doc.Signals().front()->SetValues(values.data(), 4);
    // Here end is the last timestamp, counted in units of the timescale. Four samples without a
    // period take 1 ns each and end at 4; at 8 ns each they end at 4 * 8 = 32 units of 1 ns; at 10
    // ns the unit itself is 10 ns, so they end at 4 again.
    const struct {
        std::optional<double> period;
        const char* timescale;
        uint64_t end;
    } cases[] = {{std::nullopt, "1 ns", 4}, {8e-9, "1 ns", 32}, {1.0 / 100e6, "10 ns", 4}};
    for (const auto& c : cases) {
        // The document is reused, so each case replaces the period of the one before.
        doc.SetSamplePeriod(c.period);
        std::string error;
        ASSERT_TRUE(ExportVcd(doc, path, error)) << error;
        std::ifstream f(path);
        std::ostringstream text;
        text << f.rdbuf();
        VcdDump dump;
        ASSERT_TRUE(ReadVcd(text.str(), dump, error)) << error;
        EXPECT_EQ(dump.sections["$timescale"], c.timescale);
        EXPECT_EQ(dump.timestamps.back(), c.end);
    }
}

} // namespace
