// korvane-sim: a simulated analyzer on this host, for trying Korvane without hardware and
// for testing it against faults a real network rarely shows on demand.

#include "sim/SimAnalyzer.h"

#include <CLI/CLI.hpp>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace {

bool ParseTypeWord(const std::string& text, uint32_t* word) {
    std::string digits = text;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
        digits = digits.substr(2);
    if (digits.empty() || digits.size() > 8 ||
        digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return false;
    *word = static_cast<uint32_t>(std::strtoul(digits.c_str(), nullptr, 16));
    return true;
}

} // namespace

int main(int argc, char** argv) {
    SimOptions o;
    std::string typeText = "FE010111";

    CLI::App app{"korvane-sim: a simulated logic analyzer on this host.\n"
                 "It answers discovery, captures when armed (after the trigger delay) or at\n"
                 "once on trigger-now, and can inject faults into the capture datagrams.\n"
                 "Runs until interrupted (Ctrl+C or SIGTERM)."};
    app.get_formatter()->column_width(34);

    app.add_option("--bind", o.bindAddress,
                   "IPv4 address to take commands on; a loopback address also keeps\n"
                   "discovery to the loopback device")
        ->capture_default_str();
    app.add_option("--port", o.commandPort, "command port (0 = any free port)")
        ->capture_default_str();
    app.add_option("--discovery-port", o.discoveryPort, "discovery port (0 = do not answer)")
        ->capture_default_str();
    app.add_option("--type", typeText, "type word in the discovery reply, hexadecimal")
        ->capture_default_str();
    app.add_option("--status", o.status, "status byte in the discovery reply")
        ->capture_default_str();

    auto* geometry = "Capture";
    app.add_option("--samples-log2", o.b7, "log2 of the sample count (b7)")
        ->check(CLI::Range(0, 31))
        ->capture_default_str()
        ->group(geometry);
    app.add_option("--bytes-log2", o.b6, "log2 of the bytes per sample (b6); 2 = 32-bit words")
        ->check(CLI::Range(0, 5))
        ->capture_default_str()
        ->group(geometry);
    app.add_option("--trigger-delay", o.triggerDelayMs, "ms from the first arm to the capture")
        ->check(CLI::NonNegativeNumber)
        ->capture_default_str()
        ->group(geometry);
    app.add_option("--pattern", o.pattern,
                   "content: counter, walking, serial, sine or mixed (all in one word)")
        ->check(CLI::IsMember({"counter", "walking", "serial", "sine", "mixed"}))
        ->capture_default_str()
        ->group(geometry);

    auto* faults = "Faults (probability per datagram, 0..1)";
    const auto probability = CLI::Range(0.0, 1.0);
    app.add_option("--loss", o.loss, "datagram not sent")->check(probability)->group(faults);
    app.add_option("--duplicate", o.duplicate, "datagram sent twice")
        ->check(probability)
        ->group(faults);
    app.add_option("--reorder", o.reorder, "datagram swapped with the next")
        ->check(probability)
        ->group(faults);
    app.add_option("--short", o.shortDatagram, "datagram cut to 500 bytes")
        ->check(probability)
        ->group(faults);
    app.add_option("--foreign", o.foreignNumber,
                   "extra continuation of the previous capture number")
        ->check(probability)
        ->group(faults);
    app.add_option("--second-sender", o.secondSender, "extra garbage datagram from another address")
        ->check(probability)
        ->group(faults);
    app.add_option("--second-sender-address", o.secondSenderAddress,
                   "address of that other sender (default 127.0.0.2 on loopback)")
        ->group(faults);
    app.add_option("--seed", o.seed, "seed of the fault generator")
        ->capture_default_str()
        ->group(faults);
    app.add_flag("--separate-source-port", o.separateSourcePort,
                 "send captures from another port than the command port")
        ->group(faults);

    auto* freeRun = "Free run (captures back to back, without commands)";
    auto* rate = app.add_option("--free-run", o.freeRunRate, "datagrams per second")
                     ->check(CLI::PositiveNumber)
                     ->group(freeRun);
    auto* target =
        app.add_option("--target", o.freeRunTarget, "ADDR:PORT to send them to")->group(freeRun);
    app.add_option("--seconds", o.freeRunSeconds, "then exit (0 = until interrupted)")
        ->check(CLI::NonNegativeNumber)
        ->group(freeRun);
    rate->needs(target);
    target->needs(rate);

    app.add_flag("-v,--verbose", o.verbose, "log each command and discovery request");

    CLI11_PARSE(app, argc, argv);

    if (!ParseTypeWord(typeText, &o.typeWord)) {
        std::fprintf(stderr, "korvane-sim: --type wants up to 8 hexadecimal digits, not \"%s\"\n",
                     typeText.c_str());
        return 2;
    }

    // The simulator's threads inherit this mask, so the signals reach only sigwait below.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    SimAnalyzer sim(o);
    std::string error;
    if (!sim.Start(&error)) {
        std::fprintf(stderr, "korvane-sim: %s\n", error.c_str());
        return 1;
    }
    std::fprintf(stderr, "korvane-sim: analyzer on %s:%u\n", o.bindAddress.c_str(),
                 unsigned(sim.CommandPort()));
    if (o.discoveryPort != 0)
        std::fprintf(stderr, "korvane-sim: answering discovery on port %u\n",
                     unsigned(o.discoveryPort));
    if (o.freeRunRate > 0)
        std::fprintf(stderr, "korvane-sim: free run to %s at %.0f datagrams/s\n",
                     o.freeRunTarget.c_str(), o.freeRunRate);

    const auto start = std::chrono::steady_clock::now();
    const timespec tick{0, 100 * 1000 * 1000};
    for (;;) {
        if (sigtimedwait(&signals, nullptr, &tick) > 0)
            break;
        std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        if (o.freeRunRate > 0 && o.freeRunSeconds > 0 && elapsed.count() >= o.freeRunSeconds)
            break;
    }
    sim.Stop();
    std::fprintf(stderr, "korvane-sim: sent %llu captures in %llu datagrams\n",
                 static_cast<unsigned long long>(sim.CapturesSent()),
                 static_cast<unsigned long long>(sim.DatagramsSent()));
    return 0;
}
