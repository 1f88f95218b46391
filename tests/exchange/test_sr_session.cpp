// SPDX-License-Identifier: GPL-3.0-or-later
// sigrok session files through sigrok-cli, both ways: what Korvane writes it reads back bit for
// bit, with the names and the rate; what its demo device writes opens as a document with the
// same samples and rate. Hostile files are refused with a message.
#include "exchange/SrSession.h"
#include "model/KorvaneDoc.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <list>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Each test has its own temporary folder. Shell commands run inside it and use bare file names,
// while the reader and writer under test get full paths from Path().
class SrSession : public testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(std::system("command -v sigrok-cli >/dev/null"), 0)
            << "sigrok-cli is missing; scripts/install-deps.sh installs it";
    }
    // Runs a shell command in the test's folder; true when it succeeded.
    bool Run(const std::string& command) {
        // The cd happens in the child shell, so the test process keeps its own working directory.
        // A failed cd skips the command and counts as a failure too.
        return std::system(("cd " + m_tmp.Path().string() + " && " + command).c_str()) == 0;
    }
    std::string Path(const char* name) const { return (m_tmp.Path() / name).string(); }
    std::string Read(const char* name) const { return ReadFile(m_tmp.Path() / name); }

    // A zip archive of the given members, as a hostile file would be made.
    void MakeZip(const char* name,
                 const std::vector<std::pair<std::string, std::string>>& members) {
        int code = 0;
        zip_t* z = zip_open(Path(name).c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
        ASSERT_NE(z, nullptr);
        // The previous archive was closed by the call that made it, so its bytes are no longer
        // needed.
        m_keep.clear();
        for (const auto& [member, bytes] : members) {
            // A list never moves its elements as it grows. In a vector a reallocation would move
            // the strings, and the pointers already given to libzip would dangle.
            m_keep.push_back(bytes);
            // The final 0 tells libzip not to free the buffer, which stays owned by m_keep.
            zip_source_t* s = zip_source_buffer(z, m_keep.back().data(), m_keep.back().size(), 0);
            ASSERT_GE(zip_file_add(z, member.c_str(), s, 0), 0);
        }
        // The archive is written only here, so m_keep must still hold every member's bytes at this
        // point.
        ASSERT_EQ(zip_close(z), 0);
    }

    TempDir m_tmp;
    std::list<std::string> m_keep{}; // libzip reads the bytes only when it closes
};

// The seed is fixed and the standard defines the generator's sequence, so each run tests the same
// words and a failure can be repeated.
std::vector<uint32_t> RandomWords(size_t n) {
    std::mt19937 random(31);
    std::vector<uint32_t> words(n);
    for (uint32_t& w : words)
        w = static_cast<uint32_t>(random());
    return words;
}

// The field starts at bit, counted from 0 at the low end, and is bits wide. No values are set
// here; the tests set them on the document's front signal.
CSignal& AddSignal(CKorvaneDoc& doc, const char16_t* name, int32_t bit, int32_t bits) {
    CSignal& s = doc.AppendSignal();
    s.m_name = name;
    s.SetField(bit, bits);
    return s;
}

TEST_F(SrSession, SigrokCliReadsTheExportBitForBitWithNamesAndRate) {
    // More than one chunk of samples, so that the chunks follow each other.
    const std::vector<uint32_t> words = RandomWords((1u << 20) + 3000);
    CKorvaneDoc doc;
    doc.Signals().front()->SetValues(words.data(), static_cast<int32_t>(words.size()));
    // The four signals cover the naming cases. Two one-bit signals share bit 5, the nibble on bits
    // 8 to 11 is wider than a channel and so leaves D8 with its default name, and the last puts a
    // non-ASCII name on the top bit.
    AddSignal(doc, u"clk", 5, 1);
    AddSignal(doc, u"second on 5", 5, 1);
    AddSignal(doc, u"nibble", 8, 4);
    AddSignal(doc, u"d\u00e4ta", 31, 1);
    // A period of 40 ns is 1 / 40e-9 = 25,000,000 Hz, the rate sigrok-cli has to show below.
    doc.SetSamplePeriod(40e-9);
    std::string error;
    ASSERT_TRUE(WriteSrSession(doc, Path("x.sr"), error)) << error;

    ASSERT_TRUE(Run("sigrok-cli -i x.sr -O binary -o back.bin 2>err.txt")) << Read("err.txt");
    const std::string back = Read("back.bin");
    // 32 channels take 4 bytes a sample. The size has to be settled first, because memcmp reads
    // back.size() bytes from both buffers.
    ASSERT_EQ(back.size(), words.size() * 4);
    EXPECT_EQ(std::memcmp(back.data(), words.data(), back.size()), 0);

    ASSERT_TRUE(Run("sigrok-cli -i x.sr --show >show.txt 2>&1")) << Read("show.txt");
    const std::string show = Read("show.txt");
    EXPECT_NE(show.find("Samplerate: 25000000"), std::string::npos) << show;
    EXPECT_NE(show.find("Channels: 32"), std::string::npos) << show;
    for (const char* channel :
         {"- D0: logic", "- clk: logic", "- D8: logic", "- d\xc3\xa4ta: logic"})
        EXPECT_NE(show.find(channel), std::string::npos) << channel << " in " << show;
    EXPECT_EQ(show.find("second on 5"), std::string::npos) << "the first signal on a bit names it";

    // Read back here: the whole word, one signal per channel, the rate as the period.
    CKorvaneDoc again;
    std::string note;
    ASSERT_TRUE(ReadSrSession(Path("x.sr"), again, note, error)) << error;
    EXPECT_TRUE(note.empty()) << note;
    // One signal for the whole word and one for each of the 32 channels.
    ASSERT_EQ(again.Signals().size(), 33u);
    const CSignal& all = *again.Signals().front();
    EXPECT_EQ(all.m_name, u"all_bits");
    ASSERT_EQ(all.Count(), static_cast<int32_t>(words.size()));
    // A spot check, since the full data was compared above. Steps of 997 over 1,051,576 words give
    // 1055 samples, the last three of them (from index 1,048,844) beyond the first 2^20.
    for (size_t i = 0; i < words.size(); i += 997)
        ASSERT_EQ(all.Values().Value(static_cast<int32_t>(i)), words[i]) << i;
    // The whole word stands at position 0, so the channel of bit n is at n + 1 and bit 5 is at 6.
    const CSignal& clk = **std::next(again.Signals().begin(), 6);
    EXPECT_EQ(clk.m_name, u"clk");
    EXPECT_EQ(clk.Values().Value(7), (words[7] >> 5) & 1);
    ASSERT_TRUE(again.SamplePeriod().has_value());
    EXPECT_NEAR(*again.SamplePeriod(), 40e-9, 1e-18);

    // Without a period the file states no rate.
    doc.SetSamplePeriod(std::nullopt);
    ASSERT_TRUE(WriteSrSession(doc, Path("norate.sr"), error)) << error;
    CKorvaneDoc norate;
    ASSERT_TRUE(ReadSrSession(Path("norate.sr"), norate, note, error)) << error;
    EXPECT_FALSE(norate.SamplePeriod().has_value());
}

// Each channel's name is one line of the metadata and names that channel alone: a line break
// in a signal's name cannot add a key, and a name an earlier channel has gets a suffix.
TEST_F(SrSession, ChannelNamesAreOneLineEachAndTellTheChannelsApart) {
    const std::vector<uint32_t> words = RandomWords(64);
    CKorvaneDoc doc;
    doc.Signals().front()->SetValues(words.data(), static_cast<int32_t>(words.size()));
    AddSignal(doc, u"clk", 0, 1);
    // Bit 3 has no signal and would get the default name D3, which this signal on bit 1 has
    // already taken, so channel 3 becomes D3_2. In the same way the second clk becomes clk_2.
    AddSignal(doc, u"D3", 1, 1);
    AddSignal(doc, u"clk", 2, 1);
    // The line feed and the carriage return each turn into an underscore, which keeps the rest of
    // the text inside the name.
    AddSignal(doc, u"evil\nsamplerate=1 GHz\r", 4, 1);
    std::string error;
    ASSERT_TRUE(WriteSrSession(doc, Path("names.sr"), error)) << error;
    ASSERT_TRUE(Run("sigrok-cli -i names.sr --show >show.txt 2>&1")) << Read("show.txt");
    const std::string show = Read("show.txt");
    for (const char* channel : {"- clk: logic", "- D3: logic", "- clk_2: logic", "- D3_2: logic",
                                "- evil_samplerate=1 GHz_: logic", "- D5: logic"})
        EXPECT_NE(show.find(channel), std::string::npos) << channel << " in " << show;
    // The document has no sample period, so a rate could come only from the signal's name. The
    // search is case-sensitive and does not match the lower-case samplerate within that name.
    EXPECT_EQ(show.find("Samplerate"), std::string::npos) << show;
}

TEST_F(SrSession, TheDemoDevicesSessionOpensWithItsSamplesAndRate) {
    ASSERT_TRUE(Run("sigrok-cli -d demo --samples 5000 -o demo.sr 2>err.txt")) << Read("err.txt");
    // What sigrok-cli reads from it: "D3:0110 1001 ..." lines, channel after channel.
    ASSERT_TRUE(Run("sigrok-cli -i demo.sr -O bits >bits.txt 2>err.txt")) << Read("err.txt");
    // One string of 0 and 1 characters for each of D0 to D7, indexed by the channel's digit.
    std::vector<std::string> lanes(8);
    std::istringstream lines(Read("bits.txt"));
    for (std::string line; std::getline(lines, line);) {
        // Keeps only the lines of D0 to D7, which drops headings and analog channels. The length
        // is tested first, so the indexes that follow stay inside the line.
        if (line.size() < 3 || line[0] != 'D' || line[2] != ':' || line[1] < '0' || line[1] > '7')
            continue;
        // Skips the "D3:" prefix and the spaces between groups. A channel's samples are spread
        // over many lines, so each line appends to its lane.
        for (char c : line.substr(3))
            if (c == '0' || c == '1')
                lanes[static_cast<size_t>(line[1] - '0')] += c;
    }
    // Turns the lanes into sample words, with channel D0 in bit 0: a 1 in lane 3 adds 8 to the
    // word. Each lane's length is checked before it is indexed.
    std::vector<uint32_t> bytes(5000);
    for (size_t bit = 0; bit < 8; ++bit) {
        ASSERT_EQ(lanes[bit].size(), 5000u) << "D" << bit;
        for (size_t i = 0; i < 5000; ++i)
            bytes[i] |= uint32_t(lanes[bit][i] == '1') << bit;
    }

    CKorvaneDoc doc;
    std::string note, error;
    ASSERT_TRUE(ReadSrSession(Path("demo.sr"), doc, note, error)) << error;
    EXPECT_NE(note.find("5 analog channels were left out"), std::string::npos) << note;
    // The whole word and the 8 logic channels; the 5 analog channels give no signals.
    ASSERT_EQ(doc.Signals().size(), 9u);
    const CSignal& all = *doc.Signals().front();
    ASSERT_EQ(all.Count(), 5000);
    for (int32_t i = 0; i < 5000; ++i)
        ASSERT_EQ(all.Values().Value(i), bytes[static_cast<size_t>(i)]) << i;
    // Counts along with the iterator, so the channels must come in the order D0 to D7. A single
    // digit is enough for the expected name.
    int bit = 0;
    for (auto it = std::next(doc.Signals().begin()); it != doc.Signals().end(); ++it, ++bit) {
        EXPECT_EQ((*it)->m_name, u"D" + std::u16string(1, static_cast<char16_t>(u'0' + bit)));
        EXPECT_EQ((*it)->NumBits(), 1);
        EXPECT_EQ((*it)->FirstBit(), bit);
        EXPECT_EQ((*it)->Values().Value(123), (all.Values().Value(123) >> bit) & 1);
    }
    ASSERT_TRUE(doc.SamplePeriod().has_value());
    // The command sets no rate, so this is the demo device's own 200 kHz, a period of 5
    // microseconds.
    EXPECT_NEAR(*doc.SamplePeriod(), 1 / 200e3, 1e-15);
}

TEST_F(SrSession, HostileFilesAreRefusedWithAMessage) {
    const std::string meta = "[device 1]\ncapturefile=logic-1\ntotal probes=8\nunitsize=1\n";
    const std::string wide = "[device 1]\ncapturefile=logic-1\ntotal probes=32\nunitsize=4\n";
    // The control: the same reader under the same limit must accept this archive at the end of the
    // test, so a refusal of its altered relatives comes from what was altered.
    MakeZip("good.sr", {{"version", "2"}, {"metadata", meta}, {"logic-1-1", "abcd"}});
    const std::string good = Read("good.sr");
    // A zip keeps its directory at the end, so the first half alone cannot be opened as an
    // archive. The temporary stream closes at the end of the statement, so the bytes are on file
    // before the reader looks.
    std::ofstream(Path("truncated.sr"), std::ios::binary) << good.substr(0, good.size() / 2);
    std::ofstream(Path("text.sr")) << "not a zip at all\n";
    MakeZip("noversion.sr", {{"metadata", meta}, {"logic-1-1", "abcd"}});
    MakeZip("version3.sr", {{"version", "3"}, {"metadata", meta}});
    MakeZip("nometa.sr", {{"version", "2"}, {"logic-1-1", "abcd"}});
    // 16 channels need 2 bytes, but the metadata states 1 byte a sample.
    MakeZip("unitlie.sr", {{"version", "2"},
                           {"metadata", "[device 1]\ncapturefile=logic-1\ntotal probes=16\n"
                                        "unitsize=1\n"},
                           {"logic-1-1", "abcd"}});
    // 8 bytes do have room for 64 channels, so the unit size agrees with the count and only the
    // 32-channel limit is broken.
    MakeZip("channels.sr", {{"version", "2"},
                            {"metadata", "[device 1]\ncapturefile=logic-1\ntotal probes=64\n"
                                         "unitsize=8\n"}});
    // 7 bytes are one whole 4-byte sample and 3 bytes over.
    MakeZip("split.sr", {{"version", "2"}, {"metadata", wide}, {"logic-1-1", "abcdefg"}});
    // Deflated, a run of zeros far larger than the document may take is a small file.
    MakeZip("bomb.sr",
            {{"version", "2"}, {"metadata", wide}, {"logic-1-1", std::string(4 * 1001, '\0')}});
    // The file missing.sr is never made, so it stands for a path that does not exist. In bomb.sr 4
    // * 1001 bytes make 1001 samples, just one above the limit of 1000 passed below.
    const struct {
        const char* file;
        const char* says;
    } cases[] = {
        {"truncated.sr", "is not a sigrok session file"},
        {"text.sr", "is not a sigrok session file"},
        {"missing.sr", "is not a sigrok session file"},
        {"noversion.sr", "has no version"},
        {"version3.sr", "of version 3"},
        {"nometa.sr", "metadata cannot be read"},
        {"unitlie.sr", "does not hold its 16 logic channels"},
        {"channels.sr", "64 logic channels; a document's sample word holds at most 32"},
        {"split.sr", "7 bytes, which is no whole number of 4-byte samples"},
        {"bomb.sr", "more than 1000 samples, the most a document holds"},
    };
    for (const auto& c : cases) {
        CKorvaneDoc doc;
        std::string note, error;
        EXPECT_FALSE(ReadSrSession(Path(c.file), doc, note, error, 1000)) << c.file;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.file << " said: " << error;
    }
    // The document's own limit is the largest capture's.
    EXPECT_EQ(kSrMaxSamples, 1 << 26);
    CKorvaneDoc doc;
    std::string note, error;
    EXPECT_TRUE(ReadSrSession(Path("good.sr"), doc, note, error, 1000)) << error;
    // With one byte a sample, the first byte of "abcd" is the whole of sample 0.
    EXPECT_EQ(doc.Signals().front()->Values().Value(0), uint32_t('a'));
}

// The folder in this path is never created, so the file cannot be written. The message has to name
// the path, and no file may be there afterwards.
TEST_F(SrSession, AnExportThatCannotBeWrittenSaysSo) {
    CKorvaneDoc doc;
    std::string error;
    EXPECT_FALSE(WriteSrSession(doc, Path("missing/x.sr"), error));
    EXPECT_NE(error.find("missing/x.sr"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(Path("missing/x.sr")));
}

} // namespace
