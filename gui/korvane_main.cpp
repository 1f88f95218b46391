// SPDX-License-Identifier: GPL-3.0-or-later
// korvane: the windowed program. Shows the documents' signals as waveforms, following the
// captures of the analyzer chosen at start-up.

#include "app/ExitWatch.h"
#include "app/KorvaneOptions.h"
#include "gui/KorvaneApp.h"
#include "platform/ProgramVersion.h"

#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Without a display Qt would abort; say what is missing instead.
bool HasDisplay(int argc, char** argv) {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0')
            return true;
    }
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0)
            return true;
    return false;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication::setOrganizationName(QStringLiteral("Quillmoor"));
    QCoreApplication::setApplicationName(QStringLiteral("korvane"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KORVANE_VERSION));

    QCommandLineParser parser;
    ConfigureParser(parser);
    // Help and version are answered without opening a display.
    if (WantsInfoOnly(argc, argv)) {
        QCoreApplication info(argc, argv);
        parser.process(info);
        if (WantsVersion(parser))
            std::printf("%s\n", VersionText("korvane").c_str());
        return 0;
    }

    if (!HasDisplay(argc, argv)) {
        std::fprintf(stderr, "korvane: no display to open (neither DISPLAY nor WAYLAND_DISPLAY "
                             "is set); korvane-cli works without one\n");
        return 1;
    }
    QApplication::setStyle(QStringLiteral("Fusion"));
    // Lets a Wayland compositor match the windows to the installed desktop entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.quillmoor.Korvane"));
    QApplication qapp(argc, argv);
    parser.process(qapp);
    // Compacted short options ("-vh") pass the look above.
    if (WantsVersion(parser)) {
        std::printf("%s\n", VersionText("korvane").c_str());
        return 0;
    }
    KorvaneOptions options;
    QString error;
    if (!ReadOptions(parser, options, error)) {
        std::fprintf(stderr, "korvane: %s\n", qPrintable(error));
        return 1;
    }

    CKorvaneApp app;
    // SIGINT, SIGTERM and SIGHUP end the program as File > Exit does, without its questions:
    // every event loop ends (a modal dialog's too), and the exit sequence below stops the
    // worker and waits for it. The usual 128 + signal is the exit code.
    CExitWatch exitWatch;
    int rc = 1;
    // A signal during start-up ends the chooser's loop, and the program with it; one that came
    // while no loop ran (a document being read) is in the pipe still.
    const bool started = app.InitInstance(options);
    if (started && !exitWatch.Early())
        rc = QApplication::exec();
    const int exitRc = app.ExitInstance();
    if (exitWatch.Signal() != 0)
        return 128 + exitWatch.Signal();
    return rc != 0 ? rc : exitRc;
}
