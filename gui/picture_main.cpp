// SPDX-License-Identifier: GPL-3.0-or-later
// korvane-picture: draws a document's waveforms as a PNG or an SVG with the window's own
// drawing code, off screen, for the console front end, which links no windowing library and
// runs this program from its own folder. korvane-picture DOC.KRVN OUT --format png|svg
// --width N [--range A:B] [--sample-period SECONDS] [--print-theme]. Exit codes: 0 written,
// 1 the document or the picture's file failed (the reason on standard error), 2 a wrong
// command line.

#include "model/KorvaneDoc.h"
#include "view/ViewPicture.h"

#include <CLI/CLI.hpp>
#include <QApplication>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

namespace {

bool ParseRange(const std::string& text, int64_t& first, int64_t& last) {
    const size_t colon = text.find(':');
    if (colon == std::string::npos)
        return false;
    try {
        size_t a = 0;
        size_t b = 0;
        first = std::stoll(text.substr(0, colon), &a);
        last = std::stoll(text.substr(colon + 1), &b);
        return a == colon && b == text.size() - colon - 1 && 0 <= first && first <= last;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

int main(int argc, char** argv) {
    CLI::App cli{"Draws a Korvane document's waveforms as a picture, for korvane-cli"};
    std::string docPath;
    std::string outPath;
    std::string format = "png";
    int width = 0;
    std::string range;
    double period = 0;
    bool printTheme = false;
    cli.add_option("document", docPath, "The document")->required();
    cli.add_option("picture", outPath, "The picture's file")->required();
    cli.add_option("--format", format, "png or svg")->check(CLI::IsMember({"png", "svg"}));
    cli.add_option("--width", width, "Width in pixels")->required();
    cli.add_option("--range", range, "The samples A:B, both included; else the whole capture");
    cli.add_option("--sample-period", period, "Seconds per sample; 0 for none");
    cli.add_flag("--print-theme", printTheme, "Black on white");
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return cli.exit(e) == 0 ? 0 : 2;
    }
    int64_t first = -1;
    int64_t last = -1;
    if (!range.empty() && !ParseRange(range, first, last)) {
        std::fprintf(stderr, "--range takes A:B with 0 <= A <= B, not '%s'\n", range.c_str());
        return 2;
    }

    // Never a window: the picture is drawn off screen, whatever desktop the console runs on.
    // What the toolkit says of that desktop (a runtime folder, a missing plugin) is no news of
    // the picture's, and the console passes on what this program writes when it fails.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtCriticalMsg || type == QtFatalMsg)
            std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    });
    int qtArgc = 1;
    QApplication app(qtArgc, argv);

    auto doc = std::make_shared<CKorvaneDoc>();
    std::string error;
    if (!doc->OnOpenDocument(docPath, error)) {
        std::fprintf(stderr, "%s: %s\n", docPath.c_str(), error.c_str());
        return 1;
    }
    if (period > 0)
        doc->SetSamplePeriod(period);
    PicturePlace place = FittedPlace(doc, width, first, last);
    place.printTheme = printTheme;
    if (!WritePicture(doc, place, format == "svg" ? PictureFormat::Svg : PictureFormat::Png,
                      outPath, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}
