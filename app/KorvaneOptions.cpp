// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/KorvaneOptions.h"

#include <QCommandLineParser>

#include <cstring>

// Declares the command line on a Qt parser and turns the parsed result into KorvaneOptions.
// ConfigureParser has to run before the parser parses, since ReadOptions and WantsVersion look
// options up by the names declared here. WantsInfoOnly needs no parser: it scans the raw
// arguments, so it can be asked before any application object exists.
void ConfigureParser(QCommandLineParser& parser) {
    parser.setApplicationDescription(
        QStringLiteral("Korvane: captures from a logic analyzer on the local network, shown "
                       "as waveforms."));
    parser.addHelpOption();
    // Qt's own version option would print the release alone; ours names the licence too.
    parser.addOption(QCommandLineOption({QStringLiteral("v"), QStringLiteral("version")},
                                        QStringLiteral("Displays version information.")));
    parser.addOption(QCommandLineOption(
        QStringLiteral("simulate"),
        QStringLiteral("Start a simulated analyzer in the process on 127.0.0.1 and look for "
                       "analyzers on the loopback adapter only.")));
    parser.addOption(QCommandLineOption(
        QStringLiteral("samples-log2"),
        QStringLiteral("With --simulate: 2^N samples of 32 bits in each capture, 0 to %1 "
                       "(default 12).")
            .arg(kMaxSimulatedSamplesLog2),
        QStringLiteral("N")));
    parser.addPositionalArgument(QStringLiteral("FILE.KRVN"),
                                 QStringLiteral("A document to open at start-up."),
                                 QStringLiteral("[FILE.KRVN]"));
}

// Fills options as it goes: after a false return, simulate may already be set while the later
// fields keep their earlier values.
bool ReadOptions(const QCommandLineParser& parser, KorvaneOptions& options, QString& error) {
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1) {
        error = QStringLiteral("only one document can be named at start-up");
        return false;
    }
    options.simulate = parser.isSet(QStringLiteral("simulate"));
    if (parser.isSet(QStringLiteral("samples-log2"))) {
        const QString text = parser.value(QStringLiteral("samples-log2"));
        bool ok = false;
        const int n = text.toInt(&ok);
        // toInt clears ok for text such as "abc" or "12.5", so that is refused like -1 or 25,
        // while 0 and 24 pass. This check precedes the one for --simulate, so "--samples-log2 30"
        // alone reports the range.
        if (!ok || n < 0 || n > kMaxSimulatedSamplesLog2) {
            error = QStringLiteral("--samples-log2 takes a whole number from 0 to %1, not \"%2\"")
                        .arg(kMaxSimulatedSamplesLog2)
                        .arg(text);
            return false;
        }
        if (!options.simulate) {
            error = QStringLiteral("--samples-log2 sets the simulated analyzer's captures: it "
                                   "needs --simulate");
            return false;
        }
        options.simulatedSamplesLog2 = n;
    }
    options.file = files.isEmpty() ? QString() : files.constFirst();
    return true;
}

bool WantsVersion(const QCommandLineParser& parser) {
    return parser.isSet(QStringLiteral("version"));
}

bool WantsInfoOnly(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        // Everything after "--" is positional, so in "korvane -- -v" the "-v" names a document and
        // the answer is false.
        if (std::strcmp(arg, "--") == 0)
            return false;
        // Whole arguments are compared: "--simulate --help" gives true, but a combined form such
        // as "-vh" does not match.
        for (const char* info : {"-h", "--help", "-?", "--help-all", "-v", "--version"})
            if (std::strcmp(arg, info) == 0)
                return true;
    }
    return false;
}
