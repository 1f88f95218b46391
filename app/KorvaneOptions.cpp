// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/KorvaneOptions.h"

#include <QCommandLineParser>

#include <arpa/inet.h>
#include <cstring>
#include <tuple>

// Declares the command line and turns the parsed strings into checked settings. The option names
// link the two halves: ReadOptions and WantsVersion look options up by the names declared here, so
// a rename has to be made in both places. ConfigureParser has to run first, then the parser has to
// process the arguments, and only then can ReadOptions and WantsVersion ask it. WantsInfoOnly
// stands apart: it reads the raw arguments, so it can be asked before an application object
// exists.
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
    // A third string, the value's name, makes the option take a value; without one, as with
    // simulate, it is a plain switch.
    parser.addOption(QCommandLineOption(
        QStringLiteral("samples-log2"),
        QStringLiteral("With --simulate: 2^N samples of 32 bits in each capture, 0 to %1 "
                       "(default 12).")
            .arg(kMaxSimulatedSamplesLog2),
        QStringLiteral("N")));
    parser.addOption(QCommandLineOption(
        QStringLiteral("analyzer"),
        QStringLiteral("Use the analyzer at ADDR:PORT (IPv4) without discovery or the chooser."),
        QStringLiteral("ADDR:PORT")));
    parser.addOption(QCommandLineOption(
        QStringLiteral("wcp-listen"),
        QStringLiteral("Serve the Waveform Control Protocol on 127.0.0.1:PORT (0 picks a free "
                       "port, which is printed)."),
        QStringLiteral("PORT")));
    parser.addOption(QCommandLineOption(
        QStringLiteral("wcp-initiate"),
        QStringLiteral("Connect to a tool that serves the Waveform Control Protocol's client "
                       "side on 127.0.0.1:PORT."),
        QStringLiteral("PORT")));
    // The brackets are help text only. The parser accepts several names, so ReadOptions does the
    // counting.
    parser.addPositionalArgument(QStringLiteral("FILE.KRVN"),
                                 QStringLiteral("A document to open at start-up."),
                                 QStringLiteral("[FILE.KRVN]"));
}

// Fields are written as each option passes its check, so after a false return options may be half
// filled and should be dropped. Port, size and address fields keep the caller's values when their
// option is absent, which is why it should come in fresh.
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
        // toInt gives 0 for text such as "12x" or an overflowing number, and 0 is a valid size
        // (one sample), so ok has to be tested too.
        if (!ok || n < 0 || n > kMaxSimulatedSamplesLog2) {
            // The user's text is filled in last, so a "%1" typed in it is not taken for a
            // placeholder.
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
    // Both port options share one check and differ in the lowest port: "0" passes for wcp-listen,
    // where it asks for a free port, but fails for wcp-initiate, which needs a real port to dial.
    for (const auto& [name, target, lowest] :
         {std::tuple{"wcp-listen", &options.wcpListen, 0},
          std::tuple{"wcp-initiate", &options.wcpInitiate, 1}}) {
        if (!parser.isSet(QLatin1String(name)))
            continue;
        const QString text = parser.value(QLatin1String(name));
        bool ok = false;
        const int port = text.toInt(&ok);
        if (!ok || port < lowest || port > 65535) {
            error = QStringLiteral("--%1 takes a port from %2 to 65535, not \"%3\"")
                        .arg(QLatin1String(name))
                        .arg(lowest)
                        .arg(text);
            return false;
        }
        *target = port;
    }
    if (parser.isSet(QStringLiteral("analyzer"))) {
        const QString text = parser.value(QStringLiteral("analyzer"));
        const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
        bool ok = false;
        const int port = colon > 0 ? text.mid(colon + 1).toInt(&ok) : 0;
        in_addr address{};
        const QByteArray host = text.left(colon).toLatin1();
        // inet_pton accepts dotted IPv4 only, so "localhost:5000" is refused. The binary address
        // serves just this check; the text is what is kept.
        if (!ok || port < 1 || port > 65535 ||
            inet_pton(AF_INET, host.constData(), &address) != 1) {
            error = QStringLiteral("--analyzer takes ADDR:PORT, such as 10.0.0.7:5000, not \"%1\"")
                        .arg(text);
            return false;
        }
        options.analyzerAddress = QString::fromLatin1(host);
        options.analyzerPort = port;
    }
    // -1 means not given, so the test is >= 0: listening on port 0 counts as a choice.
    if (options.wcpListen >= 0 && options.wcpInitiate >= 0) {
        error = QStringLiteral("--wcp-listen and --wcp-initiate are two ways to connect: give one");
        return false;
    }
    options.file = files.isEmpty() ? QString() : files.constFirst();
    return true;
}

bool WantsVersion(const QCommandLineParser& parser) {
    return parser.isSet(QStringLiteral("version"));
}

// Compares whole arguments and stops at "--", since what follows is a file name: `korvane --
// --help` gives false.
bool WantsInfoOnly(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--") == 0)
            return false;
        for (const char* info : {"-h", "--help", "-?", "--help-all", "-v", "--version"})
            if (std::strcmp(arg, info) == 0)
                return true;
    }
    return false;
}
