// SPDX-License-Identifier: GPL-3.0-or-later
// The archive's encodings in both directions and the 8-bit code page.

#include "platform/Archive.h"
#include "platform/CodePage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The exact bytes the writer makes of one string, with nothing before or after them.
Bytes Stored(std::u16string_view text) {
    CArchive ar;
    ar.WriteString(text);
    return ar.Buffer();
}

// Reads one string from bytes; the archive must have used every byte.
bool ReadOne(const Bytes& bytes, std::u16string& text) {
    CArchive ar{std::span<const uint8_t>(bytes)};
    const bool ok = ar.ReadString(text);
    // Remaining is 0 after a failed read as well, so on its own it can't tell that the input was
    // used up properly.
    return ok && !ar.Failed() && ar.Remaining() == 0;
}

// The head is taken by value and the copy extended, so the pieces shared by several cases stay as
// they are.
Bytes Concat(Bytes head, const Bytes& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// Two bytes per code unit, low byte first whatever the host's order: u"a" gives 61 00. It is built
// without the archive, so the expected bytes don't depend on the code under test.
Bytes Utf16Units(std::u16string_view text) {
    Bytes out;
    for (char16_t c : text) {
        out.push_back(static_cast<uint8_t>(c));
        out.push_back(static_cast<uint8_t>(c >> 8));
    }
    return out;
}

TEST(Archive, IntegersAreLittleEndianAndFlagsOneByte) {
    CArchive out;
    out.WriteInt32(-2);
    out.WriteUInt32(0x12345678);
    out.WriteUInt16(0xABCD);
    out.WriteUInt64(0x0102030405060708ull);
    out.WriteFlag(true);
    out.WriteFlag(false);
    // In the order written: -2 as FE FF FF FF, two more integers low byte first, the 64-bit one
    // from 08 down to 01, then a byte for each flag, 20 bytes in all. Nothing marks the types, so
    // a reader must ask for the same ones in the same order.
    const Bytes expected = {0xFE, 0xFF, 0xFF, 0xFF, 0x78, 0x56, 0x34, 0x12, 0xCD, 0xAB,
                            0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01, 0x01, 0x00};
    EXPECT_EQ(out.Buffer(), expected);

    // The writer stores a true flag as 1, so a 2 has to be added by hand to check the reader's
    // wider rule.
    const Bytes in = Concat(expected, {0x02});
    CArchive ar{std::span<const uint8_t>(in)};
    EXPECT_TRUE(ar.IsLoading());
    EXPECT_EQ(ar.ReadInt32(), -2);
    EXPECT_EQ(ar.ReadUInt32(), 0x12345678u);
    EXPECT_EQ(ar.ReadUInt16(), 0xABCD);
    EXPECT_EQ(ar.ReadUInt64(), 0x0102030405060708ull);
    EXPECT_TRUE(ar.ReadFlag());
    EXPECT_FALSE(ar.ReadFlag());
    EXPECT_TRUE(ar.ReadFlag()) << "any non-zero byte is true";
    EXPECT_FALSE(ar.Failed());
    EXPECT_EQ(ar.Remaining(), 0u);
}

TEST(Archive, ReadingPastTheEndFailsForGoodAndReadsZeros) {
    // One whole uint32 and two bytes over. The second read must not make a value of those two, and
    // Remaining then drops to 0 although they were never read, so a loop that waits for it to
    // reach 0 still ends.
    const Bytes in = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06};
    CArchive ar{std::span<const uint8_t>(in)};
    EXPECT_EQ(ar.ReadUInt32(), 0x04030201u);
    EXPECT_EQ(ar.ReadUInt32(), 0u) << "two bytes left are not a uint32";
    EXPECT_TRUE(ar.Failed());
    EXPECT_EQ(ar.Remaining(), 0u);
    EXPECT_EQ(ar.ReadUInt8(), 0u) << "the failure is sticky, the bytes left are not read";
    EXPECT_EQ(ar.ReadUInt64(), 0u);
}

TEST(Archive, Uint32ArraysRoundTripAndRefuseShortInput) {
    const std::vector<uint32_t> values = {0, 1, 0xDEADBEEF, 0xFFFFFFFF};
    CArchive out;
    out.WriteUInt32Array(values.data(), values.size());
    // Four values of 4 bytes and no count in front, so the reader has to know how many to ask for.
    // Byte 8 below is the low byte of the third value.
    ASSERT_EQ(out.Buffer().size(), 16u);
    EXPECT_EQ(out.Buffer()[8], 0xEF);

    std::vector<uint32_t> back(4, 7);
    CArchive in{std::span<const uint8_t>(out.Buffer())};
    ASSERT_TRUE(in.ReadUInt32Array(back.data(), back.size()));
    EXPECT_EQ(back, values);

    // Five values need 20 bytes and there are 16. The first four would fit, but the read is all or
    // nothing, and the 7s show whether anything was touched.
    std::vector<uint32_t> tooMany(5, 7);
    CArchive shortIn{std::span<const uint8_t>(out.Buffer())};
    EXPECT_FALSE(shortIn.ReadUInt32Array(tooMany.data(), tooMany.size()));
    EXPECT_TRUE(shortIn.Failed());
    EXPECT_EQ(tooMany, std::vector<uint32_t>(5, 7)) << "nothing written on failure";
}

TEST(ArchiveString, WriterUsesTheTaggedFormWithTheShortestLength) {
    // The tag FF FE FF comes first, then the length in code units, not bytes: "all_bits" has
    // length 8 and 16 bytes of text.
    EXPECT_EQ(Stored(u""), (Bytes{0xFF, 0xFE, 0xFF, 0x00}));
    EXPECT_EQ(Stored(u"all_bits"), Concat({0xFF, 0xFE, 0xFF, 0x08}, Utf16Units(u"all_bits")));

    struct Case {
        size_t length;
        Bytes prefix;
    };
    // Lengths on both sides of each step. One byte serves up to 254, since FF announces a 16-bit
    // length; that serves up to 0xFFFD, since FF FF announces a 32-bit one and FE FF after the
    // first FF is the tag itself. So 300, or 0x012C, is stored as FF 2C 01 after the tag.
    const Case cases[] = {
        {254, {0xFF, 0xFE, 0xFF, 0xFE}},
        {255, {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0x00}},
        {300, {0xFF, 0xFE, 0xFF, 0xFF, 0x2C, 0x01}},
        {0xFFFD, {0xFF, 0xFE, 0xFF, 0xFF, 0xFD, 0xFF}},
        {0xFFFE, {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
        {0x12345, {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0x45, 0x23, 0x01, 0x00}},
    };
    for (const Case& c : cases) {
        // This character has a byte in the 8-bit page, yet the writer must still use the UTF-16
        // form, with E9 as the first byte after the prefix.
        const std::u16string text(c.length, u'\u00e9');
        const Bytes bytes = Stored(text);
        // Has to stop the test on a mismatch, because the next line copies the prefix out of these
        // bytes and would run past the end of a shorter result.
        ASSERT_EQ(bytes.size(), c.prefix.size() + 2 * c.length) << c.length;
        EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + c.prefix.size()), c.prefix) << c.length;
        EXPECT_EQ(bytes[c.prefix.size()], 0xE9);
        std::u16string back;
        ASSERT_TRUE(ReadOne(bytes, back)) << c.length;
        EXPECT_EQ(back, text) << c.length;
    }
}

TEST(ArchiveString, ReaderAcceptsEveryLengthEscapeInBothForms) {
    const Bytes abc = {'a', 'b', 'c'};
    const Bytes abc16 = Utf16Units(u"abc");
    struct Case {
        const char* what;
        Bytes bytes;
        std::u16string expected;
    };
    // Every form spells the length 3 or less, even in fields far wider than needed, which the
    // writer doesn't produce but the reader must take. The escapes follow one another: FF, then FF
    // FF, then FF FF FF FF, then the 64-bit length.
    const Case cases[] = {
        {"8-bit, byte length", Concat({0x03}, abc), u"abc"},
        {"8-bit, 16-bit length", Concat({0xFF, 0x03, 0x00}, abc), u"abc"},
        {"8-bit, 32-bit length", Concat({0xFF, 0xFF, 0xFF, 0x03, 0, 0, 0}, abc), u"abc"},
        {"8-bit, 64-bit length",
         Concat({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x03, 0, 0, 0, 0, 0, 0, 0}, abc),
         u"abc"},
        {"8-bit, empty", {0x00}, u""},
        {"8-bit, code page", {0x03, 0x80, 0xE9, 0x9F}, u"\u20ac\u00e9\u0178"},
        {"UTF-16, byte length", Concat({0xFF, 0xFE, 0xFF, 0x03}, abc16), u"abc"},
        {"UTF-16, 16-bit length", Concat({0xFF, 0xFE, 0xFF, 0xFF, 0x03, 0x00}, abc16), u"abc"},
        {"UTF-16, 32-bit length",
         Concat({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0x03, 0, 0, 0}, abc16), u"abc"},
        {"UTF-16, 64-bit length",
         Concat({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x03, 0, 0, 0, 0, 0, 0,
                 0},
                abc16),
         u"abc"},
    };
    for (const Case& c : cases) {
        // Old contents must be replaced, not added to; the empty string would otherwise leave them
        // in place.
        std::u16string text = u"stale";
        EXPECT_TRUE(ReadOne(c.bytes, text)) << c.what;
        EXPECT_EQ(text, c.expected) << c.what;
    }
}

TEST(ArchiveString, LengthsTheInputCannotHoldFailBeforeAllocating) {
    struct Case {
        const char* what;
        Bytes bytes;
    };
    // Each input is cut short or claims more than it holds. Two UTF-16 units need 4 bytes and get
    // 3; the 32-bit case claims 0x7FFFFFFF characters and has one. The first 64-bit length is
    // 0x80000000, the smallest that no longer fits 31 bits.
    const Case cases[] = {
        {"empty input", {}},
        {"8-bit, one byte short", {0x04, 'a', 'b', 'c'}},
        {"UTF-16, odd byte short", Concat({0xFF, 0xFE, 0xFF, 0x02}, {'a', 0, 'b'})},
        {"tag without length", {0xFF, 0xFE, 0xFF}},
        {"16-bit length cut", {0xFF, 0x03}},
        {"32-bit length lies", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 'a'}},
        {"64-bit length beyond 31 bits",
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0x80, 0, 0, 0, 0}},
        {"64-bit length of 2^31 - 1 lies",
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0}},
        {"UTF-16 32-bit length lies",
         {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x3F, 'a', 0}},
    };
    for (const Case& c : cases) {
        CArchive ar{std::span<const uint8_t>(c.bytes)};
        std::u16string text = u"stale";
        EXPECT_FALSE(ar.ReadString(text)) << c.what;
        EXPECT_TRUE(ar.Failed()) << c.what;
        // A failed string read empties its target, unlike the failed array read, which leaves its
        // target alone.
        EXPECT_TRUE(text.empty()) << c.what;
    }
}

TEST(CodePage, ConvertsToWindows1252WithQuestionMarksForTheRest) {
    struct Case {
        std::u16string text;
        std::string expected;
    };
    // Bytes 81, 8D, 8F, 90 and 9D go with the code points of the same number. Byte 80 is the euro
    // sign, so U+0080 has no byte and becomes a question mark.
    const Case cases[] = {
        {u"all_bits", "all_bits"},
        {u"caf\u00e9 \u00ff", "caf\xe9 \xff"},
        {u"\u20ac\u2122\u0160\u0178", "\x80\x99\x8a\x9f"},
        {u"\u0100\u4e2d", "??"},
        {u"a\U0001F600b", "a?b"}, // one character outside the page, one '?'
        {u"x\xD800y", "x?y"},     // a lone surrogate
        {u"\u0081\u008D\u008F\u0090\u009D", "\x81\x8d\x8f\x90\x9d"},
        {u"\u0080", "?"}, // not what byte 0x80 stands for
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CodePage::FromUtf16(c.text), c.expected);
    }
    std::string all;
    for (int b = 0; b < 256; ++b) {
        all.push_back(static_cast<char>(b));
    }
    // Holds only if each byte has a character of its own: two bytes sharing one, or one that falls
    // back to a question mark, would change the string.
    EXPECT_EQ(CodePage::FromUtf16(CodePage::ToUtf16(all)), all) << "every byte round-trips";
}

} // namespace
