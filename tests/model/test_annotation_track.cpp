// SPDX-License-Identifier: GPL-3.0-or-later
// A row's summary against the plain walk over every annotation: for random sets of annotations
// (back to back, overlapping, of no length, piled on one sample) and strips at several zooms,
// the same boxes and the same merged blocks in every column.

#include "model/AnnotationTrack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

namespace {

using Runs = std::vector<std::pair<int64_t, int64_t>>;

// What one strip displays. Boxes are indexes into the row, blocks are half-open column ranges, so
// {2, 5} fills columns 2, 3 and 4. The test compares both vectors element by element, so order
// counts as well as content.
struct Shown {
    std::vector<size_t> boxes;
    Runs blocks;
};

// Every annotation looked at on its own, columns marked one by one.
Shown PlainWalk(const CAnnotationRow& row, const CAnnotationRow::Strip& strip) {
    Shown shown;
    const uint64_t end = strip.first + uint64_t(strip.count) * strip.perColumn;
    std::vector<bool> marked(size_t(strip.count), false);
    for (size_t i = 0; i < row.Size(); ++i) {
        const TrackAnnotation& a = row.At(i);
        // An annotation of no length is taken as one sample long, so one at 10..10 still covers
        // sample 10 and can be seen.
        const uint64_t e = std::max(a.end, a.start + 1);
        if (a.start >= end || e <= strip.first) {
            continue;
        }
        // The whole length decides, not the part inside the strip: a long annotation that is
        // mostly cut off is still a box. A box marks no columns, so it never appears in a block
        // too.
        if (e - a.start >= strip.wide) {
            shown.boxes.push_back(i);
            continue;
        }
        // The start is clipped before the subtraction, which is unsigned and would wrap for an
        // annotation that begins left of the strip. The last column comes from the last sample
        // covered, not from the end: at 3 samples per column from 0, samples 4..9 (end 9) mark
        // columns 1 and 2, and column 3 stays free.
        const uint64_t c0 = (std::max(a.start, strip.first) - strip.first) / strip.perColumn;
        const uint64_t c1 = (std::min(e, end) - 1 - strip.first) / strip.perColumn;
        for (uint64_t c = c0; c <= c1; ++c) {
            marked[c] = true;
        }
    }
    for (int64_t c = 0; c < strip.count; ++c) {
        if (!marked[size_t(c)]) {
            continue;
        }
        // A column that touches the last run extends it, so columns 2, 3 and 5 become {2, 4} and
        // {5, 6}.
        if (!shown.blocks.empty() && shown.blocks.back().second == c) {
            ++shown.blocks.back().second;
        } else {
            shown.blocks.emplace_back(c, c + 1);
        }
    }
    return shown;
}

// Takes what Cover reports as it comes, without sorting or merging, so Cover itself must give
// boxes in row order and blocks already joined.
Shown Summary(const CAnnotationRow& row, const CAnnotationRow::Strip& strip) {
    Shown shown;
    row.Cover(
        strip, [&](size_t i) { shown.boxes.push_back(i); },
        [&](int64_t c0, int64_t c1) { shown.blocks.emplace_back(c0, c1); });
    return shown;
}

enum class Kind { BackToBack, Overlapping, NoLength, Piled };

CAnnotationRow RandomRow(Kind kind, size_t n, std::mt19937_64& random) {
    CAnnotationRow row("row");
    std::uniform_int_distribution<uint64_t> length(1, 40);
    std::uniform_int_distribution<uint64_t> gap(0, 30);
    std::uniform_int_distribution<uint64_t> anywhere(0, 20000);
    uint64_t at = 0;
    for (size_t i = 0; i < n; ++i) {
        uint64_t start = 0;
        uint64_t end = 0;
        switch (kind) {
        case Kind::BackToBack:
            // Gaps below 10 divide to 0, so about a third of the annotations start exactly where
            // the one before ended, and the others 1 to 3 samples later.
            start = at + gap(random) / 10;
            // Now and then one long enough to be a box at every zoom.
            end = start + (i % 97 == 0 ? 5000 : length(random));
            at = end;
            break;
        case Kind::Overlapping:
            start = anywhere(random);
            end = start + length(random) * (i % 13 == 0 ? 200 : 1);
            break;
        case Kind::NoLength:
            start = anywhere(random);
            end = i % 3 == 0 ? start : start + length(random);
            break;
        case Kind::Piled:
            // Five starting samples, 700 to 704, share all the annotations, and none ends after
            // 754.
            start = 700 + (i % 5);
            end = start + 1 + i % 50;
            break;
        }
        row.Add(start, end, int32_t(i % 7), {"text " + std::to_string(i), "t"});
    }
    row.Finish();
    return row;
}

TEST(AnnotationTrack, SummaryShowsWhatThePlainWalkShowsAtEveryZoom) {
    std::mt19937_64 random(20240611);
    // With wide at 1 every annotation is a box, while 4000 leaves nearly all of them to the merged
    // blocks.
    const struct {
        uint64_t perColumn;
        int64_t count;
        uint64_t wide;
    } zooms[] = {{1, 900, 1},    {1, 900, 3},       {3, 700, 12},  {17, 900, 68},
                 {64, 500, 256}, {1000, 300, 4000}, {40000, 10, 1}};
    for (Kind kind : {Kind::BackToBack, Kind::Overlapping, Kind::NoLength, Kind::Piled}) {
        for (size_t n : {size_t(1), size_t(15), size_t(3000)}) {
            const CAnnotationRow row = RandomRow(kind, n, random);
            for (const auto& z : zooms) {
                // 650 lies just before the pile at 700 and 9999 well past it; 1 moves the column
                // edges off the multiples of perColumn.
                for (uint64_t first : {uint64_t(0), uint64_t(1), uint64_t(650), uint64_t(9999)}) {
                    const CAnnotationRow::Strip strip{first, z.perColumn, z.count, z.wide};
                    const Shown expected = PlainWalk(row, strip);
                    const Shown got = Summary(row, strip);
                    SCOPED_TRACE(testing::Message()
                                 << "kind " << int(kind) << " n " << n << " perColumn "
                                 << z.perColumn << " wide " << z.wide << " first " << first);
                    EXPECT_EQ(got.boxes, expected.boxes);
                    EXPECT_EQ(got.blocks, expected.blocks);
                }
            }
        }
    }
}

TEST(AnnotationTrack, RowsOrderByStartAndKeepEachAnnotationsTexts) {
    CAnnotationRow row("UART: RX data");
    row.Add(50, 60, 2, {"Data: 0x65", "65"});
    row.Add(10, 20, 1, {"Start bit", "S"});
    // Added last, yet first in the row: of the two that start at 10, the one that ends earlier
    // leads. Its end is still 10 when read back, as the extra sample matters only for showing it.
    row.Add(10, 10, 3, {});
    row.Finish();
    ASSERT_EQ(row.Size(), 3u);
    EXPECT_EQ(row.At(0).start, 10u);
    EXPECT_EQ(row.At(0).end, 10u);
    EXPECT_TRUE(row.Texts(row.At(0)).empty());
    EXPECT_EQ(row.At(1).annClass, 1);
    EXPECT_EQ(std::vector<std::string>(row.Texts(row.At(1)).begin(), row.Texts(row.At(1)).end()),
              (std::vector<std::string>{"Start bit", "S"}));
    // These texts were added first and now belong to the last annotation, so ordering the row must
    // not part an annotation from its texts.
    EXPECT_EQ(row.Texts(row.At(2))[0], "Data: 0x65");
    // Empty rows and empty strips show nothing.
    const CAnnotationRow empty;
    const Shown none = Summary(empty, {0, 1, 100, 1});
    EXPECT_TRUE(none.boxes.empty() && none.blocks.empty());
    // Here the row has annotations, but the strip has no columns to show them in.
    const Shown narrow = Summary(row, {0, 1, 0, 1});
    EXPECT_TRUE(narrow.boxes.empty() && narrow.blocks.empty());
}

} // namespace
