// SPDX-License-Identifier: GPL-3.0-or-later
// The file beside a document: the golden and error files of tests/app/sidecars (each read as
// the file beside a document, then saved back unchanged), what is written reading back, a
// value given anew over one that could not be read, special files, and a write that fails.
#include "app/DocSidecar.h"
#include "tests/support/FileBytes.h"
#include "tests/support/SpecialFiles.h"
#include "tests/support/TempDir.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Replaces whatever the file held. The stream is a temporary that closes at the end of the
// statement, so the text is on disk before the next call reads it.
void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

QJsonObject ReadObject(const std::string& path) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(ReadFile(path))).object();
}

// What a read gave, a line for each part, as the .read files hold it.
std::string Describe(bool read, const DocSidecar& s, const std::string& message) {
    std::ostringstream out;
    out << "read: " << (read ? "yes" : "no") << "\n";
    out << "message: " << message << "\n";
    if (!read)
        return out.str();
    out << "samplePeriodSeconds: ";
    if (s.samplePeriodSeconds)
        out << *s.samplePeriodSeconds;
    out << "\nplace:";
    if (s.place)
        out << " marker1=" << s.place->marker1 << " marker2=" << s.place->marker2
            << " firstSample=" << s.place->firstSample << " zoom=" << s.place->zoom;
    out << "\ndecoders:";
    if (s.decoders)
        for (const std::string& stack : *s.decoders)
            out << " [" << stack << "]";
    out << "\nunread:";
    for (const std::string& key : s.unreadKeys)
        out << " " << key;
    out << "\n";
    return out.str();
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

// Each NAME.korvane of the folder is the file beside a document: NAME.read says what reading
// it gives, NAME.saved is the file a save then leaves (nothing given anew). With
// KORVANE_REGENERATE=1 in the environment the expected files are written instead.
TEST_F(Sidecar, GoldenAndErrorFilesReadAndSaveAsExpected) {
    const fs::path cases = KORVANE_SIDECAR_CASES;
    const bool regenerate = std::getenv("KORVANE_REGENERATE") != nullptr;
    std::vector<fs::path> inputs;
    for (const fs::directory_entry& e : fs::directory_iterator(cases))
        if (e.path().extension() == ".korvane")
            inputs.push_back(e.path());
    std::sort(inputs.begin(), inputs.end());
    ASSERT_GE(inputs.size(), 30u);
    for (const fs::path& input : inputs) {
        const std::string name = input.stem().string();
        fs::copy_file(input, m_side, fs::copy_options::overwrite_existing);
        DocSidecar sidecar;
        std::string message;
        const bool read = ReadSidecar(m_doc, sidecar, message);
        const std::string described = Describe(read, sidecar, message);
        std::string saveMessage;
        const SidecarWrite written = WriteSidecar(m_doc, sidecar, saveMessage);
        EXPECT_NE(written, SidecarWrite::Failed) << name << ": " << saveMessage;
        const std::string saved = ReadFile(m_side);
        const fs::path readFile = cases / (name + ".read");
        const fs::path savedFile = cases / (name + ".saved");
        if (regenerate) {
            WriteText(readFile.string(), described);
            WriteText(savedFile.string(), saved);
            continue;
        }
        ASSERT_TRUE(fs::exists(readFile)) << readFile;
        ASSERT_TRUE(fs::exists(savedFile)) << savedFile;
        EXPECT_EQ(described, ReadFile(readFile)) << name;
        EXPECT_EQ(saved, ReadFile(savedFile)) << name;
        // What one save wrote, a second leaves as it is: unread keys stay unread.
        DocSidecar again;
        message.clear();
        if (ReadSidecar(m_doc, again, message)) {
            EXPECT_EQ(WriteSidecar(m_doc, again, message), SidecarWrite::Written) << name;
            EXPECT_EQ(ReadFile(m_side), saved) << name << ": a second save";
        }
    }
}

TEST_F(Sidecar, WhatIsWrittenReadsBack) {
    EXPECT_EQ(SidecarPath(m_doc), m_side);
    DocSidecar out;
    out.samplePeriodSeconds = 8e-9;
    out.place = DocPlace{120, 4000, 77, 2.25};
    std::string message;
    ASSERT_EQ(WriteSidecar(m_doc, out, message), SidecarWrite::Written) << message;

    DocSidecar in;
    ASSERT_TRUE(ReadSidecar(m_doc, in, message)) << message;
    EXPECT_TRUE(message.empty());
    EXPECT_EQ(in.samplePeriodSeconds, 8e-9);
    EXPECT_EQ(in.place, out.place);

    // Without a period the key goes; without a place the defaults stand, markers unset.
    DocSidecar bare;
    ASSERT_EQ(WriteSidecar(m_doc, bare, message), SidecarWrite::Written);
    ASSERT_TRUE(ReadSidecar(m_doc, in, message));
    EXPECT_FALSE(in.samplePeriodSeconds.has_value());
    EXPECT_EQ(in.place, DocPlace{});
    // No temporary is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_tmp.Path()), fs::directory_iterator()), 1);
}

TEST_F(Sidecar, AMissingOneSaysNothingAndLeavesWhatItHeld) {
    DocSidecar in;
    in.samplePeriodSeconds = 1e-6;
    std::string message;
    EXPECT_FALSE(ReadSidecar(m_doc, in, message));
    EXPECT_TRUE(message.empty());
    EXPECT_EQ(in.samplePeriodSeconds, 1e-6);
}

TEST_F(Sidecar, AValueGivenAnewTakesTheUnreadOnesPlace) {
    WriteText(m_side, "{\"version\": 1, \"zoom\": 0, \"marker1\": \"x\", \"samplePeriodSeconds\":"
                      " \"10 ns\", \"decoders\": 5}");
    DocSidecar s;
    std::string message;
    ASSERT_TRUE(ReadSidecar(m_doc, s, message));
    EXPECT_EQ(s.unreadKeys.size(), 4u) << message;
    s.place->zoom = 3.5;
    s.samplePeriodSeconds = 2e-9;
    s.decoders = std::vector<std::string>{"uart:rx=1"};
    ASSERT_EQ(WriteSidecar(m_doc, s, message), SidecarWrite::Written) << message;
    EXPECT_EQ(s.unreadKeys, std::vector<std::string>{"marker1"});
    const QJsonObject o = ReadObject(m_side);
    EXPECT_EQ(o.value("zoom").toDouble(), 3.5);
    EXPECT_EQ(o.value("samplePeriodSeconds").toDouble(), 2e-9);
    EXPECT_EQ(o.value("decoders").toArray().size(), 1);
    EXPECT_EQ(o.value("marker1").toString(), "x") << "still as the file held it";
    // Given back its default later, a mended key stays mended.
    s.place->zoom = DocPlace{}.zoom;
    ASSERT_EQ(WriteSidecar(m_doc, s, message), SidecarWrite::Written);
    EXPECT_EQ(ReadObject(m_side).value("zoom").toDouble(), DocPlace{}.zoom);
}

TEST_F(Sidecar, SpecialFilesAreRefusedWithoutWaitingOrReadingWithoutEnd) {
    const std::vector<SpecialFile> files = MakeSpecialFiles(m_tmp.Path(), "special.");
    for (const SpecialFile& f : files) {
        fs::rename(f.path, m_side);
        DocSidecar in;
        std::string message;
        bool read = true;
        EXPECT_TRUE(FinishesWithin(
            500, [&] { read = ReadSidecar(m_doc, in, message); }, [&] { ReleaseFifo(m_side); }))
            << f.what << ": the read waited";
        EXPECT_FALSE(read) << f.what;
        EXPECT_EQ(message.rfind("Ignored capture.KRVN.korvane: ", 0), 0u) << f.what << message;
        fs::remove_all(m_side);
    }
    // A regular file past what a sidecar can be is not read at all.
    {
        std::ofstream big(m_side, std::ios::binary);
        big.seekp((std::streamoff{1} << 24) + 1);
        big.put('}');
    }
    DocSidecar in;
    std::string message;
    EXPECT_FALSE(ReadSidecar(m_doc, in, message));
    EXPECT_NE(message.find("larger than"), std::string::npos) << message;
}

TEST_F(Sidecar, AFailedWriteSaysWhyAndTheOldOneCanGo) {
    const std::string doc = m_tmp / "no/such/folder/capture.KRVN";
    DocSidecar none;
    std::string message;
    EXPECT_EQ(WriteSidecar(doc, none, message), SidecarWrite::Failed);
    EXPECT_EQ(message.rfind("Could not write capture.KRVN.korvane: ", 0), 0u) << message;

    WriteText(m_side, "{\"version\": 1, \"marker1\": 4}");
    EXPECT_TRUE(RemoveSidecar(m_doc));
    EXPECT_FALSE(fs::exists(m_side));
    EXPECT_TRUE(RemoveSidecar(m_doc)) << "nothing there is nothing left";
}

} // namespace
