// SPDX-License-Identifier: GPL-3.0-or-later
// The document manager without a window: what it asks of the frames' host when a file is
// opened twice, when a frame of a modified document closes, and when a file cannot be read.
#include "gui/DocManager.h"
#include "model/KorvaneDoc.h"
#include "tests/gui/GuiTest.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace {

// Frames reduced to their share of a document, and a record of what the manager asked for.
class FakeHost : public IDocFrameHost {
public:
    QWidget* DialogParent() override { return nullptr; }
    // Adds an entry even for a document already listed, so one document can have several frames
    // here. The shared pointer keeps the document alive as long as one entry remains.
    void CreateFrame(const std::shared_ptr<CKorvaneDoc>& doc) override { frames.push_back(doc); }
    void ActivateFrame(const CKorvaneDoc& doc) override { activated = &doc; }
    int CountFrames(const CKorvaneDoc& doc) const override {
        // Frames belong to a document by its address, not by its name or content.
        return int(std::count_if(frames.begin(), frames.end(),
                                 [&doc](const auto& frame) { return frame.get() == &doc; }));
    }
    void DestroyFrames(const CKorvaneDoc& doc) override {
        // Drops every share the host holds in the document. If nobody else owns it, the document
        // dies during this call, so a caller's reference to it may dangle afterwards.
        std::erase_if(frames, [&doc](const auto& frame) { return frame.get() == &doc; });
    }
    void OnDocumentsChanged() override { ++documentsChanged; }
    void OnRecentFilesChanged() override { ++recentChanged; }
    // With place empty, p stays untouched and the answer is false, which stands for a host with no
    // view to ask.
    bool DocPlaceOf(const CKorvaneDoc&, DocPlace& p) override {
        if (place)
            p = *place;
        return place.has_value();
    }
    void ShowDocPlace(const CKorvaneDoc&, const DocPlace& p) override { shownPlace = p; }
    // Stacks are only recorded as text, and no decoder is made from them.
    void ShowDocDecoders(const CKorvaneDoc&, const std::vector<std::string>& stacks) override {
        shownDecoders = stacks;
    }
    void ShowStatusMessage(const QString& text) override { messages.push_back(text); }

    std::vector<std::shared_ptr<CKorvaneDoc>> frames;
    std::optional<DocPlace> place; // what the frames' view says, when it says anything
    std::optional<DocPlace> shownPlace;
    std::vector<std::string> shownDecoders;
    QStringList messages;
    // Held for comparing addresses only; it does not keep the document alive.
    const CKorvaneDoc* activated = nullptr;
    int documentsChanged = 0;
    int recentChanged = 0;
};

// Answers the next question with button and tells what it asked.
void Answer(QMessageBox::StandardButton button, QString& asked) {
    // Must be armed before the call that opens the box, because that call does not return until
    // the box is answered. The answer waits until a box appears, and asked is held by reference,
    // so it has to live that long.
    WhenModal([button, &asked](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        asked = box->text();
        box->button(button)->click();
    });
}

class DocManagerTest : public testing::Test {
protected:
    static void SetUpTestSuite() { EnsureGuiApplication(); }
    // Settings outlive a test, so they are cleared before and after each one to keep stored
    // entries from reaching the next.
    void SetUp() override { QSettings().clear(); }
    void TearDown() override { QSettings().clear(); }

    QString Path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }

    QTemporaryDir m_dir;
    // Belongs to the fixture and so outlives every manager that a test body builds on it.
    FakeHost m_host;
};

TEST_F(DocManagerTest, AFileAlreadyOpenIsFoundByItsCanonicalPathAndShownAgain) {
    CDocManager docs(m_host);
    CKorvaneDoc* doc = docs.OnFileNew();
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(m_host.CountFrames(*doc), 1);
    ASSERT_TRUE(docs.DoSave(*doc, Path("twice.KRVN")));
    // The one notice comes from the save, since a new document raises none: the next test still
    // counts 0 after OnFileNew.
    EXPECT_EQ(m_host.documentsChanged, 1);

    // Same file, different text: the extra "/./" would defeat a plain comparison of path strings.
    const QString roundabout = m_dir.path() + "/./twice.KRVN";
    EXPECT_EQ(docs.OpenDocumentFile(roundabout), doc);
    EXPECT_EQ(m_host.activated, doc);
    EXPECT_EQ(m_host.frames.size(), 1u);
    // One entry, although the file was saved under one spelling and opened under another.
    EXPECT_EQ(docs.RecentFiles().Files(), QStringList{QString::fromStdString(doc->GetPathName())});
}

TEST_F(DocManagerTest, OnlyTheLastFrameOfAModifiedDocumentAsksAndCancelKeepsIt) {
    CDocManager docs(m_host);
    CKorvaneDoc* doc = docs.OnFileNew();
    ASSERT_NE(doc, nullptr);
    doc->SetModifiedFlag();
    // A second share of the same document, so CountFrames now gives 2.
    m_host.CreateFrame(m_host.frames.front());

    QString asked;
    // This answer is not used by the first CanCloseFrame: another frame still shows the document,
    // so nothing would be lost and no box opens. It stays armed for the call after pop_back, where
    // one frame is left.
    Answer(QMessageBox::Cancel, asked);
    EXPECT_TRUE(docs.CanCloseFrame(*doc));
    EXPECT_TRUE(asked.isEmpty()) << asked.toStdString();

    m_host.frames.pop_back();
    EXPECT_FALSE(docs.CanCloseFrame(*doc));
    EXPECT_EQ(asked, "Save changes to Korvane1?");

    // Cancel on closing the document keeps every frame; No closes them all unsaved.
    m_host.CreateFrame(m_host.frames.front());
    // There are two frames again, yet CloseDocument has to ask, because it would take both of
    // them.
    Answer(QMessageBox::Cancel, asked);
    EXPECT_FALSE(docs.CloseDocument(*doc));
    EXPECT_EQ(m_host.frames.size(), 2u);
    EXPECT_EQ(m_host.documentsChanged, 0);
    Answer(QMessageBox::No, asked);
    // The host's shares are gone after this, so doc is not used again.
    EXPECT_TRUE(docs.CloseDocument(*doc));
    EXPECT_TRUE(m_host.frames.empty());
    EXPECT_EQ(m_host.documentsChanged, 1);
    // No modified document is left, so this succeeds without a question; no answer is armed for
    // one.
    EXPECT_TRUE(docs.SaveAllModified());
}

TEST_F(DocManagerTest, AFileThatCannotBeReadSaysWhyOpensNoFrameAndLeavesTheRecentList) {
    const QString path = Path("gone.KRVN");
    {
        CDocManager docs(m_host);
        ASSERT_TRUE(docs.DoSave(*docs.OnFileNew(), path));
        // Lets go of the first manager's document, so that the frame checks below count only what
        // the second manager opens.
        m_host.frames.clear();
    }
    ASSERT_TRUE(QFile::remove(path));

    // A second manager reads the list the first one kept.
    CDocManager docs(m_host);
    ASSERT_EQ(docs.RecentFiles().Files().size(), 1);
    // Taken before the failing open, which removes the entry; the message must name the file as
    // the list did.
    const QString listed = docs.RecentFiles().Files().constFirst();
    // The same host served the first manager too, so only the increase from here on counts.
    const int recentBefore = m_host.recentChanged;
    QString shown;
    WhenModal([&shown](QWidget* modal) {
        shown = qobject_cast<QMessageBox*>(modal)->text();
        modal->close();
    });
    docs.OpenRecentFile(0);
    EXPECT_TRUE(shown.contains(listed)) << shown.toStdString();
    EXPECT_TRUE(m_host.frames.empty());
    EXPECT_TRUE(docs.RecentFiles().Files().isEmpty());
    EXPECT_EQ(m_host.recentChanged, recentBefore + 1);
    docs.OpenRecentFile(0); // nothing left to open, and nothing asked
    EXPECT_TRUE(m_host.frames.empty());
}

QByteArray Bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Truncates, so a shorter text leaves no tail of the old one. The file closes when f goes out of
// scope, so the bytes can be read back as soon as this returns.
void Write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The file beside a document follows each save and is read when the document opens; the
// document's own bytes are the same as a save without it.
TEST_F(DocManagerTest, TheFileBesideFollowsEachSaveAndEachOpen) {
    const QString path = Path("placed.KRVN");
    {
        CDocManager docs(m_host);
        CKorvaneDoc* doc = docs.OnFileNew();
        const uint32_t values[] = {1, 2, 3, 5, 8};
        doc->Signals().front()->SetValues(values, 5);
        doc->SetSamplePeriod(1e-8);
        // In order: marker1, marker2, firstSample and zoom, as the checks after reopening show.
        m_host.place = DocPlace{10, 300, 5, 4.5};
        ASSERT_TRUE(docs.DoSave(*doc, path));
        std::string error;
        // Saves through the document itself, past the manager, which writes no file beside. That
        // gives the plain bytes to compare with.
        ASSERT_TRUE(doc->OnSaveDocument(Path("alone.KRVN").toStdString(), error)) << error;
        EXPECT_EQ(Bytes(path), Bytes(Path("alone.KRVN")));
        EXPECT_FALSE(QFile::exists(Path("alone.KRVN.korvane")));
        EXPECT_TRUE(m_host.messages.isEmpty()) << m_host.messages.join("; ").toStdString();
    }
    // A key a later version wrote, to be kept by the next save.
    QJsonObject o = QJsonDocument::fromJson(Bytes(path + ".korvane")).object();
    // Compared exactly, since the period must come back from the JSON text without rounding.
    EXPECT_EQ(o.value("samplePeriodSeconds").toDouble(), 1e-8);
    EXPECT_EQ(o.value("marker2").toInt(), 300);
    // An array of mixed types, so that keeping the key means keeping its whole value and not just
    // a number.
    o.insert("later", QJsonArray{1, "two"});
    Write(path + ".korvane", QJsonDocument(o).toJson());

    // A fresh host whose place is empty, so the save further down gets no position from a view.
    FakeHost host;
    CDocManager docs(host);
    CKorvaneDoc* doc = docs.OpenDocumentFile(path);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->SamplePeriod(), 1e-8);
    // Taking the period from the file beside must not count as an edit.
    EXPECT_FALSE(doc->IsModified());
    ASSERT_TRUE(host.shownPlace.has_value());
    EXPECT_EQ(host.shownPlace->marker1, 10);
    EXPECT_EQ(host.shownPlace->marker2, 300);
    EXPECT_EQ(host.shownPlace->firstSample, 5);
    EXPECT_EQ(host.shownPlace->zoom, 4.5);
    EXPECT_TRUE(host.messages.isEmpty());

    // No view to ask: the place read stays; the period is the document's now.
    doc->SetSamplePeriod(std::nullopt);
    ASSERT_TRUE(docs.DoFileSave(*doc));
    const QJsonObject after = QJsonDocument::fromJson(Bytes(path + ".korvane")).object();
    // A cleared period removes its key; the 1e-8 read earlier must not be carried over like an
    // unknown key.
    EXPECT_FALSE(after.contains("samplePeriodSeconds"));
    EXPECT_EQ(after.value("marker1").toInt(), 10);
    EXPECT_EQ(after.value("zoom").toDouble(), 4.5);
    EXPECT_EQ(after.value("later"), QJsonValue(QJsonArray{1, "two"}));
}

TEST_F(DocManagerTest, ABadKeyBesideCostsOnlyItselfAndASaveWritesItBack) {
    const QString path = Path("keyed.KRVN");
    {
        CDocManager docs(m_host);
        ASSERT_TRUE(docs.DoSave(*docs.OnFileNew(), path));
    }
    // Zoom 0 is the one bad value. The key "future" is merely unknown, and it draws no message.
    Write(path + ".korvane", "{\"version\": 1, \"samplePeriodSeconds\": 1e-8, \"marker1\": 5,"
                             " \"marker2\": 9, \"firstSample\": 3, \"zoom\": 0, \"decoders\":"
                             " [{\"stack\": \"uart:rx=0\"}], \"future\": 1}");
    FakeHost host;
    CDocManager docs(host);
    CKorvaneDoc* doc = docs.OpenDocumentFile(path);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->SamplePeriod(), 1e-8);
    ASSERT_TRUE(host.shownPlace.has_value());
    // The three good keys are taken, and zoom alone falls back to the default of DocPlace.
    EXPECT_EQ(*host.shownPlace, (DocPlace{5, 9, 3, DocPlace{}.zoom}));
    EXPECT_EQ(host.shownDecoders, std::vector<std::string>{"uart:rx=0"});
    ASSERT_EQ(host.messages.size(), 1);
    EXPECT_EQ(host.messages[0], "Ignored part of keyed.KRVN.korvane: zoom is not a zoom above 0");

    // The view stands where it was put; the decoders were never made (no window here).
    host.place = host.shownPlace;
    ASSERT_TRUE(docs.DoFileSave(*doc));
    const QJsonObject after = QJsonDocument::fromJson(Bytes(path + ".korvane")).object();
    // The view now reports the default zoom that stood in for the bad one. Since it has not moved
    // from there, the save writes back the 0 from the file and not that default.
    EXPECT_EQ(after.value("zoom"), QJsonValue(0));
    EXPECT_EQ(after.value("marker1"), QJsonValue(5));
    EXPECT_EQ(after.value("future"), QJsonValue(1));
}

TEST_F(DocManagerTest, AFileBesideThatCannotBeUsedIsPassedOverWithAWord) {
    const QString path = Path("odd.KRVN");
    {
        CDocManager docs(m_host);
        ASSERT_TRUE(docs.DoSave(*docs.OnFileNew(), path));
    }
    // Cut off after the key, so the text does not parse at all and no part of it can be used.
    Write(path + ".korvane", "{\"version\": 1, \"marker1\": ");
    FakeHost host;
    CDocManager docs(host);
    CKorvaneDoc* doc = docs.OpenDocumentFile(path);
    ASSERT_NE(doc, nullptr) << "the document opens all the same";
    EXPECT_EQ(host.frames.size(), 1u);
    EXPECT_FALSE(doc->SamplePeriod().has_value());
    // Not even a default place is sent, unlike the case of a single bad key.
    EXPECT_FALSE(host.shownPlace.has_value());
    ASSERT_EQ(host.messages.size(), 1);
    EXPECT_TRUE(host.messages[0].startsWith("Ignored odd.KRVN.korvane: it is not JSON"))
        << host.messages[0].toStdString();

    // One of a newer version is not read, and a save leaves it be, saying so.
    const QByteArray newer = "{\"version\": 2, \"samplePeriodSeconds\": 1e-9}";
    Write(path + ".korvane", newer);
    FakeHost later;
    // The manager above already has this path open and would just show that document again, so
    // reading the file anew takes another manager.
    CDocManager again(later);
    CKorvaneDoc* doc2 = again.OpenDocumentFile(path);
    ASSERT_NE(doc2, nullptr);
    EXPECT_FALSE(doc2->SamplePeriod().has_value());
    ASSERT_EQ(later.messages.size(), 1);
    EXPECT_TRUE(later.messages[0].contains("newer Korvane (version 2)"));
    // Gives the save something that would belong in the file beside, so leaving that file alone is
    // a real choice.
    doc2->SetSamplePeriod(2e-9);
    EXPECT_TRUE(again.DoFileSave(*doc2)) << "the document itself is saved";
    ASSERT_EQ(later.messages.size(), 2);
    EXPECT_TRUE(later.messages[1].startsWith("Left odd.KRVN.korvane as it is"))
        << later.messages[1].toStdString();
    // Byte for byte, so the file was not even rewritten with equal content.
    EXPECT_EQ(Bytes(path + ".korvane"), newer);
}

} // namespace
