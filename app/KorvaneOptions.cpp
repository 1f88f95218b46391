#include "app/KorvaneOptions.h"

#include <QCommandLineParser>

#include <cstring>

void ConfigureParser(QCommandLineParser& parser) {
    parser.setApplicationDescription(
        QStringLiteral("Korvane: captures from a logic analyzer on the local network, shown "
                       "as waveforms."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(QCommandLineOption(
        QStringLiteral("simulate"),
        QStringLiteral("Start a simulated analyzer in the process on 127.0.0.1 and look for "
                       "analyzers on the loopback adapter only.")));
    parser.addPositionalArgument(QStringLiteral("FILE.KRVN"),
                                 QStringLiteral("A document to open at start-up."),
                                 QStringLiteral("[FILE.KRVN]"));
}

bool ReadOptions(const QCommandLineParser& parser, KorvaneOptions& options, QString& error) {
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1) {
        error = QStringLiteral("only one document can be named at start-up");
        return false;
    }
    options.simulate = parser.isSet(QStringLiteral("simulate"));
    options.file = files.isEmpty() ? QString() : files.constFirst();
    return true;
}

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
