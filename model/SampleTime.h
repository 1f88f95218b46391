// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The time of one sample as people write it: a period ("10 ns", "1.5 µs") or a rate
// ("100 MHz") read into seconds, the "go to" text (a sample number, or a time once the period
// is known), and times and frequencies written back with SI prefixes. Pure functions, no
// locale: any thread.
//
// Units: s with the prefixes f, p, n, u (or µ), m; Hz with k, M, G, T. Letters may be in either
// case ("10 NS", "1 khz"), except that m is milli and M is mega: "1 Ms" and "100 mHz" are
// refused with a message, not read as an absurd period. Blanks may stand around the number and
// between the number and the unit.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The periods a document may hold: from 1 fs (finer than any analyzer samples, and the finest
// step a value change dump can state) to one hour.
inline constexpr double kMinSamplePeriodSeconds = 1e-15;
inline constexpr double kMaxSamplePeriodSeconds = 3600;

// Reads a period or a rate into the seconds of one sample. False, with a sentence that quotes
// the text, for anything else: no number, no unit, an unknown unit, a negative, zero or
// non-finite value, or a period outside the range above. seconds is left alone then.
bool ParsePeriodOrRate(std::string_view text, double& seconds, std::string& error);

// Reads where to go: a whole sample number ("1500"), or a time ("15 us", "0 s") when
// periodSeconds is set, which becomes the sample that holds it (a time a hair below a sample's
// start, as decimal fractions give, counts as that sample). False with a sentence for junk, a
// negative number, a time without a period, and a sample beyond any capture (2^31 - 1).
bool ParseGoTo(std::string_view text, std::optional<double> periodSeconds, int64_t& sample,
               std::string& error);

// A time with the SI prefix that puts 1 to 999 before it (fs to s; no prefix above a second),
// rounded to significantDigits (1 to 15) and without trailing zeros: "300 ns", "1.5 µs",
// "-2 ms", "0 s", "3600 s". UTF-8 ("µ" is U+00B5).
std::string FormatSeconds(double seconds, int significantDigits = 4);

// A frequency the same way, µHz to THz: "3.333 MHz", "100 kHz", "1 Hz".
std::string FormatHertz(double hertz, int significantDigits = 4);
