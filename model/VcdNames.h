// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a Value Change Dump says about its variables besides their values: identifier codes,
// reference names and the timescale. Pure functions: any thread.
//
// Identifier codes are the shortest strings of the printable characters '!' (33) to '~' (126),
// handed out in list order: the first 94 signals get one character, the next 94 x 94 two, and
// so on; within a code the first character varies fastest.
//
// Reference names are the signal names made into plain identifiers that every reader takes:
//   1. every character that is not an ASCII letter, digit or '_' becomes one '_' (a blank, a
//      control character, punctuation, or any character outside ASCII, a surrogate pair
//      counting as one character);
//   2. a name that is then empty or starts with a digit gets a leading '_';
//   3. a name already given to an earlier signal gets the suffix "_2", or "_3" and so on: the
//      smallest number that makes it differ from every name given before it.
// So "data bus" is data_bus, "3V3" is _3V3, and a second "clk" is clk_2.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The identifier code of the variable at index in the list, appended to out.
void AppendVcdIdentifier(std::string& out, size_t index);

// The reference names of the given signal names, in the same order, all distinct.
std::vector<std::string> LegalVcdNames(const std::vector<std::u16string_view>& names);

// The time of one sample. VCD states time as a timescale of 1, 10 or 100 of a unit from s to fs
// and whole numbers of it: a period such as 8ns is written with the timescale 1 ns and eight
// ticks per sample, 10ns and 1us with one tick per sample.
struct SamplePeriod {
    uint64_t femtoseconds = 1'000'000; // 1 ns

    // The largest timescale that divides the period, as "$timescale" writes it ("10 ns").
    std::string Timescale() const;
    // Timescale ticks per sample.
    uint64_t TicksPerSample() const;
};

// Parses a period such as "10ns", "1us", "2.5 ns" or "1 s" (units s, ms, us, ns, ps, fs).
// False with a message for anything else, for zero, for a period finer than 1 fs, and for one
// that needs more than 2^32 ticks per sample.
bool ParseSamplePeriod(std::string_view text, SamplePeriod& period, std::string& error);

// A document's period in seconds as the dump states it: to the nearest femtosecond (at least
// one), and rounded further to the finest timescale that needs at most 2^32 ticks per sample,
// which only a period of more than nine significant digits, as a rate such as 7 kHz gives,
// ever needs. A non-finite or non-positive period gives the default.
SamplePeriod SamplePeriodFromSeconds(double seconds);
