// SPDX-License-Identifier: GPL-3.0-or-later
// The decoders' annotations as one list: rows across tracks (empty ones among them), the search
// by text and class on its thread against the same search in one pass, and the rows written
// as comma-separated values with every quoting RFC 4180 asks for, and as the console's lines.

#include "model/AnnotationExport.h"
#include "model/AnnotationSearch.h"
#include "platform/OutStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

namespace {

// Hand-made spans become finished rows, rows become a shared track, and tracks become a
// CAnnotationList, whose places are AnnotationRef pairs of row number and index within the row.
// The tests compare those references with expected ones, or with a plain sort for large random
// rows. A search yields the same references, in one call or by repeated Take until it returns
// true, and the export turns a list, or a chosen set of references, into text. A row has to be
// finished before it goes into a track.
CAnnotationRow Row(const std::string& label, const std::string& decoder,
                   const std::vector<std::string>& classes,
                   const std::vector<std::tuple<uint64_t, uint64_t, int32_t, std::string>>& spans) {
    CAnnotationRow row(label);
    row.SetDecoder(decoder, classes);
    for (const auto& [start, end, c, text] : spans)
        row.Add(start, end, c, {text});
    // Spans may be added out of time order: the UART row below adds S at 9 last, yet the finished
    // row has it at index 0.
    row.Finish();
    return row;
}

std::shared_ptr<const AnnotationTrack> Track(std::vector<CAnnotationRow> rows) {
    auto t = std::make_shared<AnnotationTrack>();
    t->rows = std::move(rows);
    return t;
}

// UART bytes on one track, an empty row, and I2C on a second.
CAnnotationList::Tracks Tracks() {
    // Row numbers run on through the tracks: RX is 0, the empty TX is 1 and I²C, alone on the
    // second track, is 2.
    return {Track({Row("UART: RX", "uart", {"rx-data", "rx-start"},
                       {{10, 20, 0, "41"}, {30, 40, 0, "42"}, {50, 60, 0, "41"}, {9, 10, 1, "S"}}),
                   Row("UART: TX", "uart", {"rx-data"}, {})}),
            Track({Row("I²C: Address", "i2c", {"address-write", "data-write"},
                       {{5, 8, 0, "Address write: 50"}, {8, 12, 1, "Data write: 41"}})})};
}

TEST(AnnotationList, RowsAcrossTracksInTimeOrder) {
    const CAnnotationList list(Tracks());
    ASSERT_EQ(list.Size(), 6u);
    // The empty row still takes a number, otherwise I²C would not be row 2 in the references
    // below.
    ASSERT_EQ(list.Rows().size(), 3u);
    // By start across the rows: the I²C address at 5 first; the empty row holds nothing.
    const std::vector<AnnotationRef> want = {{2, 0}, {2, 1}, {0, 0}, {0, 1}, {0, 2}, {0, 3}};
    for (uint64_t i = 0; i < list.Size(); ++i)
        EXPECT_EQ(list.At(i), want[i]) << i;
    EXPECT_EQ(list.Get(list.At(0)).start, 5u);
    EXPECT_EQ(list.TrackOf(2), 1u);
    // Row 0 gives rx-start first because S at 9 precedes 41 at 10, though the row declares rx-data
    // first. The TX row declares rx-data as well, but the name appears once.
    EXPECT_EQ(list.ClassNames(),
              (std::vector<std::string>{"uart: rx-start", "uart: rx-data", "i2c: address-write",
                                        "i2c: data-write"}));
    EXPECT_EQ(CAnnotationList({}).Size(), 0u);
}

TEST(AnnotationList, SearchByTextAndClass) {
    const auto list = std::make_shared<const CAnnotationList>(Tracks());
    const struct {
        const char* filter;
        // Hidden classes are named as ClassNames() gives them, with the decoder in front.
        std::vector<std::string> hidden;
        std::vector<AnnotationRef> found;
    } cases[] = {
        // Row 0 by start: S, 41, 42, 41; the I²C data at 8 comes before them.
        {"41", {}, {{2, 1}, {0, 1}, {0, 3}}},
        {"41", {"i2c: data-write"}, {{0, 1}, {0, 3}}},
        {"/^4[12]$", {}, {{0, 1}, {0, 2}, {0, 3}}},
        {"", {"uart: rx-data", "uart: rx-start"}, {{2, 0}, {2, 1}}},
        {"nothing", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        CAnnotationFilter filter;
        std::string error;
        ASSERT_TRUE(filter.Parse(c.filter, error));
        EXPECT_EQ(SearchAnnotations(*list, filter, c.hidden), c.found);

        // The lock, the condition and the counter are declared before the search, so they are
        // destroyed after it and its callback can't reach them once they are gone.
        std::mutex lock;
        std::condition_variable wake;
        int calls = 0;
        CAnnotationSearch search(list, filter, c.hidden, [&] {
            std::lock_guard<std::mutex> g(lock);
            ++calls;
            wake.notify_all();
        });
        std::vector<AnnotationRef> found;
        for (;;) {
            // Take is called without holding the lock that the callback needs. The same vector
            // goes into each call and must hold the whole result once Take returns true.
            if (search.Take(found))
                break;
            std::unique_lock<std::mutex> g(lock);
            // A call that arrives between Take and this wait is not lost: calls is already above
            // 0, so the wait returns at once. Resetting it under the lock makes the next wait need
            // a new call.
            wake.wait(g, [&] { return calls > 0; });
            calls = 0;
        }
        EXPECT_EQ(found, c.found);
        // Looked counts annotations examined, not found: it reaches 6 even for the filter that
        // matches none.
        EXPECT_EQ(search.Looked(), list->Size());
    }
}

// Rows of many annotations that start together within and across rows, some of them empty:
// every place of the list, a walk from anywhere, the count before any sample and a search of
// many chunks agree with all the annotations sorted by (start, row, index).
TEST(AnnotationList, TimeOrderAcrossRowsOfManyAnnotations) {
    std::mt19937 rng(5);
    std::vector<CAnnotationRow> rows;
    // One and a half chunks make the first row alone cross a chunk border; the empty row sits
    // between filled ones.
    const size_t sizes[] = {3 * CAnnotationSearch::kChunk / 2, 0, 40000, 7};
    for (const size_t n : sizes) {
        std::vector<std::tuple<uint64_t, uint64_t, int32_t, std::string>> spans;
        uint64_t at = rng() % 50;
        for (size_t k = 0; k < n; ++k) {
            // A step of 0 to 3 repeats the previous start about one time in four.
            at += rng() % 4; // equal starts within a row, and across rows
            spans.emplace_back(at, at + 1 + rng() % 9, 0, rng() % 5 == 0 ? "hit" : "miss");
        }
        rows.push_back(Row("r", "d", {"c"}, spans));
    }
    const auto list =
        std::make_shared<const CAnnotationList>(CAnnotationList::Tracks{Track(std::move(rows))});
    std::vector<std::tuple<uint64_t, uint32_t, uint32_t>> sorted;
    for (uint32_t r = 0; r < list->Rows().size(); ++r)
        for (uint32_t k = 0; k < list->Rows()[r]->Size(); ++k)
            sorted.emplace_back(list->Rows()[r]->At(k).start, r, k);
    // Tuples compare by start, then row, then index, which is the tie-break the list has to
    // follow.
    std::sort(sorted.begin(), sorted.end());
    ASSERT_EQ(list->Size(), sorted.size());
    std::vector<AnnotationRef> want, hits;
    for (const auto& [start, r, k] : sorted) {
        want.push_back({r, k});
        if (list->Rows()[r]->Texts(list->Rows()[r]->At(k))[0] == "hit")
            hits.push_back({r, k});
    }
    for (uint64_t i = 0; i < want.size(); i += 97)
        ASSERT_EQ(list->At(i), want[i]) << i;
    // Steps of 97 can miss the final place, so it is checked separately.
    EXPECT_EQ(list->At(want.size() - 1), want.back());
    std::vector<AnnotationRef> walked;
    list->Walk(1000, want.size(), [&](AnnotationRef r) { walked.push_back(r); });
    // With both ends given, std::equal also compares lengths, so a walk that stops early or runs
    // on fails.
    EXPECT_TRUE(std::equal(walked.begin(), walked.end(), want.begin() + 1000, want.end()));
    for (const uint64_t s : {uint64_t{0}, uint64_t{17}, std::get<0>(sorted[5000]),
                             std::get<0>(sorted.back()), std::get<0>(sorted.back()) + 1}) {
        // Counts the starts strictly below s: for the last start, annotations tied at it are left
        // out, while one past it counts them all.
        const auto n = std::partition_point(sorted.begin(), sorted.end(),
                                            [s](const auto& e) { return std::get<0>(e) < s; }) -
                       sorted.begin();
        EXPECT_EQ(list->CountBefore(s), uint64_t(n)) << s;
    }

    CAnnotationFilter filter;
    std::string error;
    ASSERT_TRUE(filter.Parse("HIT", error));
    EXPECT_EQ(SearchAnnotations(*list, filter, {}), hits);
    std::vector<AnnotationRef> found;
    {
        // Without a callback there is nothing to wait on, so the loop simply asks again until the
        // search is done.
        CAnnotationSearch search(list, filter, {}, {});
        while (!search.Take(found)) {
        }
    }
    EXPECT_EQ(found, hits);
}

// A search of many chunks ends at once when its owner goes, wherever it is.
TEST(AnnotationList, ASearchEndsWithItsOwner) {
    std::vector<std::tuple<uint64_t, uint64_t, int32_t, std::string>> spans;
    for (uint64_t i = 0; i < 20 * CAnnotationSearch::kChunk; ++i)
        spans.emplace_back(i, i + 1, 0, i % 7 == 0 ? "x" : "y");
    const auto list = std::make_shared<const CAnnotationList>(
        CAnnotationList::Tracks{Track({Row("r", "d", {"c"}, spans)})});
    CAnnotationFilter filter;
    std::string error;
    ASSERT_TRUE(filter.Parse("x", error));
    // Each search is destroyed right after it is made, with no Take, so its destructor has to cope
    // with unfinished work.
    for (int k = 0; k < 5; ++k) {
        CAnnotationSearch search(list, filter, {}, {});
    }
    std::vector<AnnotationRef> found;
    {
        CAnnotationSearch search(list, filter, {}, {});
        while (!search.Take(found)) {
        }
    }
    // Multiples of 7 from 0 up to n, rounded up: n = 15 has 0, 7 and 14, and (15 + 6) / 7 is 3.
    EXPECT_EQ(found.size(), (20 * CAnnotationSearch::kChunk + 6) / 7);
}

TEST(AnnotationExport, CommaSeparatedValuesQuoteWhatTheyMust) {
    const struct {
        const char* field;
        const char* written;
    } fields[] = {
        {"plain", "plain"},
        {"", ""},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"cr\rlf", "\"cr\rlf\""},
        {"'single' ; tab\t", "'single' ; tab\t"},
    };
    for (const auto& f : fields) {
        std::string out;
        AppendCsvField(out, f.field);
        EXPECT_EQ(out, f.written) << f.field;
    }

    auto t = std::make_shared<AnnotationTrack>();
    // The label holds a comma, and the first text a comma, quotes and a line break, so quoting is
    // checked in whole records too.
    t->rows.push_back(
        Row("UART: RX, data", "uart", {"rx-data"}, {{1, 2, 0, "a,\"b\"\r\nc"}, {3, 4, 0, "41"}}));
    const CAnnotationList list({t});
    std::string text;
    {
        COutStream out(text);
        // A null selection writes the entire list, and no sample period leaves out the columns in
        // seconds. The block ends the stream before the text is compared.
        StreamAnnotations(list, nullptr, AnnotationForm::Csv, std::nullopt, out);
    }
    EXPECT_EQ(text, "start,end,decoder,row,class,text\r\n"
                    "1,2,uart,\"UART: RX, data\",rx-data,\"a,\"\"b\"\"\r\nc\"\r\n"
                    "3,4,uart,\"UART: RX, data\",rx-data,41\r\n");
    text.clear();
    const std::vector<AnnotationRef> shown = {{0, 1}};
    {
        COutStream out(text);
        // At 1e-6 seconds a sample, start 3 and end 4 become 3e-06 and 4e-06 in two added columns.
        // Only the reference {0, 1} is written.
        StreamAnnotations(list, &shown, AnnotationForm::Csv, 1e-6, out);
    }
    EXPECT_EQ(text, "start,end,start_s,end_s,decoder,row,class,text\r\n"
                    "3,4,3e-06,4e-06,uart,\"UART: RX, data\",rx-data,41\r\n");
    text.clear();
    {
        COutStream out(text);
        StreamAnnotations(list, &shown, AnnotationForm::Lines, std::nullopt, out);
    }
    // Lines have no header, leave out the row label and end in a bare newline, unlike the CRLF of
    // the other form.
    EXPECT_EQ(text, "3-4 uart: rx-data: 41\n");
}

} // namespace
