// SPDX-License-Identifier: GPL-3.0-or-later
// Periods and rates as users type them, the "go to" text, times and frequencies written with
// SI prefixes, and the period as a value change dump states it.
#include "model/SampleTime.h"
#include "model/VcdNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// Rates come back as periods, so 100 MHz gives 1 / 100e6 = 10 ns. Letter case is ignored except
// where it tells milli from mega: 7 mS is read as milliseconds, while the next test refuses MS and
// mhz.
TEST(SampleTime, ReadsPeriodsAndRates) {
    struct Case {
        const char* text;
        double seconds;
    };
    const std::vector<Case> cases = {
        {"10 ns", 10e-9},
        {"10ns", 10e-9},
        {"  10\tns  ", 10e-9},
        {"10\xC2\xA0ns", 10e-9}, // a no-break space, as formatted text pasted back may hold
        {"1.5us", 1.5e-6},
        {"1.5 \xC2\xB5s", 1.5e-6}, // micro sign
        {"1.5 \xCE\xBCs", 1.5e-6}, // Greek mu
        {"200 ns", 200e-9},
        {"1 ms", 1e-3},
        {"2 s", 2},
        {".5 ns", 0.5e-9},
        {"5. ns", 5e-9},
        {"10 NS", 10e-9},
        {"10 nS", 10e-9},
        {"3 US", 3e-6},
        {"7 mS", 7e-3},
        {"2.5 ps", 2.5e-12},
        {"1 fs", 1e-15},
        {"3600 s", 3600},
        {"100 MHz", 10e-9},
        {"100MHz", 10e-9},
        {"100 Mhz", 10e-9},
        {"100 MHZ", 10e-9},
        {"1 kHz", 1e-3},
        {"1 KHz", 1e-3},
        {"8 GHz", 0.125e-9},
        {"8 ghz", 0.125e-9},
        {"1 THz", 1e-12},
        {"3 MHz", 1 / 3e6},
        {"50 Hz", 0.02},
    };
    for (const Case& c : cases) {
        // No valid period is negative, so a parser that reports success without storing a result
        // fails the comparison.
        double seconds = -1;
        std::string error;
        ASSERT_TRUE(ParsePeriodOrRate(c.text, seconds, error)) << c.text << ": " << error;
        // The tolerance is relative because the cases span from 1e-15 to 3600 seconds; no fixed
        // margin would suit both ends.
        EXPECT_NEAR(seconds, c.seconds, c.seconds * 1e-12) << c.text;
    }
}

TEST(SampleTime, RefusesWhatIsNotAPeriodAndSaysWhy) {
    struct Case {
        const char* text;
        const char* says;
    };
    // The limits themselves are valid: 1 fs and 3600 s pass in the test above, while 0.5 fs and
    // 3601 s fail here. Rates meet the same limits but are explained in their own terms: 2000 THz
    // is 0.5 fs and 0.0001 Hz is 10000 s. Minus zero counts as zero, not as negative. The long
    // numeral exceeds the largest double, about 1.8e308.
    const std::vector<Case> cases = {
        {"", "is not a time"},
        {"   ", "is not a time"},
        {"ns", "is not a time"},
        {"10", "needs a unit"},
        {"10 xs", "is not a time"},
        {"10 nss", "is not a time"},
        {"10 n s", "is not a time"},
        {"1.2.3 ns", "is not a time"},
        {"1e3 ns", "is not a time"},
        {"+5 ns", "is not a time"},
        {"10 ns x", "is not a time"},
        {"nan ns", "is not a time"},
        {"inf s", "is not a time"},
        {"0x10 ns", "is not a time"},
        {"1 Ms", "megaseconds; milliseconds are written ms"},
        {"1 MS", "megaseconds"},
        {"100 mHz", "millihertz; megahertz are written MHz"},
        {"100 mhz", "millihertz"},
        {"-10 ns", "is negative"},
        {"-1 MHz", "is negative"},
        {"0 ns", "is zero"},
        {"0.000 us", "is zero"},
        {"-0 ns", "is zero"},
        {"0 Hz", "is zero"},
        {"0.5 fs", "is shorter than 1 fs"},
        {"2000 THz", "faster than one sample a femtosecond"},
        {"3601 s", "is longer than 1 hour"},
        {"0.0001 Hz", "slower than one sample an hour"},
        {"1000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000 s",
         "is too large"},
    };
    for (const Case& c : cases) {
        // A refusal must leave the caller's value alone, so it starts with a number no case could
        // produce.
        double seconds = 42;
        std::string error;
        EXPECT_FALSE(ParsePeriodOrRate(c.text, seconds, error)) << c.text;
        EXPECT_EQ(seconds, 42) << c.text << ": left as it was";
        // The message quotes the text exactly as typed, blanks included, so the user can see which
        // input was refused.
        EXPECT_NE(error.find(std::string("\"") + c.text + "\""), std::string::npos) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.text << ": " << error;
    }
}

// The digits are significant digits, not decimals: 12345.6 with four becomes 12350 s or 12.35 kHz.
// Each value is formatted both ways because the prefixes differ. Seconds go down to femto and take
// no prefix above one, so 8e9 stays 8000000000 s. Hertz go up to tera and no lower than micro, so
// 1e-18 becomes a long fraction. Past the last prefix the number simply grows, as in 10000 THz.
TEST(SampleTime, FormatsWithSiPrefixes) {
    struct Case {
        double value;
        int digits;
        const char* seconds;
        const char* hertz;
    };
    const std::vector<Case> cases = {
        {300e-9, 4, "300 ns", "0.3 \xC2\xB5Hz"},
        {1.5e-6, 4, "1.5 \xC2\xB5s", "1.5 \xC2\xB5Hz"},
        {1e-3, 4, "1 ms", "1 mHz"},
        {2, 4, "2 s", "2 Hz"},
        {3600, 4, "3600 s", "3.6 kHz"},
        {12345.6, 4, "12350 s", "12.35 kHz"},
        {0, 4, "0 s", "0 Hz"},
        {-2e-3, 4, "-2 ms", "-2 mHz"},
        {1 / 300e-9, 4, "3333000 s", "3.333 MHz"},
        {999.96e-9, 4, "1 \xC2\xB5s", "1 \xC2\xB5Hz"}, // rounding carries into the next prefix
        {999.94e-9, 4, "999.9 ns", "0.9999 \xC2\xB5Hz"},
        {0.1e-9, 4, "100 ps", "0.0001 \xC2\xB5Hz"},
        {2.5e-15, 4, "2.5 fs", "0.0000000025 \xC2\xB5Hz"},
        {1e-18, 4, "0.001 fs", "0.000000000001 \xC2\xB5Hz"},
        {8e9, 4, "8000000000 s", "8 GHz"},
        {123.456e12, 4, "123500000000000 s", "123.5 THz"},
        {1e16, 4, "10000000000000000 s", "10000 THz"},
        {1 / 3.0, 1, "300 ms", "300 mHz"},
        {1 / 3.0, 15, "333.333333333333 ms", "333.333333333333 mHz"},
        {1 / 3.0, 99, "333.333333333333 ms", "333.333333333333 mHz"}, // at most 15 digits
        {1 / 3.0, 0, "300 ms", "300 mHz"},                            // at least one
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatSeconds(c.value, c.digits), c.seconds) << c.value;
        EXPECT_EQ(FormatHertz(c.value, c.digits), c.hertz) << c.value;
    }
    // Values that are not finite get no prefix. These calls also use the default number of digits.
    EXPECT_EQ(FormatSeconds(std::numeric_limits<double>::quiet_NaN()), "nan s");
    EXPECT_EQ(FormatHertz(-std::numeric_limits<double>::infinity()), "-inf Hz");
}

// Ties the formatter to the parser: whatever prefix FormatSeconds picks, the micro sign included,
// ParsePeriodOrRate has to accept.
TEST(SampleTime, FormattedPeriodsReadBack) {
    // A period shown to the user can be typed or pasted back as it is.
    for (double period : {10e-9, 1.5e-6, 8e-9 / 3, 2.5e-12, 1e-15, 0.25, 3600.0}) {
        const std::string text = FormatSeconds(period, 15);
        double back = 0;
        std::string error;
        ASSERT_TRUE(ParsePeriodOrRate(text, back, error)) << text << ": " << error;
        // Rounding to 15 significant digits shifts a value by at most 5 parts in 1e15, which stays
        // inside this tolerance. With the default digits, a period such as 8e-9 / 3 could not be
        // expected to come back this closely.
        EXPECT_NEAR(back, period, period * 1e-14) << text;
    }
}

// A bare number is a sample index and needs no period. A time is divided by the period and rounded
// down, so 15 ns at 10 ns gives 1.5 and lands on sample 1. Quotients a hair below a whole number
// must still count as whole: 1.5 us gives 149.99999999999997 and has to be 150. The allowance must
// stay small, since 19.99 ns gives 1.999 and still belongs to sample 1.
TEST(SampleTime, GoToTakesASampleOrATime) {
    struct Case {
        const char* text;
        std::optional<double> period;
        int64_t sample;
    };
    const std::vector<Case> cases = {
        {"0", std::nullopt, 0},
        {"1500", std::nullopt, 1500},
        {" 42 ", 10e-9, 42},
        {"007", std::nullopt, 7},
        {"2147483647", std::nullopt, 2147483647},
        {"1.5 us", 10e-9, 150}, // 149.99999999999997 in binary
        {"1.5us", 10e-9, 150},
        {"15 ns", 10e-9, 1}, // the sample that holds the time
        {"19.99 ns", 10e-9, 1},
        {"20 ns", 10e-9, 2},
        {"0 s", 10e-9, 0},
        {"-0 ns", 10e-9, 0},
        {"0.3 us", 0.1e-6, 3}, // 2.9999999999999996 in binary
        {"1 ms", 1 / 3e6, 3000},
        {"21.474836470 s", 10e-9, 2147483647},
    };
    for (const Case& c : cases) {
        // Valid samples start at 0, so -1 shows whether the result was stored.
        int64_t sample = -1;
        std::string error;
        ASSERT_TRUE(ParseGoTo(c.text, c.period, sample, error)) << c.text << ": " << error;
        EXPECT_EQ(sample, c.sample) << c.text;
    }
}

TEST(SampleTime, GoToRefusesWithAReason) {
    struct Case {
        const char* text;
        std::optional<double> period;
        const char* says;
    };
    // The last reachable sample is 2147483647, accepted above, so 2147483648 is the first number
    // refused. Times meet the same bound after the division: 21.5 s at 10 ns would be sample
    // 2150000000. A period of zero is treated like a missing one, which also avoids dividing by
    // it.
    const std::vector<Case> cases = {
        {"", std::nullopt, "is not a sample number"},
        {"abc", std::nullopt, "is not a sample number"},
        {"abc", 10e-9, "is not a sample number or a time such as 1.5 us"},
        {"15 us", std::nullopt, "no sample period"},
        {"15 us", 0.0, "no sample period"},
        {"1.5", std::nullopt, "is not a whole sample number"},
        {"-5", std::nullopt, "before the first sample"},
        {"-1 ns", 10e-9, "before the first sample"},
        {"100 MHz", 10e-9, "is a frequency"},
        {"2 Ms", 10e-9, "megaseconds"},
        {"2147483648", std::nullopt, "beyond the last sample"},
        {"99999999999999999999999", std::nullopt, "beyond the last sample"},
        {"21.5 s", 10e-9, "beyond the last sample"},
        {"1 s", 1e-15, "beyond the last sample"},
    };
    for (const Case& c : cases) {
        // A refused text must leave the previous target in place, so the caller's position does
        // not move.
        int64_t sample = 7;
        std::string error;
        EXPECT_FALSE(ParseGoTo(c.text, c.period, sample, error)) << c.text;
        EXPECT_EQ(sample, 7) << c.text;
        EXPECT_NE(error.find(std::string("\"") + c.text + "\""), std::string::npos) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.text << ": " << error;
    }
}

TEST(SampleTime, ThePeriodAsTheDumpStatesIt) {
    struct Case {
        double seconds;
        const char* timescale;
        uint64_t ticks;
    };
    // A timescale is 1, 10 or 100 of a unit, and the coarsest one that divides the period exactly
    // is expected: 2.5 ns is 25 ticks of 100 ps. If none does, the period is rounded to the finest
    // scale whose tick count fits. For 7 kHz that is 142857142857 fs, or 1428571429 ticks of 100
    // fs; at 10 fs it would take over 14 billion. The last case is held at 2^64 fs, which makes
    // 1844674407 ticks of 10 us.
    const std::vector<Case> cases = {
        {10e-9, "10 ns", 1},
        {8e-9, "1 ns", 8},
        {2.5e-9, "100 ps", 25},
        {1.5e-6, "100 ns", 15},
        {0.125e-9, "1 ps", 125},         // 8 GHz
        {1 / 3e6, "1 fs", 333333333},    // 3 MHz, to the nearest femtosecond
        {1 / 7e3, "100 fs", 1428571429}, // 7 kHz: too many ticks at 1 fs or 10 fs
        {1e-15, "1 fs", 1},
        {0.4e-15, "1 fs", 1}, // never below one femtosecond
        {3600, "100 s", 36},
        {0, "1 ns", 1}, // no period: the default
        {-1, "1 ns", 1},
        {std::numeric_limits<double>::quiet_NaN(), "1 ns", 1},
        {std::numeric_limits<double>::infinity(), "1 ns", 1},
        {1e300, "10 us", 1844674407}, // beyond 2^64 fs stays at the largest
    };
    for (const Case& c : cases) {
        const SamplePeriod p = SamplePeriodFromSeconds(c.seconds);
        EXPECT_EQ(p.Timescale(), c.timescale) << c.seconds;
        EXPECT_EQ(p.TicksPerSample(), c.ticks) << c.seconds;
        // The tick count never exceeds 2^32, whatever the period. This bound is what forces the
        // coarser timescales for long periods that are not round.
        EXPECT_LE(p.TicksPerSample(), uint64_t{1} << 32) << c.seconds;
    }
}

} // namespace
