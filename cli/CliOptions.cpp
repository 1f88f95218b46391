// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CliOptions.h"

#include "decode/DecodeSpec.h"
#include "model/AnnotationFilter.h"
#include "model/PictureWidth.h"
#include "model/SampleTime.h"
#include "platform/ProgramVersion.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <string>

bool IsDottedDecimal(const std::string& text) {
    // inet_pton alone accepts exactly four decimal parts, which is what we want; it rejects
    // the shortened and octal forms that inet_aton would take.
    in_addr a{};
    // The converted address is discarded, as only the verdict matters. inet_pton returns 1 for a
    // valid text and 0 for a malformed one, hence the exact comparison.
    return inet_pton(AF_INET, text.c_str(), &a) == 1;
}

// The outputs are written only after each test has passed, so a refused text leaves the caller's
// values as they were.
bool ParseAddressPort(const std::string& text, std::string& address, int& port) {
    // The split is at the last colon. An earlier one stays in the host part, where the
    // dotted-decimal test refuses it.
    size_t colon = text.rfind(':');
    if (colon == std::string::npos)
        return false;
    std::string host = text.substr(0, colon);
    std::string digits = text.substr(colon + 1);
    // Digits are checked by hand because stoi would take a sign, leading blanks or trailing
    // letters. At most five digits keeps it from overflowing: 99999 still converts and is then
    // refused by the port range.
    if (!IsDottedDecimal(host) || digits.empty() || digits.size() > 5 ||
        digits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    int p = std::stoi(digits);
    if (p < 1 || p > 65535)
        return false;
    address = host;
    port = p;
    return true;
}

// Both ends are parsed into locals and copied out last, so first and last keep their values on
// failure. "0:511" gives 0 and 511, "7:7" is one sample, and "1:2:3" fails because its second
// part, "2:3", is not all digits.
bool ParseSampleRange(std::string_view text, int64_t& first, int64_t& last) {
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos)
        return false;
    const auto number = [](std::string_view s, int64_t& out) {
        // Twelve digits is far below the limit of 64 bits, so stoll cannot throw. Signs and time
        // units are refused here as well.
        if (s.empty() || s.size() > 12 || s.find_first_not_of("0123456789") != s.npos)
            return false;
        out = std::stoll(std::string(s));
        return true;
    };
    int64_t a = 0, b = 0;
    if (!number(text.substr(0, colon), a) || !number(text.substr(colon + 1), b) || b < a)
        return false;
    first = a;
    last = b;
    return true;
}

namespace {

// Follows the CLI11 convention for checks: an empty string accepts the value and other text is the
// reason for refusing it. A minus sign is no digit, so -1 cannot be typed and keeps its meaning of
// a count not given.
std::string CheckCaptureCount(const std::string& s) {
    if (s.empty() || s.find_first_not_of("0123456789") != std::string::npos)
        return "'" + s + "' is not a whole number of 0 or more";
    // Leading zeros do not count as digits: "0005" has one. For "000" the search finds nothing and
    // returns npos, which min cuts to the length, giving zero digits.
    const size_t digits = s.size() - std::min(s.find_first_not_of('0'), s.size());
    // More than ten digits is above the limit whatever they are, and testing that first keeps
    // stoll from overflowing. Ten digits can still be too many: 2147483648 is refused by the
    // comparison.
    if (digits > 10 || (digits > 0 && std::stoll(s) > kMaxCaptures))
        return "'" + s + "' is more than the most captures a run takes, " +
               std::to_string(kMaxCaptures);
    return {};
}

// The whole text must be used up by strtod, so "5s" is refused for its trailing letter. "inf"
// converts but fails the upper limit. Zero is refused too, which leaves 0 in timeoutSeconds to
// mean that no limit was given.
std::string CheckTimeout(const std::string& s) {
    char* end = nullptr;
    const double seconds = std::strtod(s.c_str(), &end);
    // Written so that NaN fails the comparisons and is refused too.
    if (s.empty() || end == nullptr || *end != '\0' ||
        !(seconds > 0 && seconds <= kMaxTimeoutSeconds))
        return "'" + s + "' is not a number of seconds above 0 and at most 10000000";
    return {};
}

// Returns the exit code so that a failed check can print and leave in one statement.
int UsageError(const std::string& message) {
    std::fprintf(stderr, "korvane-cli: %s\nRun 'korvane-cli --help' for the options.\n",
                 message.c_str());
    return kExitUsage;
}

} // namespace

// Works in three steps: the options are registered with the fields they fill, app.parse reads argv
// and runs the checks attached to single options, and the rules between options are tested after
// that. A rule may fail once o is already filled, so the caller should use o only when -1 comes
// back.
int ParseCliOptions(int argc, const char* const* argv, CliOptions& o) {
    CLI::App app{"Korvane console front end: finds a logic analyzer on the network, takes "
                 "captures from it and writes them as a document, text or a VHDL testbench.",
                 "korvane-cli"};
    app.get_formatter()->column_width(34);
    app.set_version_flag("--version", VersionText("korvane-cli"),
                         "Print the version and the licence, then exit");

    // The address and port arrive as one text, held here until the parse is over and then split
    // into the two fields of o.
    std::string analyzer;
    app.add_flag("--simulate", o.simulate,
                 "Run a simulated analyzer in this process on 127.0.0.1 and look for "
                 "analyzers on the loopback adapter only");
    app.add_option("--analyzer", analyzer, "Use the analyzer at ADDR:PORT and skip discovery")
        ->type_name("ADDR:PORT")
        ->check([](const std::string& s) {
            // The check parses into throwaway variables, because it only has to accept or refuse.
            // The real split happens after the parse with the same function, so the two cannot
            // disagree.
            std::string a;
            int p = 0;
            return ParseAddressPort(s, a, p)
                       ? std::string()
                       : "'" + s +
                             "' is not ADDR:PORT with a dotted-decimal address and "
                             "a port from 1 to 65535";
        });
    app.add_option("--adapter", o.adapters,
                   "Probe for analyzers only from this adapter address (repeatable)")
        ->type_name("ADDR")
        ->check([](const std::string& s) {
            return IsDottedDecimal(s) ? std::string()
                                      : "'" + s + "' is not a dotted-decimal address";
        });
    app.add_flag("--trig-now", o.trigNow, "Force each capture (Trig Now) instead of arming");
    app.add_option("--captures", o.captures,
                   "Stop after N published captures, 1 to 2147483647 (default: until Ctrl+C); "
                   "0 takes no capture and only converts the --doc document")
        ->type_name("N")
        ->check([](const std::string& s) { return CheckCaptureCount(s); });
    // The range starts at 0, so a negative wcpListen can only be the default and later tests read
    // it as the option not being given.
    app.add_option("--wcp-listen", o.wcpListen,
                   "Serve the Waveform Control Protocol on 127.0.0.1:PORT (0 picks a free port, "
                   "which is printed) over the --doc document, taking captures only when a "
                   "command asks, until shutdown or Ctrl+C")
        ->type_name("PORT")
        ->check(CLI::Range(0, 65535));
    app.add_option("--timeout", o.timeoutSeconds,
                   "Give up when no capture arrives for SECONDS after the analyzer was chosen "
                   "or after the last capture: say what was heard and exit with code 3")
        ->type_name("SECONDS")
        ->check([](const std::string& s) { return CheckTimeout(s); });
    app.add_option("--doc", o.docIn,
                   "Take the signal set from this document file, or the samples of a sigrok "
                   "session file (FILE.sr, at most 32 logic channels) as a new document")
        ->type_name("FILE.KRVN");
    app.add_option("--save", o.saveTo,
                   "Save the document with its values after the last capture, and its sample "
                   "period and view in FILE.KRVN.korvane beside it")
        ->type_name("FILE.KRVN");
    app.add_option("--history-dir", o.historyDir,
                   "Save each capture taken as its own numbered document in DIR "
                   "(capture-000001.KRVN, ..., numbered on from the highest already there)")
        ->type_name("DIR");
    app.add_option("--export-text", o.exportText,
                   "Write the signals' values as comma-separated text")
        ->type_name("FILE");
    app.add_option("--export-testbench", o.exportTestbench,
                   "Write a VHDL testbench that replays the first signal")
        ->type_name("FILE");
    app.add_option("--export-vcd", o.exportVcd,
                   "Write the values as a Value Change Dump for waveform viewers")
        ->type_name("FILE");
    app.add_option("--export-sr", o.exportSr,
                   "Write the 32-bit sample words as a sigrok session file (srzip), which "
                   "sigrok-cli and PulseView open")
        ->type_name("FILE.sr");
    app.add_option("--export-wavedrom", o.exportWaveDrom,
                   "Write a WaveDrom timing diagram (JSON) of the samples of --range, at "
                   "most 512 of them")
        ->type_name("FILE.json");
    app.add_option("--export-png", o.exportPng,
                   "Write a PNG picture of the waveforms as the window draws them: the whole "
                   "capture fitted to --width, or the samples of --range")
        ->type_name("FILE.png");
    app.add_option("--export-svg", o.exportSvg,
                   "Write the same picture as an SVG, its text kept as text")
        ->type_name("FILE.svg");
    // The pointer is kept because the rules after the parse ask its count whether the option was
    // given, which the stored number alone would not say.
    CLI::Option* width =
        app.add_option("--width", o.pictureWidth,
                       "Width of the --export-png and --export-svg pictures in pixels, " +
                           std::to_string(kMinPictureWidth) + " to " +
                           std::to_string(kMaxPictureWidth) + " (default " +
                           std::to_string(kDefaultPictureWidth) + ")")
            ->type_name("N")
            ->check(CLI::Range(kMinPictureWidth, kMaxPictureWidth));
    CLI::Option* printTheme =
        app.add_flag("--print-theme", o.printTheme,
                     "Draw the pictures in the print theme's black on white instead of the "
                     "screen's colours");
    app.add_flag("--vcd-bits", o.vcdBits,
                 "Write every bit of a bus in the --export-vcd dump as its own one-bit wire "
                 "(data_0, data_1, ...), for readers that take no buses, such as sigrok-cli "
                 "and PulseView");
    // One text fills two fields: the seconds as a number and the same period in the form the dump
    // uses. CLI11 runs the check before this callback, so a text that cannot be read ends the
    // parse with its reason, and the callback sees only text that ParsePeriodOrRate has accepted.
    CLI::Option* period =
        app.add_option_function<std::string>(
               "--sample-period",
               [&o](const std::string& s) {
                   double seconds = 0;
                   std::string error;
                   if (ParsePeriodOrRate(s, seconds, error)) {
                       o.samplePeriodSeconds = seconds;
                       o.samplePeriod = SamplePeriodFromSeconds(seconds);
                   }
               },
               "Time of one sample, such as 10ns or 1.5us, or the sample rate, such as "
               "100MHz: the document's for this run over the one beside the --doc "
               "document, kept beside the --save document, the --export-vcd timescale "
               "(default 1ns), the --decode sample rate and the pictures' time ruler")
            ->type_name("T")
            ->check([](const std::string& s) {
                double seconds = 0;
                std::string error;
                return ParsePeriodOrRate(s, seconds, error) ? std::string() : error;
            });
    // Only the spelling of a stack is tested here, and the steps parsed are dropped. Whether the
    // decoders accept the stack is decided later, in CCliDecode::Prepare.
    CLI::Option* decode =
        app.add_option("--decode", o.decodes,
                       "Decode the capture with a stack of protocol decoders, written as for "
                       "sigrok-cli -P with bits 0 to 31 of the sample word as channels, such "
                       "as uart:rx=0:baudrate=115200 or i2c:scl=0:sda=1,eeprom24xx (repeatable)")
            ->type_name("SPEC")
            ->check([](const std::string& s) {
                std::vector<DecodeSpecStep> steps;
                std::string error;
                return ParseDecodeSpec(s, steps, error) ? std::string() : error;
            });
    // Tied to --decode through needs, so the parse itself refuses this option on its own and no
    // rule further down has to.
    app.add_option("--export-annotations", o.exportAnnotations,
                   "Write what --decode found, one annotation a line: START-END DECODER: "
                   "CLASS: TEXT (sample numbers, decoder id, annotation class id, text)")
        ->type_name("FILE")
        ->needs(decode);
    // The filter is built only to learn whether the text parses, for instance as a regular
    // expression after a leading slash. A mistake is thus reported before a capture is waited for.
    CLI::Option* find =
        app.add_option("--find-annotation", o.findAnnotation,
                       "With --decode: print the annotations whose text holds TEXT (any case; "
                       "a leading / makes it a regular expression), in the "
                       "--export-annotations form")
            ->type_name("TEXT")
            ->needs(decode)
            ->check([](const std::string& s) {
                CAnnotationFilter filter;
                std::string error;
                return filter.Parse(s, error) ? std::string() : error;
            });
    // Repeated uses add up in o.measures in the order given, which is also the order RunMeasure
    // prints them in.
    CLI::Option* measure =
        app.add_option("--measure", o.measures,
                       "Print statistics of the document's signal NAME, one line a quantity: "
                       "NAME QUANTITY count min mean max stddev (repeatable)")
            ->type_name("NAME");
    // Kept as text, since its meaning depends on who uses it: RunMeasure accepts times as well as
    // sample numbers, while the drawings need whole sample numbers and fill rangeFirst and
    // rangeLast from it below.
    CLI::Option* range =
        app.add_option("--range", o.measureRange,
                       "Measure over the samples A to B (or times, such as 2us:5us, once a "
                       "sample period is known) instead of the whole capture; the samples A to "
                       "B, both included, that --export-wavedrom and the pictures draw")
            ->type_name("A:B");
    app.add_flag("--list-decoders", o.listDecoders,
                 "List the protocol decoders --decode takes, id and name, then exit");
    app.add_flag("-q,--quiet", o.quiet, "No progress on standard error");
    app.footer("Exit codes: 0 done, 1 a file, the analyzer or a decoder failed, 2 a wrong "
               "command line (a --decode stack the decoders refuse too), 3 no capture within "
               "--timeout, 128 + the signal's number interrupted (130 Ctrl+C, 129 SIGHUP, 143 "
               "SIGTERM). Files are written after an interrupt or a time-out too, with what "
               "was captured; a run without a capture leaves them as they were, unless their "
               "values come from --doc.");

    // The order of the handlers matters. In CLI11 the help and version requests are exceptions
    // derived from ParseError, so a ParseError handler placed first would report them as usage
    // errors. app.exit prints the text and returns 0, which ends the program as a success.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        // CLI11 has exit codes of its own for each kind of error. They are replaced by kExitUsage,
        // so that scripts see the documented code 2.
        return UsageError(e.what());
    }
    if (!analyzer.empty())
        ParseAddressPort(analyzer, o.analyzerAddress, o.analyzerPort);
    if (o.simulate && !o.analyzerAddress.empty())
        return UsageError("--simulate and --analyzer exclude each other");
    if (o.simulate && !o.adapters.empty())
        return UsageError("--simulate looks on the loopback adapter only; --adapter cannot be "
                          "used with it");
    // The table refers to the strings in o and does not copy them. A new option that names a file
    // needs a row here to get the test below.
    const struct {
        const char* option;
        const std::string& value;
    } files[] = {{"--doc", o.docIn},
                 {"--save", o.saveTo},
                 {"--export-text", o.exportText},
                 {"--export-testbench", o.exportTestbench},
                 {"--export-vcd", o.exportVcd},
                 {"--export-sr", o.exportSr},
                 {"--export-wavedrom", o.exportWaveDrom},
                 {"--export-png", o.exportPng},
                 {"--export-svg", o.exportSvg},
                 {"--export-annotations", o.exportAnnotations}};
    // The rules further down take an empty name to mean that the option was not given. Without
    // this test, --save "" would be accepted and then silently save nothing.
    for (const auto& f : files)
        if (app.count(f.option) > 0 && f.value.empty())
            return UsageError(std::string(f.option) + " needs a file name, not an empty one");
    // Taken from the count and not from the text, so that the option counts as given whatever its
    // text is.
    o.findsAnnotation = find->count() > 0;
    // Decoding needs somewhere to put its result, either a file or the printed matches. One of the
    // two is enough.
    if (!o.decodes.empty() && o.exportAnnotations.empty() && !o.findsAnnotation)
        return UsageError("--decode writes what it finds with --export-annotations FILE or "
                          "prints it with --find-annotation TEXT");
    // Several rules below depend on whether a picture is drawn, in either format.
    const bool pictures = !o.exportPng.empty() || !o.exportSvg.empty();
    // One user of the range is enough. The rules for each drawing, further down, then decide
    // whether its form suits them.
    if (range->count() > 0 && measure->count() == 0 && o.exportWaveDrom.empty() && !pictures)
        return UsageError("--range requires --measure, --export-wavedrom, --export-png or "
                          "--export-svg, whose span it is");
    // When both options are given without a picture, the message names --width.
    if ((width->count() > 0 || printTheme->count() > 0) && !pictures)
        return UsageError(std::string(width->count() > 0 ? "--width" : "--print-theme") +
                          " shapes the picture of --export-png or --export-svg FILE, which is "
                          "missing");
    // From here on the width is a real number of pixels, and code that draws need not know about
    // the 0.
    if (o.pictureWidth == 0)
        o.pictureWidth = kDefaultPictureWidth;
    // Stricter than --measure: "2us:5us" is fine for statistics alone but is refused as soon as a
    // picture is asked for, even beside --measure. Without --range both ends stay at -1 and the
    // picture covers the whole capture.
    if (pictures && range->count() > 0 &&
        !ParseSampleRange(o.measureRange, o.rangeFirst, o.rangeLast))
        return UsageError("the pictures draw whole sample numbers: '" + o.measureRange +
                          "' is not A:B with 0 <= A <= B");
    // A picture can be fitted to the whole capture, but the WaveDrom diagram has no such default,
    // so here the range is required.
    if (!o.exportWaveDrom.empty() && range->count() == 0)
        return UsageError("--export-wavedrom draws the samples of --range A:B, which is missing");
    // With a picture as well, the same text is parsed a second time with the same result. The test
    // is repeated because the one above runs only for pictures.
    if (!o.exportWaveDrom.empty() && !ParseSampleRange(o.measureRange, o.rangeFirst, o.rangeLast))
        return UsageError("--export-wavedrom draws whole sample numbers: '" + o.measureRange +
                          "' is not A:B with 0 <= A <= B");
    if (o.vcdBits && o.exportVcd.empty())
        return UsageError("--vcd-bits shapes the dump of --export-vcd FILE, which is missing");
    // The pictures' lower ruler labels time once the period is known.
    if (period->count() > 0 && o.exportVcd.empty() && o.saveTo.empty() && o.decodes.empty() &&
        o.measures.empty() && o.wcpListen < 0 && !pictures)
        return UsageError("--sample-period needs something to apply it to: --export-vcd, "
                          "--save, --decode, --measure or a picture");
    // Both fields start at -1 and neither option accepts a negative number, so 0 or more means the
    // option was given. A plain test for non-zero would miss --wcp-listen 0 and --captures 0.
    if (o.wcpListen >= 0 && o.captures >= 0)
        return UsageError("--wcp-listen serves until shutdown: --captures does not apply");
    // Without captures the values can only come from a document, so --captures 0 alone would have
    // nothing to write.
    if (o.captures == 0 && o.docIn.empty())
        return UsageError("--captures 0 takes no capture, so it needs a document to convert "
                          "(--doc FILE.KRVN)");
    // The check on --timeout refuses 0, so a value above 0 is the same as the option being given.
    if (o.captures == 0 && o.timeoutSeconds > 0)
        return UsageError("--timeout has nothing to wait for with --captures 0");
    if (o.captures == 0 && !o.historyDir.empty())
        return UsageError("--history-dir keeps captures, and --captures 0 takes none");
    // The exit codes are 0 or more, which leaves -1 free to tell the caller to go on.
    return -1;
}
