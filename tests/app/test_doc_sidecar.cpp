// SPDX-License-Identifier: GPL-3.0-or-later
// The file beside a document: written and read back, missing, malformed, of a newer version,
// with keys this version does not know, and where it cannot be written.
#include "app/DocSidecar.h"
#include "tests/support/TempDir.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Binary mode keeps line ends untranslated, so two results can be compared byte for byte. A file
// that cannot be opened gives an empty string, not an error.
std::string ReadText(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// Replaces whatever the file held. The stream is a temporary that closes at the end of the
// statement, so the text is on disk before the next call reads it.
void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Parses with Qt alone, so what WriteSidecar wrote is checked without relying on ReadSidecar. A
// missing or malformed file gives an empty object, whose values then read as 0 or undefined.
QJsonObject ReadObject(const std::string& path) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(ReadText(path))).object();
}

// The document at m_doc is never created: the tests need only its name, from which the path beside
// it is derived. m_tmp must stay declared first, since members are initialized in order of
// declaration and both paths are built from it.
class Sidecar : public testing::Test {
protected:
    TempDir m_tmp;
    const std::string m_doc = m_tmp / "capture.KRVN";
    const std::string m_side = m_tmp / "capture.KRVN.korvane";
};

TEST_F(Sidecar, WhatIsWrittenReadsBack) {
    EXPECT_EQ(SidecarPath(m_doc), m_side);
    DocSidecar out;
    out.samplePeriodSeconds = 8e-9;
    out.place = DocPlace{120, 4000, 77, 2.25};
    std::string message;
    ASSERT_EQ(WriteSidecar(m_doc, out, message), SidecarWrite::Written) << message;

    // The keys are checked in the raw JSON before the read back, because a key misnamed in both
    // writer and reader would still survive a round trip.
    const QJsonObject o = ReadObject(m_side);
    EXPECT_EQ(o.value("version").toInt(), 1);
    EXPECT_EQ(o.value("samplePeriodSeconds").toDouble(), 8e-9);
    EXPECT_EQ(o.value("marker1").toInt(), 120);
    EXPECT_EQ(o.value("marker2").toInt(), 4000);
    EXPECT_EQ(o.value("firstSample").toInt(), 77);
    EXPECT_EQ(o.value("zoom").toDouble(), 2.25);

    DocSidecar in;
    ASSERT_TRUE(ReadSidecar(m_doc, in, message)) << message;
    EXPECT_TRUE(message.empty());
    EXPECT_EQ(in.samplePeriodSeconds, 8e-9);
    ASSERT_TRUE(in.place.has_value());
    EXPECT_EQ(in.place->marker1, 120);
    EXPECT_EQ(in.place->marker2, 4000);
    EXPECT_EQ(in.place->firstSample, 77);
    EXPECT_EQ(in.place->zoom, 2.25);

    // Without a period the key goes; without a place the defaults stand, markers unset.
    ASSERT_EQ(WriteSidecar(m_doc, DocSidecar{}, message), SidecarWrite::Written);
    const QJsonObject bare = ReadObject(m_side);
    EXPECT_FALSE(bare.contains("samplePeriodSeconds"));
    EXPECT_EQ(bare.value("marker1").toInt(), -1);
    EXPECT_EQ(bare.value("marker2").toInt(), -1);
    EXPECT_EQ(bare.value("firstSample").toInt(), 0);
    EXPECT_GT(bare.value("zoom").toDouble(), 0);
    // The same object still holds 8e-9 from the first read, so this also shows that a successful
    // read clears a period the file does not have.
    ASSERT_TRUE(ReadSidecar(m_doc, in, message));
    EXPECT_FALSE(in.samplePeriodSeconds.has_value());
    // No temporary is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_tmp.Path()), fs::directory_iterator()), 1);
}

// False with an empty message means there was no file, while false with a message means there was
// one that could not be used.
TEST_F(Sidecar, AMissingOneSaysNothing) {
    DocSidecar in;
    // Set beforehand so that a read which cleared the object before finding no file would be
    // noticed.
    in.samplePeriodSeconds = 1e-6;
    std::string message;
    EXPECT_FALSE(ReadSidecar(m_doc, in, message));
    EXPECT_TRUE(message.empty());
    EXPECT_EQ(in.samplePeriodSeconds, 1e-6) << "left as it was";
}

TEST_F(Sidecar, AMalformedOneIsIgnoredWithAReason) {
    // Each text is paired with a part of the reason it must give. Several sit just past a limit:
    // marker -2 is refused although -1 stands for an unset marker, and firstSample 3e9 is a whole
    // number but above the 32-bit maximum of 2147483647.
    const struct {
        const char* text;
        const char* says;
    } cases[] = {
        {"", "not JSON"},
        {"{\"version\": 1,", "not JSON"},
        {"version=1", "not JSON"},
        {"[1, 2]", "not a JSON object"},
        {"{}", "no version"},
        {"{\"version\": \"1\"}", "no version"},
        {"{\"version\": 0}", "no version"},
        {"{\"version\": 1.5}", "no version"},
        {"{\"version\": 1, \"marker1\": \"12\"}", "marker1 is not a sample number"},
        {"{\"version\": 1, \"marker2\": 1.5}", "marker2 is not a sample number"},
        {"{\"version\": 1, \"marker1\": -2}", "marker1 is not a sample number"},
        {"{\"version\": 1, \"firstSample\": -1}", "firstSample is not a sample number"},
        {"{\"version\": 1, \"firstSample\": 3e9}", "firstSample is not a sample number"},
        {"{\"version\": 1, \"zoom\": 0}", "zoom is not a zoom above 0"},
        {"{\"version\": 1, \"zoom\": \"big\"}", "zoom is not a zoom above 0"},
        {"{\"version\": 1, \"samplePeriodSeconds\": 0}", "samplePeriodSeconds is not a sample"},
        {"{\"version\": 1, \"samplePeriodSeconds\": -1e-9}", "samplePeriodSeconds is not"},
        {"{\"version\": 1, \"samplePeriodSeconds\": 7200}", "samplePeriodSeconds is not"},
        {"{\"version\": 1, \"samplePeriodSeconds\": \"10 ns\"}", "samplePeriodSeconds is not"},
    };
    for (const auto& c : cases) {
        WriteText(m_side, c.text);
        DocSidecar in;
        std::string message;
        EXPECT_FALSE(ReadSidecar(m_doc, in, message)) << c.text;
        // Nothing is handed over in part: one bad key leaves both the period and the place unset,
        // even where the version was good.
        EXPECT_FALSE(in.samplePeriodSeconds.has_value()) << c.text;
        EXPECT_FALSE(in.place.has_value()) << c.text;
        const std::string& said = message;
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix.
        EXPECT_EQ(said.rfind("Ignored capture.KRVN.korvane: ", 0), 0u) << said;
        EXPECT_NE(said.find(c.says), std::string::npos) << c.text << ": " << said;
    }
    // A folder where the file should be cannot be read either.
    fs::remove(m_side);
    fs::create_directory(m_side);
    DocSidecar in;
    std::string message;
    EXPECT_FALSE(ReadSidecar(m_doc, in, message));
    EXPECT_EQ(message.rfind("Ignored capture.KRVN.korvane: ", 0), 0u) << message;
}

TEST_F(Sidecar, KeysItDoesNotKnowSurviveASave) {
    // A bad known key does not lose the rest either: the next save mends it and keeps them.
    for (const char* marker : {"5", "\"five\""}) {
        WriteText(m_side, std::string("{\"version\": 1, \"marker1\": ") + marker +
                              ", \"decoders\": [{\"id\": \"uart\", \"rx\": 0}],"
                              " \"note\": \"kept\", \"nested\": {\"a\": [1, 2, {\"b\": null}]}}");
        const QJsonObject before = ReadObject(m_side);
        DocSidecar in;
        std::string message;
        // The result is left unchecked because it differs between the rounds: the marker "five"
        // makes the read fail, the marker 5 does not. The decoders entry has no stack, so no list
        // is read from it and the save has none to put in its place.
        ReadSidecar(m_doc, in, message);
        in.samplePeriodSeconds = 1e-8;
        ASSERT_EQ(WriteSidecar(m_doc, in, message), SidecarWrite::Written) << marker;
        const QJsonObject after = ReadObject(m_side);
        for (const char* key : {"decoders", "note", "nested"}) {
            EXPECT_EQ(after.value(key), before.value(key)) << marker << " " << key;
        }
        EXPECT_EQ(after.value("samplePeriodSeconds").toDouble(), 1e-8);
        // 5 was read into the place and is written back; "five" left the place unset, so the
        // default -1 replaces it.
        EXPECT_EQ(after.value("marker1").toInt(), std::string(marker) == "5" ? 5 : -1);
        EXPECT_EQ(after.value("version").toInt(), 1);
    }
}

TEST_F(Sidecar, DecodersReadBackInTheirOrderAndABadListIsIgnoredAlone) {
    DocSidecar out;
    out.decoders = std::vector<std::string>{"uart:rx=0:baudrate=115200",
                                            "i2c:scl=2:sda=3,eeprom24xx", "spi:clk=4"};
    std::string message;
    ASSERT_EQ(WriteSidecar(m_doc, out, message), SidecarWrite::Written) << message;
    // Each decoder is stored as an object with its stack text under "stack". The comma inside this
    // one must not split it into two entries.
    EXPECT_EQ(ReadObject(m_side).value("decoders").toArray().at(1).toObject().value("stack"),
              "i2c:scl=2:sda=3,eeprom24xx");
    DocSidecar in;
    ASSERT_TRUE(ReadSidecar(m_doc, in, message)) << message;
    EXPECT_TRUE(message.empty()) << message;
    EXPECT_EQ(in.decoders, out.decoders);

    // Without decoders the key goes; without a list given, a save keeps what the file held.
    in.decoders = std::vector<std::string>{};
    ASSERT_EQ(WriteSidecar(m_doc, in, message), SidecarWrite::Written);
    EXPECT_FALSE(ReadObject(m_side).contains("decoders"));

    // In the fourth value the first entry is good and the second is not: the whole list is
    // dropped, not just the bad entry.
    const char* bad[] = {
        "\"uart:rx=0\"",       "{\"stack\": \"uart:rx=0\"}",
        "[\"uart:rx=0\"]",     "[{\"stack\": \"uart:rx=0\"}, {\"stack\": 5}]",
        "[{\"stack\": \"\"}]", "[{\"id\": \"uart\"}]",
    };
    for (const char* value : bad) {
        WriteText(m_side,
                  std::string("{\"version\": 1, \"marker1\": 9, \"decoders\": ") + value + "}");
        DocSidecar read;
        message.clear();
        // The read succeeds and still leaves a message, so a caller must look at the message even
        // when the result is true.
        EXPECT_TRUE(ReadSidecar(m_doc, read, message)) << value;
        EXPECT_FALSE(read.decoders.has_value()) << value;
        ASSERT_TRUE(read.place.has_value()) << value;
        EXPECT_EQ(read.place->marker1, 9) << "the rest is read: " << value;
        EXPECT_EQ(message.rfind("Ignored the decoders in capture.KRVN.korvane: ", 0), 0u)
            << value << ": " << message;
    }
}

TEST_F(Sidecar, ANewerOneIsNeitherReadNorWrittenOver) {
    // The known keys hold values that version 1 would accept, so the version number alone must
    // keep them from being read.
    const std::string newer = "{\"version\": 2, \"samplePeriodSeconds\": 1e-9, \"marker1\": 7,"
                              " \"layout\": {\"rows\": 3}}";
    WriteText(m_side, newer);
    DocSidecar in;
    std::string message;
    EXPECT_FALSE(ReadSidecar(m_doc, in, message));
    EXPECT_FALSE(in.samplePeriodSeconds.has_value());
    EXPECT_NE(message.find("Ignored capture.KRVN.korvane: it was written by a newer "
                           "Korvane (version 2)"),
              std::string::npos)
        << message;

    DocSidecar out;
    out.samplePeriodSeconds = 5e-9;
    // LeftNewer is a result apart from Failed: the file was left alone on purpose, and the message
    // says so.
    EXPECT_EQ(WriteSidecar(m_doc, out, message), SidecarWrite::LeftNewer);
    EXPECT_NE(message.find("Left capture.KRVN.korvane as it is"), std::string::npos) << message;
    // Compared as text, since parsed objects would be equal even if the file had been rewritten
    // with other spacing or key order.
    EXPECT_EQ(ReadText(m_side), newer) << "not a byte changed";
}

TEST_F(Sidecar, AFailedWriteSaysWhy) {
    // The folders do not exist and the write is expected to fail, not to create them.
    const std::string doc = m_tmp / "no/such/folder/capture.KRVN";
    std::string message;
    EXPECT_EQ(WriteSidecar(doc, DocSidecar{}, message), SidecarWrite::Failed);
    // Only the start is compared: the reason after the colon is not pinned down. The message gives
    // the file's name without its folder.
    EXPECT_EQ(message.rfind("Could not write capture.KRVN.korvane: ", 0), 0u) << message;
}

} // namespace
