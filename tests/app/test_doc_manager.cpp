// The document manager without a window: what it asks of the frames' host when a file is
// opened twice, when a frame of a modified document closes, and when a file cannot be read.
#include "app/DocManager.h"
#include "model/KorvaneDoc.h"
#include "tests/app/GuiTest.h"

#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Frames reduced to their share of a document, and a record of what the manager asked for.
class FakeHost : public IDocFrameHost {
public:
    QWidget* DialogParent() override { return nullptr; }
    void CreateFrame(const std::shared_ptr<CKorvaneDoc>& doc) override { frames.push_back(doc); }
    void ActivateFrame(const CKorvaneDoc& doc) override { activated = &doc; }
    int CountFrames(const CKorvaneDoc& doc) const override {
        return int(std::count_if(frames.begin(), frames.end(),
                                 [&doc](const auto& frame) { return frame.get() == &doc; }));
    }
    void DestroyFrames(const CKorvaneDoc& doc) override {
        std::erase_if(frames, [&doc](const auto& frame) { return frame.get() == &doc; });
    }
    void OnDocumentsChanged() override { ++documentsChanged; }
    void OnRecentFilesChanged() override { ++recentChanged; }

    std::vector<std::shared_ptr<CKorvaneDoc>> frames;
    const CKorvaneDoc* activated = nullptr;
    int documentsChanged = 0;
    int recentChanged = 0;
};

// Answers the next question with button and tells what it asked.
void Answer(QMessageBox::StandardButton button, QString& asked) {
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
    void SetUp() override { QSettings().clear(); }
    void TearDown() override { QSettings().clear(); }

    QString Path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }

    QTemporaryDir m_dir;
    FakeHost m_host;
};

TEST_F(DocManagerTest, AFileAlreadyOpenIsFoundByItsCanonicalPathAndShownAgain) {
    CDocManager docs(m_host);
    CKorvaneDoc* doc = docs.OnFileNew();
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(m_host.CountFrames(*doc), 1);
    ASSERT_TRUE(docs.DoSave(*doc, Path("twice.KRVN")));
    EXPECT_EQ(m_host.documentsChanged, 1);

    const QString roundabout = m_dir.path() + "/./twice.KRVN";
    EXPECT_EQ(docs.OpenDocumentFile(roundabout), doc);
    EXPECT_EQ(m_host.activated, doc);
    EXPECT_EQ(m_host.frames.size(), 1u);
    EXPECT_EQ(docs.RecentFiles().Files(), QStringList{QString::fromStdString(doc->GetPathName())});
}

TEST_F(DocManagerTest, OnlyTheLastFrameOfAModifiedDocumentAsksAndCancelKeepsIt) {
    CDocManager docs(m_host);
    CKorvaneDoc* doc = docs.OnFileNew();
    ASSERT_NE(doc, nullptr);
    doc->SetModifiedFlag();
    m_host.CreateFrame(m_host.frames.front());

    QString asked;
    Answer(QMessageBox::Cancel, asked);
    EXPECT_TRUE(docs.CanCloseFrame(*doc));
    EXPECT_TRUE(asked.isEmpty()) << asked.toStdString();

    m_host.frames.pop_back();
    EXPECT_FALSE(docs.CanCloseFrame(*doc));
    EXPECT_EQ(asked, "Save changes to Korvane1?");

    // Cancel on closing the document keeps every frame; No closes them all unsaved.
    m_host.CreateFrame(m_host.frames.front());
    Answer(QMessageBox::Cancel, asked);
    EXPECT_FALSE(docs.CloseDocument(*doc));
    EXPECT_EQ(m_host.frames.size(), 2u);
    EXPECT_EQ(m_host.documentsChanged, 0);
    Answer(QMessageBox::No, asked);
    EXPECT_TRUE(docs.CloseDocument(*doc));
    EXPECT_TRUE(m_host.frames.empty());
    EXPECT_EQ(m_host.documentsChanged, 1);
    EXPECT_TRUE(docs.SaveAllModified());
}

TEST_F(DocManagerTest, AFileThatCannotBeReadSaysWhyOpensNoFrameAndLeavesTheRecentList) {
    const QString path = Path("gone.KRVN");
    {
        CDocManager docs(m_host);
        ASSERT_TRUE(docs.DoSave(*docs.OnFileNew(), path));
        m_host.frames.clear();
    }
    ASSERT_TRUE(QFile::remove(path));

    // A second manager reads the list the first one kept.
    CDocManager docs(m_host);
    ASSERT_EQ(docs.RecentFiles().Files().size(), 1);
    const QString listed = docs.RecentFiles().Files().constFirst();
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

} // namespace
