// SPDX-License-Identifier: GPL-3.0-or-later
// The window under a control connection, in a private network namespace: the status pane says
// a client is connected, Go to Declaration waits for a client that asked for it and sends the
// selected signal's name, the cursor goes both ways between Marker 1 and the client, an item
// is focused by selection, and a save refuses a file open with unsaved changes elsewhere.
#include "gui/ChildFrame.h"
#include "gui/WcpWindow.h"
#include "model/DocCommands.h"
#include "model/KorvaneDoc.h"
#include "tests/gui/FrameTest.h"
#include "tests/support/NetNamespace.h"
#include "tests/support/PumpUntil.h"
#include "view/KorvaneView.h"
#include "wcp/WcpServer.h"

#include <QAccessible>
#include <QAction>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {


class WcpWindowTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        ASSERT_NE(m_frame->OnFileNew(), nullptr);
        std::string error;
        ASSERT_TRUE(Wcp().Server().Listen(0, error)) << error;
        m_client.connectToHost(QHostAddress::LocalHost, Wcp().Server().Port());
        ASSERT_TRUE(PumpUntil([&] { return Wcp().Server().Connected(); }));
    }
    CWcpWindow& Wcp() { return *m_frame->Wcp(); }
    CKorvaneView& View() { return *m_frame->ActiveView(); }
    void Send(const std::string& text) {
        m_client.write(text.data(), qint64(text.size()));
        m_client.write("\0", 1);
        m_client.flush();
    }
    QJsonObject Next() {
        PumpUntil([&] {
            m_buffer += m_client.readAll().toStdString();
            return m_buffer.find('\0') != std::string::npos;
        });
        const size_t end = m_buffer.find('\0');
        if (end == std::string::npos)
            return {};
        const QJsonObject object =
            QJsonDocument::fromJson(QByteArray::fromStdString(m_buffer.substr(0, end))).object();
        m_buffer.erase(0, end + 1);
        return object;
    }
    QJsonObject Command(const std::string& body) {
        Send(R"({"type":"command",)" + body + "}");
        return Next();
    }

    QTcpSocket m_client;
    std::string m_buffer;
};

TEST_F(WcpWindowTest, ThePaneSaysAClientIsConnectedAndReadsAloud) {
    QLabel* pane = Wcp().Pane();
    EXPECT_TRUE(pane->isVisible());
    EXPECT_EQ(pane->text(), "WCP: connected");
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(pane);
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->text(QAccessible::Name).contains("WCP"));
    EXPECT_TRUE(a->text(QAccessible::Description).contains("WCP: connected"));
    m_client.disconnectFromHost();
    ASSERT_TRUE(PumpUntil([&] { return !Wcp().Server().Connected(); }));
    EXPECT_FALSE(pane->isVisible());
}

TEST_F(WcpWindowTest, GoToDeclarationSendsTheSelectedSignalWhenAskedFor) {
    QAction* declaration = Wcp().GotoDeclarationAction();
    EXPECT_FALSE(declaration->isEnabled());
    Send(R"({"type":"greeting","version":"0","commands":["goto_declaration","cursor_set"]})");
    EXPECT_EQ(Next().value("type").toString(), "greeting");
    ASSERT_TRUE(PumpUntil([&] { return declaration->isEnabled(); }));
    declaration->trigger();
    const QJsonObject event = Next();
    EXPECT_EQ(event.value("event").toString(), "goto_declaration");
    EXPECT_EQ(event.value("variable").toString(), "all_bits");

    // The client's cursor is Marker 1, and the user's Marker 1 is the client's news; the
    // client's own move is not sent back to it.
    EXPECT_EQ(Command(R"("command":"set_cursor","timestamp":12)").value("command").toString(), "ack");
    EXPECT_EQ(View().Marker1(), 12);
    View().SetMarker1(30);
    const QJsonObject moved = Next();
    EXPECT_EQ(moved.value("event").toString(), "cursor_set");
    EXPECT_EQ(moved.value("timestamp").toInt(), 30);
}

TEST_F(WcpWindowTest, FocusSelectsTheSignalAlone) {
    Send(R"({"type":"greeting","version":"0","commands":[]})");
    Next();
    const QJsonObject added = Command(R"("command":"add_items","items":["lane=word[0]"])");
    ASSERT_EQ(added.value("ids").toArray().size(), 1);
    const std::string id = std::to_string(added.value("ids").toArray()[0].toInteger());
    EXPECT_TRUE(View().GetDocument().IsModified());
    EXPECT_TRUE(View().GetDocument().CanUndo());
    EXPECT_EQ(Command(R"("command":"focus_item","id":)" + id).value("command").toString(), "ack");
    const SignalList& list = View().GetDocument().Signals();
    EXPECT_FALSE(list.front()->m_selected);
    EXPECT_TRUE(list.back()->m_selected);
}

TEST_F(WcpWindowTest, SaveRefusesAFileOpenWithUnsavedChangesElsewhere) {
    Send(R"({"type":"greeting","version":"0","commands":[]})");
    Next();
    QTemporaryDir dir;
    const QString path = dir.filePath("other.KRVN");
    CKorvaneDoc* first = &View().GetDocument();
    ASSERT_TRUE(m_frame->DoSave(*first, path));
    // A second document, active now, whose save would go over the first one's file.
    ASSERT_NE(m_frame->OnFileNew(), nullptr);
    ASSERT_NE(&View().GetDocument(), first);
    first->Execute(DocCommands::AddField(u"x", 0, 1));
    ASSERT_TRUE(first->IsModified());
    const QJsonObject refused =
        Command(R"("command":"korvane.save","path":")" + path.toStdString() + "\"");
    EXPECT_EQ(refused.value("type").toString(), "error");
    EXPECT_TRUE(refused.value("message").toString().contains("unsaved changes"));
    const std::string elsewhere = dir.filePath("new.KRVN").toStdString();
    EXPECT_EQ(Command(R"("command":"korvane.save","path":")" + elsewhere + "\"").value("command").toString(), "ack");
    // Shutdown waits for the first document's changes.
    EXPECT_EQ(Command(R"("command":"shutdown")").value("type").toString(), "error");
}

} // namespace

int main(int argc, char** argv) {
    EnterPrivateNetwork();
    EnsureGuiApplication();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
