#pragma once
// The windowed program's command line: `korvane [--simulate] [FILE.KRVN]`, with --help
// and --version. Qt's own options are taken out by the application object before this.

#include <QString>

class QCommandLineParser;

struct KorvaneOptions {
    bool simulate = false; // an analyzer simulated in the process, discovery on loopback only
    QString file;          // a document to open at start-up; empty = a new document
};

// Declares the options, the positional argument, help and version.
void ConfigureParser(QCommandLineParser& parser);
// Takes the parsed options; false with a message when the arguments make no sense.
bool ReadOptions(const QCommandLineParser& parser, KorvaneOptions& options, QString& error);
// True when the arguments ask only for help or the version, which need no display.
bool WantsInfoOnly(int argc, const char* const* argv);
