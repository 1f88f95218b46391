// korvane: the windowed program. Shows the documents' signals as waveforms, following the
// captures of the analyzer chosen at start-up.

#include "app/KorvaneApp.h"
#include "app/KorvaneOptions.h"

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
        return 0;
    }

    if (!HasDisplay(argc, argv)) {
        std::fprintf(stderr, "korvane: no display to open (neither DISPLAY nor WAYLAND_DISPLAY "
                             "is set); korvane-cli works without one\n");
        return 1;
    }
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication qapp(argc, argv);
    parser.process(qapp);
    KorvaneOptions options;
    QString error;
    if (!ReadOptions(parser, options, error)) {
        std::fprintf(stderr, "korvane: %s\n", qPrintable(error));
        return 1;
    }

    CKorvaneApp app;
    int rc = 1;
    if (app.InitInstance(options))
        rc = QApplication::exec();
    const int exitRc = app.ExitInstance();
    return rc != 0 ? rc : exitRc;
}
