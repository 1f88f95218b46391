// SPDX-License-Identifier: GPL-3.0-or-later
// The windowed program's command line: what each combination of --simulate, --samples-log2 and
// a document name sets, and the mistakes it refuses with a message.
#include "app/KorvaneOptions.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

// Each command line in a table goes through ConfigureParser, parse() and ReadOptions on a fresh
// parser, and the result is held against its row. A refused row's simulate, samplesLog2 and file
// are only fillers and are not compared.
struct Case {
    QStringList args;
    bool accepted;
    bool simulate;
    int samplesLog2;
    QString file;
};

TEST(KorvaneOptions, ReadsWhatTheCommandLineAsksAndRefusesMistakes) {
    int argc = 1;
    char name[] = "korvane";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    const Case cases[] = {
        {{}, true, false, 12, {}},
        {{"a.KRVN"}, true, false, 12, "a.KRVN"},
        {{"--simulate"}, true, true, 12, {}},
        {{"--simulate", "--samples-log2", "24"}, true, true, 24, {}},
        {{"--samples-log2=0", "--simulate", "b.KRVN"}, true, true, 0, "b.KRVN"},
        {{"--simulate", "--samples-log2", "25"}, false, false, 0, {}},
        {{"--simulate", "--samples-log2", "-1"}, false, false, 0, {}},
        {{"--simulate", "--samples-log2", "twelve"}, false, false, 0, {}},
        {{"--samples-log2", "20"}, false, false, 0, {}},
        {{"a.KRVN", "b.KRVN"}, false, false, 0, {}},
    };
    for (const Case& c : cases) {
        QCommandLineParser parser;
        ConfigureParser(parser);
        // Every row, refused ones included, has to get through Qt's own parsing, so a refusal
        // below comes from ReadOptions. parse() returns on an error, where process() would end the
        // test program.
        ASSERT_TRUE(parser.parse(QStringList{"korvane"} + c.args))
            << c.args.join(' ').toStdString();
        KorvaneOptions options;
        QString error;
        const bool accepted = ReadOptions(parser, options, error);
        EXPECT_EQ(accepted, c.accepted) << c.args.join(' ').toStdString();
        // The message is empty exactly when the line is accepted: 24 passes without one, while 25,
        // -1 and "twelve" must each leave one.
        EXPECT_EQ(error.isEmpty(), accepted) << c.args.join(' ').toStdString();
        if (accepted && c.accepted) {
            EXPECT_EQ(options.simulate, c.simulate);
            EXPECT_EQ(options.simulatedSamplesLog2, c.samplesLog2);
            EXPECT_EQ(options.file, c.file);
        }
    }
}

} // namespace
