// SPDX-License-Identifier: GPL-3.0-or-later
// The document file byte for byte, its round trip, and files that end early or lie.

#include "model/KorvaneDoc.h"
#include "platform/Archive.h"
#include "platform/Document.h"
#include "tests/model/test_signal_capture.h"
#include "tests/support/AllocationLimit.h"
#include "tests/support/SpecialFiles.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <span>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A new document saved before any capture.
const Bytes NewDocument = {
    0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,         // version 1, one signal
    0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,         // record version, no values
    0xFF, 0xFE, 0xFF, 0x08, 'a',  0,    'l',  0,    'l', 0, // "all_bits"
    '_',  0,    'b',  0,    'i',  0,    't',  0,    's', 0, //
    0x20, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,         // 32 bits from bit 0
    0x00, 0x01, 0x00, 0x00,                                 // whole word, lanes, sel, frz
    0x02, 0x00, 0x00, 0x00, 0x00,                           // theme 2, not analog
    0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00,         // min 0, max 1024
    0x32, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00,         // height 50, Hex
};

// The header alone: version 1 and a signal count of zero, four little-endian bytes each.
const Bytes EmptyDocument = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

// bytes[0, keepTo) + middle + bytes[resumeAt, end).
Bytes Splice(const Bytes& bytes, size_t keepTo, const Bytes& middle, size_t resumeAt) {
    Bytes out;
    // Both offsets must lie within bytes; a resumeAt past the end would wrap this unsigned
    // subtraction. The bytes from keepTo up to resumeAt are dropped, so Splice(NewDocument, 16, x,
    // 36) swaps the 20-byte name record for x.
    out.reserve(keepTo + middle.size() + (bytes.size() - resumeAt));
    out.insert(out.end(), bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(keepTo));
    out.insert(out.end(), middle.begin(), middle.end());
    out.insert(out.end(), bytes.begin() + static_cast<ptrdiff_t>(resumeAt), bytes.end());
    return out;
}

// An archive made without input collects what is written to it. Serialize works in both
// directions, chosen by the archive, which is why the document is not const here.
Bytes Store(CKorvaneDoc& doc) {
    CArchive ar;
    EXPECT_TRUE(doc.Serialize(ar));
    return ar.TakeBuffer();
}

// An archive made over a span reads from it, borrowing the bytes for the length of the call.
// Failed() is asked after Serialize has run, so a read past the end counts as a failure even if
// Serialize returned true.
bool Load(CKorvaneDoc& doc, const Bytes& bytes) {
    CArchive ar{std::span<const uint8_t>(bytes)};
    return doc.Serialize(ar) && !ar.Failed();
}

// Gives access by index to the list. The pointers are borrowed, and loading the document again
// replaces the signals they point to.
std::vector<const CSignal*> Signals(const CKorvaneDoc& doc) {
    std::vector<const CSignal*> out;
    for (const auto& s : doc.Signals()) {
        out.push_back(s.get());
    }
    return out;
}

// Puts the values in directly, with no editor and no derivation from the first signal, so a test
// can give a signal values that all_bits does not contain. The field keeps its defaults until the
// caller sets it.
CSignal& AddSignal(CKorvaneDoc& doc, std::u16string name, std::vector<uint32_t> values) {
    CSignal& s = doc.AppendSignal();
    s.m_name = std::move(name);
    s.SetValues(values.data(), static_cast<int32_t>(values.size()));
    return s;
}

// A document of three signals whose every stored field differs from the defaults.
void FillDocument(CKorvaneDoc& doc) {
    const uint32_t words[] = {0x12345678, 0xFFFFFFFF, 0};
    doc.Signals().front()->SetValues(words, 3);
    // One character that fits in eight bits and one that does not, so the name survives only if it
    // is stored as UTF-16.
    CSignal& nib = AddSignal(doc, u"nib \u00e9\u4e2d", {2, 15, 0});
    nib.SetField(8, 4);
    nib.SetAllBits(true);
    nib.m_expanded = false;
    nib.m_selected = true;
    nib.m_freeze = true;
    nib.m_colorTheme = 0;
    nib.m_analog = true;
    // A negative minimum shows that the sign survives the four stored bytes.
    nib.m_min = -7;
    nib.m_max = 99;
    nib.m_graphHeight = 123;
    nib.m_radix = RadixSigned;
    CSignal& empty = AddSignal(doc, u"", {});
    // Zero width is a legal field; its mask comes out as 0.
    empty.SetField(0, 0);
    // Not one of the known radixes. The file keeps the number as it is, and the round trip expects
    // 7 back.
    empty.m_radix = 7;
}

// Opening for output cuts an existing file to nothing first, so tests can reuse one path for
// content of different lengths.
void WriteFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// Stream buffer iterators take the raw bytes, white space included. A file that cannot be opened
// gives an empty result.
Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(DocumentFile, NewAndEmptyDocumentsAreStoredByteForByte) {
    CKorvaneDoc doc;
    EXPECT_EQ(Store(doc), NewDocument);
    doc.RemoveAllSignals();
    EXPECT_EQ(Store(doc), EmptyDocument);
}

TEST(DocumentFile, ReadingReplacesTheListAndRestoresTheNewDocument) {
    CKorvaneDoc doc;
    // A second signal that must be gone after loading, which tells replacing the list from
    // appending to it.
    AddSignal(doc, u"extra", {1, 2});
    ASSERT_TRUE(Load(doc, NewDocument));
    const auto signals = Signals(doc);
    ASSERT_EQ(signals.size(), 1u);
    const CSignal& s = *signals[0];
    EXPECT_EQ(s.m_name, u"all_bits");
    EXPECT_EQ(s.NumBits(), 32);
    // The mask is not in the record; it is worked out again from the width of 32.
    EXPECT_EQ(s.Mask(), 0xFFFFFFFFu);
    EXPECT_EQ(s.m_colorTheme, 2);
    EXPECT_TRUE(s.m_expanded);
    EXPECT_EQ(s.Count(), 0);
    EXPECT_EQ(s.m_owner, &doc.Signals());

    // A count of zero is a valid file and clears the signal read just before.
    ASSERT_TRUE(Load(doc, EmptyDocument));
    EXPECT_TRUE(doc.Signals().empty());
}

TEST(DocumentFile, EveryStoredFieldSurvivesARoundTrip) {
    CKorvaneDoc doc;
    FillDocument(doc);
    const Bytes bytes = Store(doc);

    CKorvaneDoc back;
    ASSERT_TRUE(Load(back, bytes));
    const auto before = Signals(doc);
    const auto after = Signals(back);
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        const CSignal& a = *before[i];
        const CSignal& b = *after[i];
        SCOPED_TRACE(i);
        // Stops here on a different count, before the values themselves are compared.
        ASSERT_EQ(b.Count(), a.Count());
        EXPECT_EQ(ValuesOf(b), ValuesOf(a));
        EXPECT_EQ(b.m_name, a.m_name);
        EXPECT_EQ(b.NumBits(), a.NumBits());
        EXPECT_EQ(b.FirstBit(), a.FirstBit());
        EXPECT_EQ(b.AllBits(), a.AllBits());
        EXPECT_EQ(b.m_expanded, a.m_expanded);
        EXPECT_EQ(b.m_selected, a.m_selected);
        EXPECT_EQ(b.m_freeze, a.m_freeze);
        EXPECT_EQ(b.m_colorTheme, a.m_colorTheme);
        EXPECT_EQ(b.m_analog, a.m_analog);
        EXPECT_EQ(b.m_min, a.m_min);
        EXPECT_EQ(b.m_max, a.m_max);
        EXPECT_EQ(b.m_graphHeight, a.m_graphHeight);
        EXPECT_EQ(b.m_radix, a.m_radix);
        EXPECT_EQ(b.Mask(), CSignal::MaskFor(a.NumBits())) << "the mask comes from the width";
    }
    // The masks follow from the widths set in FillDocument: four bits give 0xF and none give 0.
    EXPECT_EQ(after[1]->Mask(), 0xFu);
    EXPECT_EQ(after[2]->Mask(), 0u);
    // Storing the copy again also catches a stored field that the comparisons above leave out.
    EXPECT_EQ(Store(back), bytes);
}

// However narrow a signal keeps its values, its record holds the count and one little-endian
// 32-bit value a sample, and a document read back stores the same bytes.
TEST(DocumentFile, RecordsHoldThirtyTwoBitsAValueAtEveryWidthOfTheStore) {
    std::vector<uint32_t> words(130);
    for (size_t i = 0; i < words.size(); ++i) {
        // The product wraps at 32 bits. The multiplier is odd, so no two of the 130 words are
        // equal.
        words[i] = 0x9E3779B9u * static_cast<uint32_t>(i + 1);
    }
    const TestCapture capture(words);
    CKorvaneDoc doc;
    // The signal a new document already has takes the first entry of fields, so the loop below
    // starts at 1.
    doc.Signals().front()->SetField(0, 32);
    // Each pair is the first bit, then the width.
    const std::pair<int32_t, int32_t> fields[] = {{0, 32}, {5, 1}, {8, 8}, {3, 13}, {1, 20}};
    for (size_t k = 1; k < std::size(fields); ++k) {
        AddSignal(doc, u"f", {}).SetField(fields[k].first, fields[k].second);
    }
    for (const auto& s : doc.Signals()) {
        // Each signal cuts its own field out of the capture, without going through the document.
        s->Extract(capture.buffer());
    }
    const Bytes bytes = Store(doc);
    for (const auto& [firstBit, numBits] : fields) {
        // The value count as four little-endian bytes; 130 still fits in the first.
        Bytes record = {130, 0, 0, 0};
        for (uint32_t w : words) {
            // For the field of 8 bits from bit 8, the first word 0x9E3779B9 gives 0x79, stored as
            // 79 00 00 00.
            const uint32_t v = (w >> firstBit) & CSignal::MaskFor(numBits);
            for (int b = 0; b < 4; ++b) {
                record.push_back(static_cast<uint8_t>(v >> (8 * b)));
            }
        }
        // The count and its 520 value bytes must stand together as one run, so a narrower or
        // padded layout is not found.
        EXPECT_NE(std::search(bytes.begin(), bytes.end(), record.begin(), record.end()),
                  bytes.end())
            << "bits " << firstBit << "+" << numBits;
    }
    CKorvaneDoc back;
    ASSERT_TRUE(Load(back, bytes));
    EXPECT_EQ(Store(back), bytes);
}

TEST(DocumentFile, ALongNameUsesTheSixteenBitLength) {
    CKorvaneDoc doc;
    doc.Signals().front()->m_name = std::u16string(300, u'n');
    const Bytes bytes = Store(doc);
    // After the 16 bytes of header and record start come the tag FF FE FF, an FF saying that a
    // longer length follows, and 300 as 2C 01. Names shorter than 255 have their length in that
    // fourth byte instead.
    EXPECT_EQ(Bytes(bytes.begin() + 16, bytes.begin() + 22),
              (Bytes{0xFF, 0xFE, 0xFF, 0xFF, 0x2C, 0x01}));
    // Sixteen bytes of "all_bits" give way to two more length bytes and 300 characters of two
    // bytes: 69 - 16 + 2 + 600 = 655.
    EXPECT_EQ(bytes.size(), NewDocument.size() - 16 + 2 + 600);
    CKorvaneDoc back;
    ASSERT_TRUE(Load(back, bytes));
    EXPECT_EQ(back.Signals().front()->m_name, std::u16string(300, u'n'));
}

TEST(DocumentFile, AnUntaggedEightBitNameIsReadFromTheCodePage) {
    // The name starts with its length of 5 and no FF FE FF tag, so each character is one byte.
    // 0x80 becomes the euro sign, as in Windows-1252; Latin-1 would make it a control character.
    const Bytes bytes = Splice(NewDocument, 16, {0x05, 'c', 'a', 'f', 0xE9, 0x80}, 36);
    CKorvaneDoc doc;
    ASSERT_TRUE(Load(doc, bytes));
    EXPECT_EQ(doc.Signals().front()->m_name, u"caf\u00e9\u20ac");
}

TEST(DocumentFile, NoSignalsForAZeroOrNegativeCount) {
    CKorvaneDoc doc;
    // The count is signed, so four FF bytes are -1. That loads as an empty list, not as an error,
    // and the signal of the new document goes.
    EXPECT_TRUE(Load(doc, Bytes{0x01, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_TRUE(doc.Signals().empty());
}

TEST(DocumentFile, AnotherDocumentOrRecordVersionIsRefusedAndTheFileKept) {
    // Changes the low byte of a version number: offset 0 is the document's, offset 8 the first
    // record's.
    auto withVersion = [](size_t at, uint8_t version) {
        Bytes bytes = NewDocument;
        bytes[at] = version;
        return bytes;
    };
    // The case with two signals puts a bad version ahead of a good record, so the reader must
    // refuse the file there and not go on to the next record. In the last two, the document
    // version itself reads as 0 and as all ones.
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"document version 0", withVersion(0, 0x00)},
        {"document version 2", withVersion(0, 0x02)},
        {"document version 2 alone", {0x02, 0, 0, 0}},
        {"record version 0", withVersion(8, 0x00)},
        {"record version 2", withVersion(8, 0x02)},
        {"a record of version 5 before a good one",
         Splice(NewDocument, 4, {0x02, 0, 0, 0, 0x05, 0, 0, 0}, 8)},
        {"zeros", Bytes(64, 0x00)},
        {"0xff bytes", Bytes(64, 0xFF)},
    };
    TempDir dir;
    const std::string path = dir / "other.KRVN";
    for (const auto& c : cases) {
        CKorvaneDoc doc;
        EXPECT_FALSE(Load(doc, c.bytes)) << c.what;
        // Through the file as the window and the console open it: refused, nothing written.
        WriteFile(path, c.bytes);
        std::string error;
        EXPECT_FALSE(doc.OnOpenDocument(path, error)) << c.what;
        EXPECT_EQ(error, "Unexpected file format.") << c.what;
        // A refused open must not touch the file, not even to write back what was read.
        EXPECT_EQ(ReadFile(path), c.bytes) << c.what;
    }
}

TEST(DocumentFile, AFlagByteOfTwoReadsTrueAndIsWrittenBackAsOne) {
    Bytes bytes = NewDocument;
    // The name ends at 36, then come eight bytes of width and first bit and three flag bytes,
    // which puts the freeze flag at 47.
    const size_t freezeAt = 36 + 8 + 3;
    // Makes sure the offset still points at a flag that is clear, so the change below is what sets
    // it.
    ASSERT_EQ(bytes[freezeAt], 0x00);
    bytes[freezeAt] = 0x02;
    CKorvaneDoc doc;
    ASSERT_TRUE(Load(doc, bytes));
    EXPECT_TRUE(doc.Signals().front()->m_freeze);
    const Bytes again = Store(doc);
    // The flag is held as a bool, so the 2 is not kept and the file is not reproduced byte for
    // byte.
    EXPECT_EQ(again[freezeAt], 0x01);
}

TEST(DocumentFile, EveryTruncationOfAValidFileIsRejected) {
    CKorvaneDoc source;
    FillDocument(source);
    const Bytes bytes = Store(source);
    // The header promises three records and the last one's settings end the file, so every
    // shorter file ends early.
    for (size_t n = 0; n < bytes.size(); ++n) {
        CKorvaneDoc doc;
        // The lengths run from an empty file to one byte short of the whole.
        EXPECT_FALSE(Load(doc, Bytes(bytes.begin(), bytes.begin() + n))) << "length " << n;
    }
}

TEST(DocumentFile, HostileFilesAreRejectedWithoutAllocatingOnTheirWord) {
    // Overwrites the value count at offsets 12 to 15 and adds no values, so the bytes that follow
    // are still the name and settings.
    auto withCount = [](uint32_t count) {
        const Bytes field = {static_cast<uint8_t>(count), static_cast<uint8_t>(count >> 8),
                             static_cast<uint8_t>(count >> 16), static_cast<uint8_t>(count >> 24)};
        return Splice(NewDocument, 12, field, 16);
    };
    // Replaces the whole name with a length alone; the settings that follow are all there is to
    // read characters from.
    auto withName = [](const Bytes& length) { return Splice(NewDocument, 16, length, 36); };
    struct Case {
        const char* what;
        Bytes bytes;
    };
    // The count of 14 is the closest case: 53 bytes follow the count, so 13 values (52 bytes)
    // would fit and 14 (56 bytes) do not. A reader has to compare the count with what is left
    // before making room for it.
    const Case cases[] = {
        {"negative value count", withCount(0xFFFFFFFF)},
        {"most negative value count", withCount(0x80000000)},
        {"huge value count", withCount(0x7FFFFFFF)},
        {"count just beyond the file", withCount(14)},
        {"huge signal count", {0x01, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 0x02, 0, 0, 0}},
        {"huge UTF-16 name",
         withName({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F})},
        {"huge 8-bit name", withName({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F})},
        {"64-bit name length", withName({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                         0xFF, 0xFF, 0xFF, 0xFF, 0xFF})},
        {"no record after the count", {0x01, 0, 0, 0, 0x01, 0, 0, 0}},
    };
    // The program refuses allocations beyond a limit, so a reader that believed the file's
    // word would fail here instead of getting memory it never touches.
    EXPECT_THROW(std::vector<uint8_t>(AllocationLimit + 1), std::bad_alloc);
    // Read after the deliberate refusal above, so that one is not counted against the reader.
    const size_t refusedBefore = RefusedAllocations();
    for (const Case& c : cases) {
        CKorvaneDoc doc;
        // Starts as true, so a load that throws before assigning fails the second check as well.
        bool loaded = true;
        EXPECT_NO_THROW(loaded = Load(doc, c.bytes)) << c.what << ": allocated on the file's word";
        EXPECT_FALSE(loaded) << c.what;
    }
    // Also catches a refused allocation that the reader caught itself and turned into a plain
    // failure.
    EXPECT_EQ(RefusedAllocations(), refusedBefore);
}

TEST(DocumentFile, OpenAndSaveGoThroughFilesAndReportInWords) {
    TempDir dir;
    CKorvaneDoc doc;
    FillDocument(doc);
    // Set by hand, so that the check after saving shows the save clearing it.
    doc.SetModifiedFlag();
    std::string error;
    const std::string path = dir / "set.KRVN";
    ASSERT_TRUE(doc.OnSaveDocument(path, error)) << error;
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(doc.GetPathName(), path);
    // The title is the file name without its folder.
    EXPECT_EQ(doc.GetTitle(), "set.KRVN");

    CKorvaneDoc back;
    back.SetModifiedFlag();
    ASSERT_TRUE(back.OnOpenDocument(path, error)) << error;
    EXPECT_FALSE(back.IsModified());
    EXPECT_EQ(back.Signals().size(), 3u);
    // Saving to a file gives the same bytes as storing to memory.
    EXPECT_EQ(ReadFile(path), Store(doc));

    const std::string cut = dir / "cut.KRVN";
    WriteFile(cut, Bytes(NewDocument.begin(), NewDocument.end() - 1));
    // Emptied so that text from an earlier call cannot satisfy the check.
    error.clear();
    EXPECT_FALSE(back.OnOpenDocument(cut, error));
    EXPECT_EQ(error, "Unexpected file format.");

    const std::string missing = dir / "missing.KRVN";
    EXPECT_FALSE(back.OnOpenDocument(missing, error));
    // A file that cannot be opened is reported with its path and the system's reason, unlike one
    // with bad content.
    EXPECT_NE(error.find(missing), std::string::npos) << error;
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
}

TEST(DocumentFile, LargeDocumentsGoThroughFilesInPiecesAndEveryCutIsRejected) {
    // Values well past the archive's 64 KiB steps, names between them, so the file is read
    // and written in pieces of every kind: buffered, straight to the store, and split.
    TempDir dir;
    CKorvaneDoc doc;
    FillDocument(doc);
    for (int i = 0; i < 3; ++i) {
        // 20000, 20007 and 20014 values take 80000 bytes or more each, so every one of these
        // arrays is longer than a 64 KiB step.
        std::vector<uint32_t> values(20000 + 7 * i);
        for (size_t v = 0; v < values.size(); ++v) {
            values[v] = static_cast<uint32_t>(v * 2654435761u + i);
        }
        // Names of 100, 101 and 102 characters shift where each array starts, so the steps do not
        // fall at the same place in each.
        AddSignal(doc, std::u16string(100 + i, u'a' + i), values);
    }
    std::string error;
    const std::string path = dir / "large.KRVN";
    ASSERT_TRUE(doc.OnSaveDocument(path, error)) << error;
    const Bytes bytes = Store(doc);
    ASSERT_EQ(ReadFile(path), bytes);

    CKorvaneDoc back;
    ASSERT_TRUE(back.OnOpenDocument(path, error)) << error;
    EXPECT_EQ(Store(back), bytes);

    // Cuts just before, at and just after 65536 test the joint between two pieces; the small ones
    // end inside or right after the header.
    std::vector<size_t> cuts = {0, 1, 7, 8, 100, 65535, 65536, 65537, 131072, bytes.size() - 1};
    for (size_t n = 0; n < 200; ++n) {
        // The product and remainder are taken before the subtraction, so the cuts go back from the
        // end in strides of 1237, and the remainder keeps them between 0 and the last byte.
        cuts.push_back(bytes.size() - 1 - n * 1237 % bytes.size());
    }
    const std::string cut = dir / "cut.KRVN";
    for (size_t n : cuts) {
        WriteFile(cut, Bytes(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(n)));
        error.clear();
        EXPECT_FALSE(back.OnOpenDocument(cut, error)) << "length " << n;
        EXPECT_EQ(error, "Unexpected file format.") << "length " << n;
    }
}

TEST(DocumentFile, AFailedSaveLeavesTheOldFileAndSaysWhy) {
    TempDir dir;
    CKorvaneDoc doc;
    std::string error;
    const std::string nowhere = dir / "no-such-folder/set.KRVN";
    EXPECT_FALSE(doc.OnSaveDocument(nowhere, error));
    EXPECT_NE(error.find(nowhere), std::string::npos) << error;

    // Saving over a folder fails at the rename; the folder and the old path stay as they were.
    const std::string folder = dir / "folder.KRVN";
    std::filesystem::create_directory(folder);
    EXPECT_FALSE(doc.OnSaveDocument(folder, error));
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    // The one entry allowed is the folder itself, so a temporary file left next to it would make
    // two.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / ""),
                            std::filesystem::directory_iterator()),
              1)
        << "no temporary left behind";

    const std::string path = dir / "kept.KRVN";
    WriteFile(path, EmptyDocument);
    ASSERT_TRUE(doc.OnSaveDocument(path, error)) << error;
    // The eight old bytes are replaced as a whole, and the two failed saves have not altered the
    // document.
    EXPECT_EQ(ReadFile(path), NewDocument);
}

TEST(DocumentFile, OnlyARegularFileIsOpenedAndNothingElseIsWaitedFor) {
    TempDir dir;
    std::vector<SpecialFile> files = MakeSpecialFiles(dir.Path(), "doc.");
    // Opens without trouble and reads as empty, so it has to be refused for its kind and not for
    // an open error.
    files.push_back({"device", "/dev/null"});
    for (const SpecialFile& f : files) {
        CKorvaneDoc doc;
        // Starts as true, so an open that never gives its answer cannot pass for a refusal.
        bool opened = true;
        std::string error;
        // Opening a FIFO for reading normally blocks until a writer comes. The last argument
        // releases it, so that an open that does wait fails the test instead of hanging it.
        EXPECT_TRUE(FinishesWithin(
            500, [&] { opened = doc.OnOpenDocument(f.path, error); }, [&] { ReleaseFifo(f.path); }))
            << f.what << ": the open waited";
        EXPECT_FALSE(opened) << f.what;
        EXPECT_NE(error.find(f.path), std::string::npos) << f.what << ": " << error;
    }
}

} // namespace
