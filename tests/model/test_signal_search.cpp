// SPDX-License-Identifier: GPL-3.0-or-later
// Edges, edge counts and value searches of a row against plain scans of the same values, on
// random and structured data with changes on and beside the summary's node boundaries, for a
// bus and its lanes; and values read in each radix, with digits that match anything.

#include "model/ChangeIndex.h"
#include "model/Signal.h"
#include "model/SignalSearch.h"
#include "model/ValuePattern.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int32_t B = CChangeIndex::kBlock;
constexpr int32_t L1 = B * CChangeIndex::kFan;
constexpr int32_t L2 = L1 * CChangeIndex::kFan;

uint32_t Mask(int32_t lane) {
    return lane < 0 ? 0xFFFFFFFFu : lane < 32 ? uint32_t{1} << lane : 0;
}

// The plain scans the summary must agree with: every sample visited once, the samples found
// kept in order, and each question answered from that list.
bool Edge(const std::vector<uint32_t>& v, int32_t j, uint32_t mask) {
    return j >= 1 && ((v[size_t(j)] ^ v[size_t(j) - 1]) & mask) != 0;
}

std::vector<int32_t> ScanEdges(const std::vector<uint32_t>& v, int32_t lane) {
    std::vector<int32_t> found;
    for (int32_t j = 1; j < int32_t(v.size()); ++j) {
        if (Edge(v, j, Mask(lane))) {
            found.push_back(j);
        }
    }
    return found;
}

// The run starts whose value matches; a lane above the word reads low.
std::vector<int32_t> ScanMatches(const std::vector<uint32_t>& v, int32_t lane,
                                 const ValuePattern& p) {
    std::vector<int32_t> found;
    for (int32_t j = 0; j < int32_t(v.size()); ++j) {
        const uint32_t value = lane >= 32 ? 0 : v[size_t(j)];
        if ((j == 0 || Edge(v, j, Mask(lane))) && p.Matches(value)) {
            found.push_back(j);
        }
    }
    return found;
}

int32_t After(const std::vector<int32_t>& found, int32_t at) {
    const auto it = std::upper_bound(found.begin(), found.end(), at);
    return it == found.end() ? -1 : *it;
}

int32_t Before(const std::vector<int32_t>& found, int32_t at) {
    const auto it = std::lower_bound(found.begin(), found.end(), at);
    return it == found.begin() ? -1 : *(it - 1);
}

int64_t Between(const std::vector<int32_t>& found, int32_t a, int32_t b) {
    const auto [lo, hi] = std::minmax(a, b);
    return std::upper_bound(found.begin(), found.end(), hi) -
           std::upper_bound(found.begin(), found.end(), lo);
}

struct Data {
    std::string name;
    std::vector<uint32_t> values;
    int32_t numBits;
};

std::vector<Data> DataSets() {
    std::vector<Data> d;
    std::mt19937 rng(11);
    for (int32_t n : {1, 2, B - 1, B, B + 1, L1 + 1, 3 * L2 + 5}) {
        std::vector<uint32_t> random(static_cast<size_t>(n));
        for (auto& x : random) {
            x = rng() & 0xFF;
        }
        d.push_back({"random " + std::to_string(n), random, 8});
        d.push_back({"constant " + std::to_string(n), std::vector<uint32_t>(size_t(n), 0xA5), 8});
    }
    // Runs of random lengths over a few values: what a bus of a real design looks like.
    std::vector<uint32_t> runs;
    const uint32_t few[] = {0x00, 0x01, 0xFD, 0x80, 0x7F, 0x3C};
    while (runs.size() < size_t(4 * L2)) {
        runs.insert(runs.end(), 1 + rng() % 700, few[rng() % 6]);
    }
    d.push_back({"runs", runs, 8});
    // One change, on and beside the nodes of every level, at the ends too.
    for (int32_t at : {1, B - 1, B, B + 1, L1, L2 - 1, L2, 4 * L2 - 1}) {
        std::vector<uint32_t> one(size_t(4 * L2), 0x12);
        std::fill(one.begin() + at, one.end(), 0x93);
        d.push_back({"one change at " + std::to_string(at), one, 8});
    }
    std::vector<uint32_t> counter(size_t(2 * L2 + 17));
    for (size_t i = 0; i < counter.size(); ++i) {
        counter[i] = uint32_t(i) & 0xFFF;
    }
    d.push_back({"counter", counter, 12});
    // The whole word, with the top bit in play.
    std::vector<uint32_t> wide(size_t(L2 + 3));
    for (auto& x : wide) {
        x = (rng() % 5 == 0) ? rng() : 0x80000000u;
    }
    d.push_back({"wide", wide, 32});
    return d;
}

std::unique_ptr<CSignal> MakeSignal(const Data& d, int32_t radix) {
    auto s = std::make_unique<CSignal>(nullptr);
    s->SetField(0, d.numBits);
    s->m_radix = radix;
    s->SetValues(d.values.data(), int32_t(d.values.size()));
    return s;
}

// Node edges at every level, both ends and beyond them, and a spread between.
std::vector<int32_t> Positions(int32_t n) {
    std::vector<int32_t> at = {-5, -1, 0, 1, 2, n - 2, n - 1, n, n + 3};
    for (int32_t edge : {B, L1, L2, 2 * L2, 3 * L2, 4 * L2}) {
        for (int32_t k = edge - 2; k <= edge + 2; ++k) {
            at.push_back(k);
        }
    }
    std::mt19937 rng(static_cast<uint32_t>(n));
    for (int k = 0; k < 30 && n > 0; ++k) {
        at.push_back(int32_t(rng() % uint32_t(n)));
    }
    return at;
}

std::vector<int32_t> Lanes(int32_t numBits) {
    return {kWholeValue, 0, 1, numBits - 1, 31, 40};
}

TEST(SignalSearch, EdgesAgreeWithAScan) {
    for (const Data& d : DataSets()) {
        const auto s = MakeSignal(d, RadixHex);
        const int32_t n = int32_t(d.values.size());
        for (int32_t lane : Lanes(d.numBits)) {
            const std::vector<int32_t> edges = ScanEdges(d.values, lane);
            for (int32_t at : Positions(n)) {
                ASSERT_EQ(NextEdge(*s, lane, at), After(edges, at))
                    << d.name << " lane " << lane << " after " << at;
                ASSERT_EQ(PreviousEdge(*s, lane, at), Before(edges, at))
                    << d.name << " lane " << lane << " before " << at;
            }
        }
    }
}

TEST(SignalSearch, EdgeCountsAgreeWithAScan) {
    for (const Data& d : DataSets()) {
        const auto s = MakeSignal(d, RadixHex);
        const int32_t n = int32_t(d.values.size());
        const std::vector<int32_t> at = Positions(n);
        for (int32_t lane : Lanes(d.numBits)) {
            const std::vector<int32_t> edges = ScanEdges(d.values, lane);
            for (size_t k = 0; k + 1 < at.size(); ++k) {
                // Each position with the next in the list, and with the whole capture.
                for (auto [a, b] :
                     {std::pair{at[k], at[k + 1]}, std::pair{at[k], n - 1}, std::pair{0, at[k]}}) {
                    ASSERT_EQ(CountEdges(*s, lane, a, b), Between(edges, a, b))
                        << d.name << " lane " << lane << " from " << a << " to " << b;
                }
            }
        }
    }
}

TEST(SignalSearch, ValueSearchesAgreeWithAScan) {
    // Texts in the radix of the signal, with matching-anything digits where the radix has them.
    struct Search {
        int32_t radix;
        const char* text;
    };
    const std::vector<Search> searches = {
        {RadixHex, "x93"},          {RadixHex, "0x?3"},     {RadixHex, "xF?"},
        {RadixHex, "x0"},           {RadixHex, "xA5"},      {RadixHex, "x??"},
        {RadixBinary, "1xxx_xx01"}, {RadixBinary, "0"},     {RadixBinary, "1?????0?"},
        {RadixSigned, "-3"},        {RadixSigned, "127"},   {RadixSigned, "-128"},
        {RadixUnsigned, "18"},      {RadixUnsigned, "253"}, {RadixUnsigned, "200"},
    };
    std::mt19937 rng(5);
    for (const Data& d : DataSets()) {
        const int32_t n = int32_t(d.values.size());
        for (const Search& search : searches) {
            const auto s = MakeSignal(d, search.radix);
            ValuePattern p;
            std::string error;
            if (!ParseSearchPattern(*s, kWholeValue, search.text, p, error)) {
                continue; // too wide for this signal: the parsing table covers that
            }
            const std::vector<int32_t> hits = ScanMatches(d.values, kWholeValue, p);
            for (int32_t at : Positions(n)) {
                ASSERT_EQ(NextMatch(*s, kWholeValue, p, at), After(hits, at))
                    << d.name << " " << search.text << " after " << at;
                ASSERT_EQ(PreviousMatch(*s, kWholeValue, p, at), Before(hits, at))
                    << d.name << " " << search.text << " before " << at;
            }
        }
        // A value the data holds, taken at random: exact searches that do find something.
        const auto s = MakeSignal(d, RadixUnsigned);
        for (int k = 0; k < 4; ++k) {
            const uint32_t value = d.values[rng() % size_t(n)];
            ValuePattern p;
            std::string error;
            ASSERT_TRUE(ParseSearchPattern(*s, kWholeValue, std::to_string(value), p, error))
                << error;
            const std::vector<int32_t> hits = ScanMatches(d.values, kWholeValue, p);
            ASSERT_FALSE(hits.empty());
            for (int32_t at : Positions(n)) {
                ASSERT_EQ(NextMatch(*s, kWholeValue, p, at), After(hits, at))
                    << d.name << " " << value << " after " << at;
                ASSERT_EQ(PreviousMatch(*s, kWholeValue, p, at), Before(hits, at))
                    << d.name << " " << value << " before " << at;
            }
        }
        // Lanes: a level, or any edge.
        for (int32_t lane : Lanes(d.numBits)) {
            if (lane == kWholeValue) {
                continue;
            }
            for (const char* text : {"0", "1", "x"}) {
                ValuePattern p;
                std::string error;
                ASSERT_TRUE(ParseSearchPattern(*s, lane, text, p, error)) << error;
                const std::vector<int32_t> hits = ScanMatches(d.values, lane, p);
                for (int32_t at : Positions(n)) {
                    ASSERT_EQ(NextMatch(*s, lane, p, at), After(hits, at))
                        << d.name << " lane " << lane << " " << text << " after " << at;
                    ASSERT_EQ(PreviousMatch(*s, lane, p, at), Before(hits, at))
                        << d.name << " lane " << lane << " " << text << " before " << at;
                }
            }
        }
    }
}

TEST(SignalSearch, SearchesWalkRunsNotSamples) {
    // x05 held from 10 to 19 is one run: found at 10, and again only where it starts anew.
    std::vector<uint32_t> v(100, 0);
    std::fill(v.begin() + 10, v.begin() + 20, 5);
    std::fill(v.begin() + 50, v.begin() + 60, 5);
    const auto s = MakeSignal({"", v, 8}, RadixHex);
    ValuePattern p;
    std::string error;
    ASSERT_TRUE(ParseSearchPattern(*s, kWholeValue, "x05", p, error)) << error;
    EXPECT_EQ(NextMatch(*s, kWholeValue, p, -1), 10);
    EXPECT_EQ(NextMatch(*s, kWholeValue, p, 10), 50);
    EXPECT_EQ(NextMatch(*s, kWholeValue, p, 15), 50);
    EXPECT_EQ(NextMatch(*s, kWholeValue, p, 50), -1);
    EXPECT_EQ(PreviousMatch(*s, kWholeValue, p, 55), 50);
    EXPECT_EQ(PreviousMatch(*s, kWholeValue, p, 50), 10);
    EXPECT_EQ(PreviousMatch(*s, kWholeValue, p, 10), -1);
    // The first run starts at sample 0 without an edge before it.
    ASSERT_TRUE(ParseSearchPattern(*s, kWholeValue, "x00", p, error)) << error;
    EXPECT_EQ(NextMatch(*s, kWholeValue, p, -1), 0);
    EXPECT_EQ(PreviousMatch(*s, kWholeValue, p, 10), 0);
    EXPECT_EQ(CountEdges(*s, kWholeValue, 0, 99), 4);
    EXPECT_EQ(CountEdges(*s, kWholeValue, 99, 0), 4);
    EXPECT_EQ(CountEdges(*s, kWholeValue, 10, 10), 0);
    EXPECT_EQ(CountEdges(*s, kWholeValue, 9, 10), 1);

    // A signal without values has no edges and nothing to find.
    const auto empty = MakeSignal({"", {}, 8}, RadixHex);
    EXPECT_EQ(NextEdge(*empty, kWholeValue, -1), -1);
    EXPECT_EQ(PreviousEdge(*empty, kWholeValue, 5), -1);
    EXPECT_EQ(CountEdges(*empty, kWholeValue, 0, 5), 0);
    EXPECT_EQ(NextMatch(*empty, kWholeValue, p, -1), -1);
    EXPECT_EQ(PreviousMatch(*empty, kWholeValue, p, 5), -1);
}

TEST(ValuePattern, ReadsEachRadix) {
    struct Case {
        const char* text;
        int32_t radix;
        int32_t numBits;
        uint32_t care;
        uint32_t want;
    };
    const std::vector<Case> cases = {
        // Hexadecimal as the display writes it, with or without its prefix.
        {"x1F", RadixHex, 8, 0xFFFFFFFF, 0x1F},
        {"1F", RadixHex, 8, 0xFFFFFFFF, 0x1F},
        {"0x1f", RadixHex, 8, 0xFFFFFFFF, 0x1F},
        {" X0A ", RadixHex, 8, 0xFFFFFFFF, 0x0A},
        // A leading x followed by anything but digits is one more digit matching anything.
        {"x?F", RadixHex, 8, 0xFFFFF00F, 0x0F},
        {"xxF", RadixHex, 8, 0xFFFFF00F, 0x0F},
        {"xF?", RadixHex, 8, 0xFFFFF0F0, 0xF0},
        {"x??", RadixHex, 8, 0xFFFFF000, 0x00},
        {"xxxxxxA5", RadixHex, 32, 0x000000FF, 0xA5},
        {"??????A5", RadixHex, 32, 0x000000FF, 0xA5},
        {"XxA5", RadixHex, 16, 0xFFFF00FF, 0xA5},
        {"x", RadixHex, 8, 0xFFFFFFF0, 0x00},
        {"xA5", RadixHex, 32, 0xFFFFFFFF, 0xA5},
        {"x?F", RadixUnsigned, 8, 0xFFFFFF0F, 0x0F}, // no digit in decimal: the prefix
        {"x1", RadixHex, 8, 0xFFFFFFFF, 0x01},       // leading zeros implied
        {"x0001", RadixHex, 4, 0xFFFFFFFF, 0x01},    // given leading zeros may be wider
        {"xDEAD_BEEF", RadixHex, 32, 0xFFFFFFFF, 0xDEADBEEF},
        {"x?0000000", RadixHex, 32, 0x0FFFFFFF, 0},
        {"x0F", RadixHex, 40, 0xFFFFFFFF, 0x0F},
        // Binary, where x is a digit.
        {"1010", RadixBinary, 4, 0xFFFFFFFF, 0xA},
        {"1x?0", RadixBinary, 4, 0xFFFFFFF9, 0x8},
        {"x1", RadixBinary, 2, 0xFFFFFFFD, 0x1},
        {"0x1", RadixBinary, 3, 0xFFFFFFFD, 0x1}, // 0, anything, 1: not a prefix here
        {"0b101", RadixBinary, 3, 0xFFFFFFFF, 0x5},
        {"1111_0000", RadixBinary, 8, 0xFFFFFFFF, 0xF0},
        {"1", RadixBinary, 1, 0xFFFFFFFF, 1},
        // Decimal: unsigned, and signed as the field's two's complement.
        {"200", RadixUnsigned, 8, 0xFFFFFFFF, 200},
        {"255", RadixUnsigned, 8, 0xFFFFFFFF, 255},
        {"4294967295", RadixUnsigned, 32, 0xFFFFFFFF, 0xFFFFFFFF},
        {"-3", RadixSigned, 8, 0xFFFFFFFF, 0xFD},
        {"-128", RadixSigned, 8, 0xFFFFFFFF, 0x80},
        {"127", RadixSigned, 8, 0xFFFFFFFF, 0x7F},
        {"-1", RadixSigned, 1, 0xFFFFFFFF, 1},
        {"-2147483648", RadixSigned, 32, 0xFFFFFFFF, 0x80000000},
        {"-0", RadixSigned, 8, 0xFFFFFFFF, 0},
        {"300", RadixSigned, 40, 0xFFFFFFFF, 300}, // no sign bit in the word: unsigned
        // Another radix by its prefix, where the letter is no digit of the signal's own.
        {"0x?F", RadixUnsigned, 8, 0xFFFFFF0F, 0x0F},
        {"xF", RadixSigned, 8, 0xFFFFFFFF, 0x0F},
        {"0b1x", RadixUnsigned, 2, 0xFFFFFFFE, 0x2},
        {"0b1", RadixHex, 12, 0xFFFFFFFF, 0xB1}, // b is a hexadecimal digit
    };
    for (const Case& c : cases) {
        ValuePattern p;
        std::string error;
        ASSERT_TRUE(ParseValuePattern(c.text, c.radix, c.numBits, p, error))
            << c.text << ": " << error;
        EXPECT_EQ(p.care, c.care) << c.text;
        EXPECT_EQ(p.want, c.want) << c.text;
    }
}

TEST(ValuePattern, RefusesWhatTheFieldCannotHold) {
    struct Case {
        const char* text;
        int32_t radix;
        int32_t numBits;
        const char* says;
    };
    const std::vector<Case> cases = {
        {"", RadixHex, 8, "has no digits"},
        {"x", RadixUnsigned, 8, "has no digits"},
        {"0b", RadixBinary, 8, "has no digits"},
        {"-", RadixSigned, 8, "has no digits"},
        {"x1G", RadixHex, 8, "is not a hexadecimal value"},
        {"102", RadixBinary, 8, "is not a binary value"},
        {"1 0", RadixBinary, 8, "is not a binary value"},
        {"12a", RadixUnsigned, 8, "is not a decimal number"},
        {"1x", RadixUnsigned, 8, "for binary and hexadecimal"},
        {"x100", RadixHex, 8, "is wider than the 8-bit field"},
        {"x1_0000_0000", RadixHex, 32, "is wider than the 32-bit field"},
        {"x10000000000000000", RadixHex, 32, "is wider than the 32-bit field"},
        {"11111", RadixBinary, 4, "is wider than the 4-bit field"},
        {"256", RadixUnsigned, 8, "more than the highest value of the 8-bit field, 255"},
        {"4294967296", RadixUnsigned, 32, "more than the highest value"},
        {"99999999999999999999", RadixUnsigned, 32, "larger than any value"},
        {"128", RadixSigned, 8, "more than the highest value of the 8-bit field, 127"},
        {"-129", RadixSigned, 8, "less than the lowest value of the 8-bit field, -128"},
        {"-1", RadixUnsigned, 8, "without a sign"},
        {"-1", RadixSigned, 40, "has no sign bit"},
        {"1", RadixUnsigned, 0, "more than the highest value of the 0-bit field, 0"},
        {"5", 7, 8, "radix is unknown"},
    };
    for (const Case& c : cases) {
        ValuePattern p{1, 1};
        std::string error;
        EXPECT_FALSE(ParseValuePattern(c.text, c.radix, c.numBits, p, error)) << c.text;
        EXPECT_EQ(p.care, 1u) << c.text << ": left as it was";
        EXPECT_NE(error.find(std::string("\"") + c.text + "\""), std::string::npos) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.text << ": " << error;
    }
}

} // namespace
