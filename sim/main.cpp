// SPDX-License-Identifier: GPL-3.0-or-later
// korvane-sim: a simulated analyzer on this host, for trying Korvane without hardware and
// for testing it against faults a real network rarely shows on demand.

#include "platform/ProgramVersion.h"
#include "sim/SimAnalyzer.h"
#include "sim/SimOptionsCheck.h"

#include <CLI/CLI.hpp>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace {

// Turns the command line into a SimOptions, runs one simulator with it and waits for the end.
// Parsing fills the options directly, except the type word and the status, which pass through
// locals and are converted afterwards. CheckSimOptions then applies the limits the parser leaves
// open, the signals are blocked, and only then is the simulator started. The main thread just
// waits for a signal or the end of a timed free run, then stops the simulator and prints its
// totals. Refused options after parsing exit with 2, a failed start with 1.
bool ParseTypeWord(const std::string& text, uint32_t* word) {
    std::string digits = text;
    // The prefix goes only when something follows it: "0xFE010111" becomes "FE010111", while a
    // bare "0x" keeps its x and is refused below.
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
        digits = digits.substr(2);
    // This has to come before strtoul, which would accept a sign or leading blanks and stop
    // quietly at the first bad character. Eight hexadecimal digits are exactly 32 bits, so the
    // cast below loses nothing.
    if (digits.empty() || digits.size() > 8 ||
        digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return false;
    *word = static_cast<uint32_t>(std::strtoul(digits.c_str(), nullptr, 16));
    return true;
}

} // namespace

int main(int argc, char** argv) {
    // The parser keeps references to these fields, so the object must outlive parsing. The values
    // it holds now are also the defaults the help text prints.
    SimOptions o;
    std::string typeText = "FE010111";
    int status = 0;

    CLI::App app{"korvane-sim: a simulated logic analyzer on this host.\n"
                 "It answers discovery, captures when armed (after the trigger delay) or at\n"
                 "once on trigger-now, and can inject faults into the capture datagrams.\n"
                 "Runs until interrupted (Ctrl+C or SIGTERM)."};
    app.get_formatter()->column_width(30);
    app.set_version_flag("--version", VersionText("korvane-sim"),
                         "print the version and the licence, then exit");

    // Validators describe themselves in the type column; the help text says it better.
    auto quiet = [](CLI::Validator v) { return v.description(""); };

    app.add_option("--bind", o.bindAddress,
                   "IPv4 address for commands; a loopback address keeps discovery on lo")
        ->type_name("ADDR")
        ->capture_default_str();
    app.add_option("--port", o.commandPort, "command port, 0 = any free port")
        ->type_name("N")
        ->capture_default_str();
    app.add_option("--discovery-port", o.discoveryPort, "discovery port, 0 = do not answer")
        ->type_name("N")
        ->capture_default_str();
    app.add_option("--type", typeText, "type word of the discovery reply, hexadecimal")
        ->type_name("HEX")
        ->capture_default_str();
    app.add_option("--status", status, "status byte of the discovery reply, 0..255")
        ->type_name("N")
        ->check(quiet(CLI::Range(0, 255)))
        ->capture_default_str();
    app.add_flag("-v,--verbose", o.verbose, "log each command and discovery request");

    auto* geometry = "Capture";
    // The range covers this option alone. The limit on samples and bytes together is left to
    // CheckSimOptions, which sees both values.
    app.add_option("--samples-log2", o.b7,
                   "2^N samples per capture (b7), 0..31; with --bytes-log2 at most 2^26 bytes")
        ->type_name("N")
        ->check(quiet(CLI::Range(0, 31)))
        ->capture_default_str()
        ->group(geometry);
    app.add_option("--bytes-log2", o.b6, "2^N bytes per sample (b6), 0..5; 2 = 32-bit words")
        ->type_name("N")
        ->check(quiet(CLI::Range(0, 5)))
        ->capture_default_str()
        ->group(geometry);
    app.add_option("--trigger-delay", o.triggerDelayMs, "from the first arm to the capture")
        ->type_name("MS")
        ->check(quiet(CLI::NonNegativeNumber))
        ->capture_default_str()
        ->group(geometry);
    // CheckSimOptions does not look at the pattern, so a misspelt name is refused here, during
    // parsing.
    app.add_option("--pattern", o.pattern,
                   "content: counter, walking, serial, sine, or mixed (several in one word)")
        ->type_name("NAME")
        ->check(quiet(CLI::IsMember({"counter", "walking", "serial", "sine", "mixed"})))
        ->capture_default_str()
        ->group(geometry);

    auto* faults = "Faults (each a probability P per datagram, 0..1)";
    // Registers one fault option; value must refer to a field that is still alive when the
    // arguments are parsed. The range matches the one CheckSimOptions applies to the same six
    // fields.
    auto fault = [&](const char* name, double& value, const char* help) {
        app.add_option(name, value, help)
            ->type_name("P")
            ->check(quiet(CLI::Range(0.0, 1.0)))
            ->group(faults);
    };
    fault("--loss", o.loss, "datagram not sent");
    fault("--duplicate", o.duplicate, "datagram sent twice");
    fault("--reorder", o.reorder, "datagram swapped with the next");
    fault("--short", o.shortDatagram, "datagram cut to 500 bytes (the whole one is lost)");
    fault("--foreign", o.foreignNumber, "extra continuation with the previous capture number");
    fault("--second-sender", o.secondSender, "extra look-alike datagram from another address");
    app.add_option("--second-sender-address", o.secondSenderAddress,
                   "that other address; default 127.0.0.2 when bound to loopback")
        ->type_name("ADDR")
        ->group(faults);
    app.add_option("--seed", o.seed, "seed of the fault generator")
        ->type_name("N")
        ->capture_default_str()
        ->group(faults);
    app.add_flag("--separate-source-port", o.separateSourcePort,
                 "send captures from another port than the command port")
        ->group(faults);

    auto* freeRun = "Free run (captures back to back, without commands)";
    // An explicit 0 is refused, so free run is switched off by leaving the option out. A positive
    // rate below 0.001 passes here and is turned down by CheckSimOptions.
    auto* rate =
        app.add_option("--free-run", o.freeRunRate, "datagrams per second, 0.001 to 10000000")
            ->type_name("RATE")
            ->check(quiet(CLI::PositiveNumber))
            ->group(freeRun);
    auto* target = app.add_option("--target", o.freeRunTarget,
                                  "where to send them (default: the sender of the first "
                                  "command, e.g. korvane-cli --analyzer)")
                       ->type_name("ADDR:PORT")
                       ->group(freeRun);
    app.add_option("--seconds", o.freeRunSeconds,
                   "then exit, at most 10000000; 0 = run until interrupted")
        ->type_name("S")
        ->check(quiet(CLI::NonNegativeNumber))
        ->group(freeRun);
    // A target without a rate is a parse error, as it would have no free run to apply to.
    target->needs(rate);

    // The macro returns from main by itself on a parse error, and also after --help or --version,
    // so nothing below runs in those cases.
    CLI11_PARSE(app, argc, argv);

    if (!ParseTypeWord(typeText, &o.typeWord)) {
        std::fprintf(stderr, "korvane-sim: --type wants up to 8 hexadecimal digits, not \"%s\"\n",
                     typeText.c_str());
        return 2;
    }
    // The option's range check has already held status to 0..255, so the narrowing keeps its
    // value.
    o.status = static_cast<uint8_t>(status);
    std::string invalid;
    if (!CheckSimOptions(o, &invalid)) {
        std::fprintf(stderr, "korvane-sim: %s\n", invalid.c_str());
        return 2;
    }

    // The simulator's threads inherit this mask, so the signals reach only sigwait below.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // Blocking must precede Start, or threads created there could take the signal with its default
    // action and end the process without the summary. A signal that arrives during startup stays
    // pending until the wait loop collects it.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    SimAnalyzer sim(o);
    std::string error;
    if (!sim.Start(&error)) {
        std::fprintf(stderr, "korvane-sim: %s\n", error.c_str());
        return 1;
    }
    // The port is asked of the running simulator, not read from the options, where 0 means that
    // the system picks one.
    std::fprintf(stderr, "korvane-sim: analyzer on %s:%u\n", o.bindAddress.c_str(),
                 unsigned(sim.CommandPort()));
    if (o.discoveryPort != 0)
        std::fprintf(stderr, "korvane-sim: answering discovery on port %u\n",
                     unsigned(o.discoveryPort));
    if (o.freeRunRate > 0)
        std::fprintf(stderr, "korvane-sim: free run to %s at %.0f datagrams/s\n",
                     o.freeRunTarget.c_str(), o.freeRunRate);

    const auto start = std::chrono::steady_clock::now();
    // Zero seconds and 100,000,000 nanoseconds: the loop wakes about ten times a second to look at
    // the clock.
    const timespec tick{0, 100 * 1000 * 1000};
    for (;;) {
        // A positive result is the number of the signal taken. A timeout or an interrupted wait
        // gives -1 and falls through to the time check.
        if (sigtimedwait(&signals, nullptr, &tick) > 0)
            break;
        std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        // Only a free run with a duration ends by itself; otherwise the loop goes on until a
        // signal. The time is compared after each wait, so the run can overshoot by about one
        // tick: 0.25 seconds ends near 0.3.
        if (o.freeRunRate > 0 && o.freeRunSeconds > 0 && elapsed.count() >= o.freeRunSeconds)
            break;
    }
    // Stopping comes before the counters are read, so the summary describes a finished run.
    sim.Stop();
    std::fprintf(stderr, "korvane-sim: sent %llu captures in %llu datagrams\n",
                 static_cast<unsigned long long>(sim.CapturesSent()),
                 static_cast<unsigned long long>(sim.DatagramsSent()));
    return 0;
}
