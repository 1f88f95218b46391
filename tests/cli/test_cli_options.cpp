// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CliOptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Feeds argument lists to the command-line parser and checks the option values, the return code
// and the printed text. Parse builds the argc and argv that the parser takes; a return of -1 means
// the run may go on, while 0 after --help and 2 for bad arguments are statuses to exit with.
// Refusals are tested with stderr captured, so that the message is checked along with the code.
// The tests also pin down the defaults that options keep when they are not given.
int Parse(std::vector<std::string> args, CliOptions& o) {
    // Has to come before the pointers are taken: inserting at the front moves the strings, which
    // would leave earlier c_str pointers dangling.
    args.insert(args.begin(), "korvane-cli");
    std::vector<const char*> argv;
    // The pointers borrow from args, which lives until Parse returns. No null pointer closes the
    // list, so the count passed along is its only bound.
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    return ParseCliOptions(static_cast<int>(argv.size()), argv.data(), o);
}

TEST(CliOptions, AcceptsTheDocumentedOptions) {
    CliOptions o;
    ASSERT_EQ(Parse({"--analyzer", "192.168.1.20:4627", "--trig-now", "--captures", "3", "--doc",
                     "in.KRVN", "--save", "out.KRVN", "--export-text", "out.txt",
                     "--export-testbench", "tb.vhd", "-q"},
                    o),
              -1);
    EXPECT_EQ(o.analyzerAddress, "192.168.1.20");
    EXPECT_EQ(o.analyzerPort, 4627);
    EXPECT_TRUE(o.trigNow);
    EXPECT_EQ(o.captures, 3);
    EXPECT_EQ(o.docIn, "in.KRVN");
    EXPECT_EQ(o.saveTo, "out.KRVN");
    EXPECT_EQ(o.exportText, "out.txt");
    EXPECT_EQ(o.exportTestbench, "tb.vhd");
    EXPECT_TRUE(o.quiet);

    CliOptions d;
    // A repeated --adapter adds to the list in the order given. The values below it are defaults:
    // captures is -1 when no count is given, which keeps it apart from a 0 that was asked for.
    ASSERT_EQ(Parse({"--adapter", "10.0.0.1", "--adapter", "10.0.1.1"}, d), -1);
    EXPECT_EQ(d.adapters, (std::vector<std::string>{"10.0.0.1", "10.0.1.1"}));
    EXPECT_EQ(d.captures, -1);
    EXPECT_EQ(d.timeoutSeconds, 0);
    EXPECT_FALSE(d.simulate);
}

TEST(CliOptions, AcceptsTheEdgesOfEachRange) {
    CliOptions o;
    // The count is the largest 32-bit int; one more is refused in the next test. 0.25 has an exact
    // binary form, so the double can be compared with EXPECT_EQ.
    ASSERT_EQ(Parse({"--captures", "2147483647", "--timeout", "0.25"}, o), -1);
    EXPECT_EQ(o.captures, kMaxCaptures);
    EXPECT_EQ(o.timeoutSeconds, 0.25);

    CliOptions c;
    // Zero captures passes because --doc gives the run something to convert; alone it is refused.
    ASSERT_EQ(Parse({"--captures", "0", "--doc", "in.KRVN"}, c), -1);
    EXPECT_EQ(c.captures, 0);
}

TEST(CliOptions, RejectsBadArgumentsWithUsageExitCode) {
    const std::vector<std::vector<std::string>> bad = {
        {"--analyzer", "192.168.1:4627"},               // not four parts
        {"--analyzer", "192.168.1.300:4627"},           // part out of range
        {"--analyzer", "host.example:4627"},            // a name, not an address
        {"--analyzer", "10.0.0.1"},                     // no port
        {"--analyzer", "10.0.0.1:0"},                   // port out of range
        {"--analyzer", "10.0.0.1:65536"},               // port out of range
        {"--analyzer", "10.0.0.1:12ab"},                // port not decimal
        {"--adapter", "010.0.0.1x"},                    // not dotted decimal
        {"--captures", "-2"},                           // negative count
        {"--captures", "many"},                         // not a number
        {"--frobnicate"},                               // unknown option
        {"--simulate", "--analyzer", "127.0.0.1:5000"}, // contradictory
        {"--captures", "2147483648"},                   // beyond the range, not "for ever"
        {"--captures", "99999999999999999999"},         // beyond any integer
        {"--captures", "0"},                            // nothing to capture and nothing to convert
        {"--timeout", "0"},                             // no time at all
        {"--timeout", "-1"},
        {"--timeout", "1e10"}, // beyond the range
        {"--timeout", "nan"},
        {"--timeout", "soon"},
        {"--captures", "0", "--doc", "in.KRVN", "--timeout", "1"}, // nothing to wait for
        {"--save", ""},                                            // an empty name is not "no file"
        {"--doc", ""},
        {"--export-text", ""},
        {"--export-testbench", ""},
        {"--export-png", ""},
        {"--export-png", "a.png", "--width", "199"}, // narrower than the name column's room
        {"--export-svg", "a.svg", "--width", "16385"},
        {"--export-png", "a.png", "--width", "0"},
        {"--export-png", "a.png", "--width", "wide"},
        {"--width", "640"}, // no picture to shape
        {"--print-theme"},
        {"--export-png", "a.png", "--range", "9:3"},
        {"--export-png", "a.png", "--range", "1us:2us"}, // a picture takes sample numbers
    };
    for (const auto& args : bad) {
        // A new object for each list, so that no value from an earlier one carries over.
        CliOptions o;
        // Only one capture of stderr can be open at a time, so GetCapturedStderr has to close this
        // one before the next round.
        testing::internal::CaptureStderr();
        int rc = Parse(args, o);
        std::string err = testing::internal::GetCapturedStderr();
        // Lists such as --frobnicate have a single element, so args[1] is read only after the size
        // check.
        EXPECT_EQ(rc, kExitUsage) << args[0] << " " << (args.size() > 1 ? args[1] : "");
        // rfind from position 0 can match only at the very start, which makes this a test for the
        // prefix.
        EXPECT_EQ(err.rfind("korvane-cli: ", 0), 0u) << err;
    }
}

TEST(CliOptions, AddressPortParsing) {
    std::string a;
    int p = 0;
    EXPECT_TRUE(ParseAddressPort("127.0.0.1:1", a, p));
    EXPECT_EQ(a, "127.0.0.1");
    EXPECT_EQ(p, 1);
    EXPECT_TRUE(ParseAddressPort("255.255.255.255:65535", a, p));
    EXPECT_EQ(p, 65535);
    // Both sides of the colon must be filled, and a port too large for a 32-bit int has to fail
    // rather than wrap into the valid range.
    EXPECT_FALSE(ParseAddressPort(":4627", a, p));
    EXPECT_FALSE(ParseAddressPort("1.2.3.4:", a, p));
    EXPECT_FALSE(ParseAddressPort("1.2.3.4:99999999999", a, p));
}

TEST(CliOptions, ValueChangeDumpTakesASamplePeriod) {
    CliOptions o;
    ASSERT_EQ(Parse({"--export-vcd", "out.vcd"}, o), -1);
    EXPECT_EQ(o.exportVcd, "out.vcd");
    // Without --sample-period the period is 1 ns, which is 1,000,000 fs; 8ns is eight times that.
    EXPECT_EQ(o.samplePeriod.femtoseconds, 1'000'000u);
    ASSERT_EQ(Parse({"--export-vcd", "out.vcd", "--sample-period", "8ns"}, o), -1);
    EXPECT_EQ(o.samplePeriod.femtoseconds, 8'000'000u);

    // The second half of each pair is text the message must contain: the option that is missing,
    // or the refused value in quotes. 8 lacks a unit and 0ns has no length.
    const std::vector<std::pair<std::vector<std::string>, std::string>> bad = {
        {{"--sample-period", "8ns"}, "--export-vcd"}, // nothing to apply it to
        {{"--export-vcd", "o.vcd", "--sample-period", "8"}, "\"8\""},
        {{"--export-vcd", "o.vcd", "--sample-period", "0ns"}, "\"0ns\""},
    };
    for (const auto& [args, says] : bad) {
        CliOptions b;
        testing::internal::CaptureStderr();
        EXPECT_EQ(Parse(args, b), 2) << args.back();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(says), std::string::npos) << err;
    }
}

TEST(CliOptions, SamplePeriodIsATimeOrARateForTheDocument) {
    struct Case {
        std::vector<std::string> args;
        double seconds;
        uint64_t femtoseconds;
    };
    // A rate is turned into its period: 100 MHz is 1/10^8 s, which is 10 ns or 10,000,000 fs. 8
    // GHz gives 0.125 ns, which whole nanoseconds could not hold but 125,000 fs does. The bytes C2
    // B5 are the micro sign in UTF-8.
    const std::vector<Case> cases = {
        {{"--save", "out.KRVN", "--sample-period", "100 MHz"}, 10e-9, 10'000'000},
        {{"--export-vcd", "o.vcd", "--sample-period", "1.5 \xC2\xB5s"}, 1.5e-6, 1'500'000'000},
        {{"--export-vcd", "o.vcd", "--sample-period", "8 GHz"}, 0.125e-9, 125'000},
        {{"--export-vcd", "o.vcd", "--sample-period", "10 NS"}, 10e-9, 10'000'000},
    };
    for (const Case& c : cases) {
        CliOptions o;
        ASSERT_EQ(Parse(c.args, o), -1) << c.args.back();
        // ASSERT leaves the test here, because the next line reads the optional, which is
        // undefined when it is empty.
        ASSERT_TRUE(o.samplePeriodSeconds.has_value()) << c.args.back();
        // The double may carry rounding, so it is allowed a relative error of 1e-12; the whole
        // number of femtoseconds has to match exactly.
        EXPECT_NEAR(*o.samplePeriodSeconds, c.seconds, c.seconds * 1e-12) << c.args.back();
        EXPECT_EQ(o.samplePeriod.femtoseconds, c.femtoseconds) << c.args.back();
    }
    CliOptions none;
    ASSERT_EQ(Parse({"--save", "out.KRVN"}, none), -1);
    // Empty means that no period was given, which the 1 ns default of samplePeriod could not tell
    // from a 1 ns that was asked for.
    EXPECT_FALSE(none.samplePeriodSeconds.has_value());

    // Capitals are forgiven in 10 NS above, but not where they would change the prefix: Ms and mhz
    // are refused with the spelling to use.
    const std::vector<std::pair<std::vector<std::string>, std::string>> bad = {
        {{"--save", "o.KRVN", "--sample-period", "1 Ms"}, "milliseconds are written ms"},
        {{"--save", "o.KRVN", "--sample-period", "100 mhz"}, "megahertz are written MHz"},
        {{"--save", "o.KRVN", "--sample-period", "-5ns"}, "is negative"},
        {{"--sample-period", "8ns", "--export-text", "o.txt"},
         "--save, --decode, --measure or a picture"},
    };
    for (const auto& [args, says] : bad) {
        CliOptions b;
        testing::internal::CaptureStderr();
        EXPECT_EQ(Parse(args, b), 2) << args.back();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(says), std::string::npos) << err;
    }
}

} // namespace

namespace {

TEST(CliOptions, HelpNamesTheTimeOutAndTheExitCodes) {
    CliOptions o;
    testing::internal::CaptureStdout();
    // Help returns 0 and not -1, so the caller stops with success, and it goes to stdout, while
    // refusals go to stderr.
    EXPECT_EQ(Parse({"--help"}, o), 0);
    const std::string help = testing::internal::GetCapturedStdout();
    EXPECT_NE(help.find("--timeout SECONDS"), std::string::npos) << help;
    EXPECT_NE(help.find("3 no capture within --timeout"), std::string::npos) << help;
}

} // namespace

TEST(CliOptions, PicturesTakeAWidthAndARange) {
    CliOptions o;
    ASSERT_EQ(Parse({"--export-png", "a.png"}, o), -1);
    EXPECT_EQ(o.pictureWidth, 1200);
    EXPECT_FALSE(o.printTheme);
    CliOptions r;
    // A period labels the pictures' lower ruler in time.
    ASSERT_EQ(Parse({"--export-svg", "a.svg", "--width", "200", "--range", "5:9", "--print-theme",
                     "--sample-period", "10ns"},
                    r),
              -1);
    // value_or(0) makes a missing period fail the comparison instead of reading an empty optional.
    EXPECT_DOUBLE_EQ(r.samplePeriodSeconds.value_or(0), 10e-9);
    // 200 is the narrowest width taken, as 199 is refused above.
    EXPECT_EQ(r.pictureWidth, 200);
    EXPECT_EQ(r.rangeFirst, 5);
    EXPECT_EQ(r.rangeLast, 9);
    EXPECT_TRUE(r.printTheme);
}
