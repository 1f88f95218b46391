// SPDX-License-Identifier: GPL-3.0-or-later
// The protocol's side of one connection, fed messages as a client writes them and judged by the
// text of what it sends back.
#include "tests/wcp/WcpFakeFrontEnd.h"
#include "wcp/WcpFrames.h"
#include "wcp/WcpSession.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

// Drives CWcpSession without a socket: Client hands it callbacks that store what it sends, posts
// and asks of the timer, and a test feeds it a message and compares the replies as exact text.
// Effects are read from the FakeFrontEnd and its document. Cutting bytes into messages is tested
// apart, on CWcpFrameReader. Nearly every session test greets first, since commands are refused
// until then; the list in this greeting names the events the client wants to be sent.
const std::string kGreeting =
    R"({"type":"greeting","version":"0","commands":["waveforms_loaded","goto_declaration"]})";
// Compared byte for byte, so the order of the commands counts as well as their names. The keys are
// in alphabetical order, as Qt writes a JSON object.
const std::string kServerGreeting =
    R"({"commands":["get_item_list","get_item_info","add_items","add_variables","add_scope",)"
    R"("add_markers","remove_items","focus_item","set_item_color","set_viewport_to",)"
    R"("set_viewport_range","set_cursor","zoom_to_fit","load","reload","clear","shutdown",)"
    R"("korvane.run","korvane.trig_now","korvane.wait_capture","korvane.get_values",)"
    R"("korvane.find","korvane.decode","korvane.save"],"type":"greeting","version":"0"})";
const std::string kAck = R"({"command":"ack","type":"response"})";

struct Client {
    FakeFrontEnd front;
    std::vector<std::string> sent;
    // Collected but not run, so each reply judged here was sent during the call that caused it.
    std::vector<std::function<void()>> posted;
    // The last time-out the session asked for, in milliseconds; 0 once no wait is pending.
    int timer = 0;
    // Must stay the last member: it is built from front, and its callbacks write to the fields
    // above. They hold this, so a Client must not be copied or moved.
    CWcpSession session{front, [this](const std::string& t) { sent.push_back(t); },
                        [this](std::function<void()> fn) { posted.push_back(std::move(fn)); },
                        [this](int ms) { timer = ms; }};

    // What the session answers to one message.
    std::vector<std::string> Say(const std::string& text) {
        // Only replies to this message are returned. Tests that call the session directly have to
        // clear sent themselves.
        sent.clear();
        session.Receive(text);
        return sent;
    }
    // With no reply or several, the result is a text such as "(0 replies)", so a comparison fails
    // and shows the count.
    std::string One(const std::string& text) {
        const std::vector<std::string> replies = Say(text);
        return replies.size() == 1 ? replies[0]
                                   : "(" + std::to_string(replies.size()) + " replies)";
    }
    // A reply that is not a JSON object comes back as an empty one, so the checks on its members
    // fail instead of crashing.
    QJsonObject Json(const std::string& text) {
        return QJsonDocument::fromJson(QByteArray::fromStdString(One(text))).object();
    }
    // A failed ASSERT leaves only this function; the calling test is marked failed but runs on.
    void Greet() { ASSERT_EQ(One(kGreeting), kServerGreeting); }
};

// The body is the inside of a JSON object, without its braces.
std::string Command(const std::string& body) {
    return R"({"type":"command",)" + body + "}";
}

// The message is pasted in as it is, so quotes within it must already be escaped, as in the texts
// about \"id\".
std::string ErrorText(const std::string& error, const std::string& message) {
    return R"({"arguments":[],"error":")" + error + R"(","message":")" + message +
           R"(","type":"error"})";
}

// A document of the whole word and a four-bit counter's low bit, over 16 samples.
void FillCounter(CKorvaneDoc& doc) {
    // Each sample holds its own number, so expected values can be read off the position: sample 7
    // is binary 0111 and bit 3 is first set at sample 8.
    std::vector<uint32_t> words(16);
    for (uint32_t i = 0; i < 16; ++i)
        words[i] = i;
    doc.Signals().front()->SetValues(words.data(), int32_t(words.size()));
}

uint64_t FirstId(CKorvaneDoc& doc) {
    return doc.Signals().front()->Uid();
}

TEST(WcpFrames, CutsMessagesWhereverTheBytesSplit) {
    struct Case {
        std::vector<std::string> reads;
        std::vector<std::string> messages;
        size_t pending;
    };
    // Strings with a NUL inside are given their length, or they would be cut at it: 8 is the seven
    // characters of {"a":1} and the NUL. In the third case z has no NUL yet and stays pending as
    // one byte; in the last a lone NUL makes an empty message and is not skipped.
    const std::vector<Case> cases = {
        {{std::string("{\"a\":1}\0", 8)}, {"{\"a\":1}"}, 0},
        {{"{\"a\"", std::string(":1}\0{", 5), std::string("}\0", 2)}, {"{\"a\":1}", "{}"}, 0},
        {{std::string("x\0y\0z", 5)}, {"x", "y"}, 1},
        {{std::string("\0", 1)}, {""}, 0},
    };
    for (const Case& c : cases) {
        CWcpFrameReader reader;
        std::vector<std::string> out;
        for (const std::string& r : c.reads)
            ASSERT_TRUE(reader.Append(r, out));
        EXPECT_EQ(out, c.messages);
        EXPECT_EQ(reader.Pending(), c.pending);
    }
}

TEST(WcpFrames, AMessagePastTheLimitFailsTheReader) {
    CWcpFrameReader reader(8);
    std::vector<std::string> out;
    // The NUL does not count towards the limit: eight characters just fit.
    EXPECT_TRUE(reader.Append(std::string("12345678\0", 9), out));
    EXPECT_TRUE(reader.Append("123456", out));
    // Six bytes are pending, so three more make nine, past the limit of eight although this read
    // is short. Messages cut earlier stay in out, and the pending bytes are dropped.
    EXPECT_FALSE(reader.Append(std::string("789\0", 4), out));
    EXPECT_TRUE(reader.Failed());
    EXPECT_EQ(out, std::vector<std::string>{"12345678"});
    EXPECT_EQ(reader.Pending(), 0u);
}

// Golden files beside the reader: each NAME.in holds a client's messages a line each, NAME.out
// the session's answers a line each (GREETING for the server's greeting), compared byte for byte.
TEST(WcpSession, GoldenConversations) {
    const std::filesystem::path dir = KORVANE_WCP_GOLDEN;
    int cases = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() != ".in")
            continue;
        ++cases;
        SCOPED_TRACE(entry.path().filename().string());
        // A new client for each file, as the directory is listed in no fixed order and a
        // conversation must not depend on another.
        Client c;
        std::ifstream in(entry.path());
        std::vector<std::string> replies;
        for (std::string line; std::getline(in, line);)
            for (const std::string& r : c.Say(line))
                replies.push_back(r);
        // A missing .out file reads as no lines, so the comparison fails as soon as the session
        // answered anything.
        std::ifstream expected(std::filesystem::path(entry.path()).replace_extension(".out"));
        std::vector<std::string> want;
        for (std::string line; std::getline(expected, line);)
            want.push_back(line == "GREETING" ? kServerGreeting : line);
        EXPECT_EQ(replies, want);
    }
    // Without this, an empty directory would pass with nothing compared.
    EXPECT_GT(cases, 0) << "no golden conversations in " << dir;
}

TEST(WcpSession, GreetingFirstAndOnlyVersionZero) {
    Client c;
    EXPECT_EQ(c.One(Command(R"("command":"get_item_list")")),
              ErrorText("get_item_list", "the greeting comes first"));
    // A refused greeting does not end the session: it stays ungreeted, and the right greeting
    // below is still taken.
    EXPECT_EQ(c.One(R"({"type":"greeting","version":"1","commands":[]})"),
              ErrorText("greeting", R"(this server speaks version \"0\" of the protocol only)"));
    EXPECT_FALSE(c.session.Greeted());
    c.Greet();
    EXPECT_TRUE(c.session.WantsEvent("waveforms_loaded"));
    EXPECT_FALSE(c.session.WantsEvent("cursor_set"));
}

TEST(WcpSession, MalformedMessagesGetErrorsAndTheConnectionGoesOn) {
    Client c;
    c.Greet();
    // One client goes through all of these in turn, so each case also shows that the session
    // outlived the errors before it.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"[1,2]", ErrorText("invalid_message", "a message is a JSON object")},
        {R"({"type":"nonsense"})",
         ErrorText("invalid_message", "a message is a greeting or a command")},
        {Command(R"("command":7)"), ErrorText("invalid_message", "a command names its command")},
        {Command(R"("command":"fly")"), ErrorText("fly", "unknown command")},
        {Command(R"("command":"get_item_info","ids":[999999999])"),
         ErrorText("get_item_info", "no item has the id [999999999]")},
        {Command(R"("command":"focus_item","id":"x")"),
         ErrorText("focus_item", R"(\"id\" must be an item id)")},
        {Command(R"("command":"korvane.run","on":1)"),
         ErrorText("korvane.run", R"(\"on\" must be true or false)")},
    };
    for (const auto& [message, reply] : cases)
        EXPECT_EQ(c.One(message), reply) << message;
    // Only the number of replies is checked here, not the wording.
    EXPECT_EQ(c.Say("{not json").size(), 1u);
    EXPECT_EQ(c.Json(Command(R"("command":"get_item_list")")).value("command").toString(),
              QStringLiteral("get_item_list"));
}

TEST(WcpSession, ItemsAreTheSignalsAndPathsAddFields) {
    Client c;
    c.Greet();
    FillCounter(*c.front.doc);
    const uint64_t word = FirstId(*c.front.doc);
    EXPECT_EQ(c.One(Command(R"("command":"get_item_list")")),
              R"({"command":"get_item_list","ids":[)" + std::to_string(word) +
                  R"(],"type":"response"})");

    // Three forms of item: the name of a signal that exists, a bit range given a name of its own,
    // and a single bit, which is named by its path.
    const QJsonObject added = c.Json(Command(
        R"("command":"add_items","items":["all_bits","low=word[1:0]","word[3]"],"recursive":false)"));
    const QJsonArray ids = added.value("ids").toArray();
    ASSERT_EQ(ids.size(), 3);
    EXPECT_EQ(uint64_t(ids[0].toDouble()), word); // a name finds the signal, adds nothing
    EXPECT_EQ(c.front.doc->Signals().size(), 3u);
    // Two signals were added, but the front end is told once for the whole command.
    EXPECT_EQ(c.front.changes, 1);
    const CSignal& low = **std::next(c.front.doc->Signals().begin());
    EXPECT_EQ(low.m_name, u"low");
    EXPECT_EQ(low.NumBits(), 2);
    ASSERT_EQ(low.Count(), 16);
    // Sample 7 is binary 0111, and its low two bits make 3.
    EXPECT_EQ(low.Value(7), 3u); // taken from the first signal at once
    const CSignal& bit3 = *c.front.doc->Signals().back();
    EXPECT_EQ(bit3.m_name, u"word[3]");
    EXPECT_EQ(bit3.FirstBit(), 3);
    // Sample 8 is binary 1000, the first with bit 3 set.
    EXPECT_EQ(bit3.Value(8), 1u);

    // One bad path adds nothing at all.
    const std::string reply =
        c.One(Command(R"("command":"add_variables","variables":["word[1:0]","wire[40]"])"));
    // The good path stands before the bad one, so an unchanged count shows that nothing is added
    // until the whole list has been accepted.
    EXPECT_NE(reply.find(R"("error":"add_variables")"), std::string::npos);
    EXPECT_EQ(c.front.doc->Signals().size(), 3u);

    const QJsonObject info = c.Json(Command(R"("command":"get_item_info","ids":[)" +
                                            std::to_string(uint64_t(ids[1].toDouble())) + "]"));
    EXPECT_EQ(
        QJsonDocument(info.value("results").toArray()).toJson(QJsonDocument::Compact).toStdString(),
        R"([{"id":)" + std::to_string(uint64_t(ids[1].toDouble())) +
            R"(,"name":"low","type":"Variable"}])");

    // An unknown id is passed over here and the rest is removed, whereas get_item_info answers one
    // with an error.
    EXPECT_EQ(c.One(Command(R"("command":"remove_items","ids":[)" +
                            std::to_string(uint64_t(ids[2].toDouble())) + ",424242]")),
              kAck);
    EXPECT_EQ(c.front.doc->Signals().size(), 2u);
    EXPECT_EQ(c.One(Command(R"("command":"clear")")), kAck);
    // Clearing leaves one signal, not an empty document.
    EXPECT_EQ(c.front.doc->Signals().size(), 1u);
}

TEST(WcpSession, TimestampsAreTicksOfTheDumpsTimescale) {
    Client c;
    c.Greet();
    FillCounter(*c.front.doc);
    // Without a sample period a timestamp is simply a sample number.
    EXPECT_EQ(c.One(Command(R"("command":"set_cursor","timestamp":5)")), kAck);
    EXPECT_EQ(c.front.marker1, 5);
    // 8 ns a sample: the dump counts in 1 ns ticks, eight to a sample.
    c.front.doc->SetSamplePeriod(8e-9);
    // 80 ticks at eight to a sample is sample 10.
    EXPECT_EQ(c.One(Command(R"("command":"set_cursor","timestamp":80)")), kAck);
    EXPECT_EQ(c.front.marker1, 10);
    // The ends come in the wrong order and are swapped: 96 / 8 = 12 and 16 / 8 = 2 give the range
    // 2 to 12.
    EXPECT_EQ(c.One(Command(R"("command":"set_viewport_range","start":96,"end":16)")), kAck);
    EXPECT_EQ(c.front.range, (std::pair<int32_t, int32_t>{2, 12}));
    EXPECT_EQ(c.One(Command(R"("command":"set_viewport_to","timestamp":40)")), kAck);
    EXPECT_EQ(c.front.centred, 5);
    EXPECT_EQ(c.One(Command(R"("command":"zoom_to_fit","viewport_idx":0)")), kAck);
    EXPECT_EQ(c.front.fits, 1);
}

TEST(WcpSession, MarkersFillMarkerOneThenTwoAndNoThird) {
    Client c;
    c.Greet();
    FillCounter(*c.front.doc);
    const QJsonObject two = c.Json(Command(
        R"("command":"add_markers","markers":[{"time":3,"name":"a","move_focus":false},{"time":9,"move_focus":true}])"));
    EXPECT_EQ(two.value("ids").toArray().size(), 2);
    EXPECT_EQ(c.front.marker1, 3);
    EXPECT_EQ(c.front.marker2, 9);
    // Only the second marker asked for the focus, so the view is centred on 9 and not on 3.
    EXPECT_EQ(c.front.centred, 9);
    EXPECT_EQ(c.One(Command(R"("command":"add_markers","items":[{"time":1,"move_focus":false}])")),
              ErrorText("add_markers", "Korvane keeps two markers, and both are set"));
    // Removing the first marker's id frees Marker 1 for the next, and for one only.
    c.One(Command(R"("command":"remove_items","ids":[)" +
                  std::to_string(uint64_t(two.value("ids").toArray()[0].toDouble())) + "]"));
    EXPECT_EQ(c.front.marker1, -1);
    // Two markers are asked for and one place is free. Neither is set, so Marker 1 is still empty
    // for the command after this.
    EXPECT_EQ(c.One(Command(R"("command":"add_markers","markers":[{"time":1},{"time":2}])")),
              ErrorText("add_markers", "Korvane keeps two markers, and Marker 2 is set: there "
                                       "is room for one more"));
    EXPECT_EQ(c.front.marker1, -1);
    c.One(Command(R"("command":"add_markers","markers":[{"time":4,"move_focus":false}])"));
    EXPECT_EQ(c.front.marker1, 4);
}

TEST(WcpSession, ColourPicksTheNearestTheme) {
    Client c;
    c.Greet();
    const std::string id = std::to_string(FirstId(*c.front.doc));
    // A colour may be a name or hex digits, with or without the #. The last case goes from theme 1
    // back to 0, so it cannot pass on a value left from before.
    const std::vector<std::pair<std::string, int32_t>> cases = {
        {"#ffff10", 0}, {"cyan", 2}, {"00C000", 1}, {"#EEEE00", 0}};
    for (const auto& [colour, theme] : cases) {
        EXPECT_EQ(c.One(Command(R"("command":"set_item_color","id":)" + id + R"(,"color":")" +
                                colour + "\"")),
                  kAck);
        EXPECT_EQ(c.front.doc->Signals().front()->m_colorTheme, theme) << colour;
    }
    EXPECT_NE(c.One(Command(R"("command":"set_item_color","id":)" + id + R"(,"color":"#12"})"))
                  .find("error"),
              std::string::npos);
}

TEST(WcpSession, ValuesAndSearchesComeFromTheSignal) {
    Client c;
    c.Greet();
    FillCounter(*c.front.doc);
    const std::string id = std::to_string(FirstId(*c.front.doc));
    // The end is excluded, so 13 to 16 gives three values. This reply has its keys in another
    // order, type first, and the comparison holds it to that.
    EXPECT_EQ(
        c.One(Command(R"("command":"korvane.get_values","id":)" + id + R"(,"start":13,"end":16)")),
        R"({"type":"response","command":"korvane.get_values","start":13,"values":[13,14,15]})");
    // Asking for one sample too many is refused outright, not cut down to what exists.
    EXPECT_EQ(
        c.One(Command(R"("command":"korvane.get_values","id":)" + id + R"(,"start":10,"end":17)")),
        ErrorText("korvane.get_values",
                  "the signal holds samples 0 to 16 (end excluded); asked for 10 to 17"));
    struct Find {
        std::string args;
        std::string sample;
    };
    // The counter changes at every sample, so the edges next to 4 are 5 and 3. The search leaves
    // out the sample it starts from: -1 lets it begin at sample 0, and from 11 backwards x?, which
    // fits any one hex digit, finds 10. After 12 no sample holds 3, and the answer is null because
    // the search does not go round to the start.
    const std::vector<Find> finds = {
        {R"("from":4,"direction":"next","edge":true)", "5"},
        {R"("from":4,"direction":"previous","edge":true)", "3"},
        {R"("from":-1,"direction":"next","value":"xA")", "10"},
        {R"("from":11,"direction":"previous","value":"x?")", "10"},
        {R"("from":12,"direction":"next","value":"3")", "null"},
    };
    for (const Find& f : finds)
        EXPECT_EQ(c.One(Command(R"("command":"korvane.find","id":)" + id + "," + f.args)),
                  R"({"command":"korvane.find","sample":)" + f.sample + R"(,"type":"response"})")
            << f.args;
}

TEST(WcpSession, ManyValuesAreWrittenInSlicesThatJoinExactly) {
    Client c;
    c.Greet();
    std::vector<uint32_t> words(200003);
    // The product wraps to 32 bits and is shifted by 0 to 31, so the numbers differ in how many
    // digits they take and the text does not fall into even steps.
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = uint32_t(i * 2654435761u) >> (i % 32);
    c.front.doc->Signals().front()->SetValues(words.data(), int32_t(words.size()));
    const std::string id = std::to_string(FirstId(*c.front.doc));
    const QJsonObject reply = c.Json(
        Command(R"("command":"korvane.get_values","id":)" + id + R"(,"start":3,"end":200003)"));
    const QJsonArray values = reply.value("values").toArray();
    ASSERT_EQ(values.size(), 200000);
    // The request starts at sample 3, so value i belongs to word i + 3. A double holds each 32-bit
    // value exactly, and the first mismatch ends the test, which keeps a bad join from printing
    // thousands of failures.
    for (qsizetype i = 0; i < values.size(); ++i)
        ASSERT_EQ(uint32_t(values[i].toDouble()), words[size_t(i) + 3]) << i;
}

TEST(WcpSession, AWaitHoldsBackTheAnswersAfterIt) {
    Client c;
    c.Greet();
    FillCounter(*c.front.doc);
    // No reply yet: the wait stays open, and commands that follow are queued behind it.
    EXPECT_TRUE(c.Say(Command(R"("command":"korvane.wait_capture","timeout_ms":500)")).empty());
    EXPECT_EQ(c.timer, 500);
    EXPECT_TRUE(c.Say(Command(R"("command":"korvane.trig_now")")).empty());
    EXPECT_EQ(c.front.trigs, 0); // not even run before its turn
    // Raised before CaptureShown, since the reply carries the serial the front end reports at that
    // moment.
    c.front.serial = 7;
    c.sent.clear();
    // Answers the wait first and then runs the queued trigger, so replies keep the order of the
    // commands.
    c.session.CaptureShown();
    ASSERT_EQ(c.sent.size(), 2u);
    EXPECT_EQ(
        c.sent[0],
        R"({"command":"korvane.wait_capture","number":-1,"samples":16,"serial":7,"type":"response"})");
    EXPECT_EQ(c.sent[1], kAck);
    EXPECT_EQ(c.front.trigs, 1);
    // The time-out is called off once the wait is answered.
    EXPECT_EQ(c.timer, 0);

    // A capture that came between Trig Now and the wait answers it at once.
    c.Say(Command(R"("command":"korvane.trig_now")"));
    // The serial moves from 7 to 8 after the trigger, with no call to CaptureShown. The wait must
    // notice the change by itself, or a client with a fast capture would wait for one that has
    // already gone by.
    c.front.serial = 8;
    EXPECT_EQ(
        c.One(Command(R"("command":"korvane.wait_capture")")),
        R"({"command":"korvane.wait_capture","number":-1,"samples":16,"serial":8,"type":"response"})");
    // Without a trigger, a wait is for the next capture.
    c.Say(Command(R"("command":"korvane.wait_capture")"));
    c.sent.clear();
    // The test plays the timer here. The wait before used up the trigger, so this one was still
    // open.
    c.session.TimedOut();
    EXPECT_EQ(c.sent, std::vector<std::string>{ErrorText(
                          "korvane.wait_capture", "no capture was shown before the time-out")});
    c.sent.clear();
    c.session.CaptureShown(); // nobody waits now
    EXPECT_TRUE(c.sent.empty());
}

TEST(WcpSession, EventsGoOnlyToClientsThatAskedForThem) {
    Client c;
    c.Greet();
    // The ack comes before the event. The path is only recorded by the fake and no file is opened.
    EXPECT_EQ(c.Say(Command(R"("command":"load","source":"/tmp/a.KRVN")")),
              (std::vector<std::string>{
                  kAck, R"({"event":"waveforms_loaded","source":"/tmp/a.KRVN","type":"event"})"}));
    // A load that fails is acknowledged all the same; the error follows in place of the event.
    c.front.loadSucceeds = false;
    EXPECT_EQ(c.Say(Command(R"("command":"load","source":"/tmp/b.KRVN")")),
              (std::vector<std::string>{kAck, ErrorText("load", "cannot open /tmp/b.KRVN")}));
    c.sent.clear();
    c.session.CursorMoved(4); // cursor_set was not asked for
    EXPECT_TRUE(c.sent.empty());
    c.session.GotoDeclaration("clk");
    EXPECT_EQ(c.sent, std::vector<std::string>{
                          R"({"event":"goto_declaration","type":"event","variable":"clk"})"});

    Client d;
    d.One(R"({"type":"greeting","version":"0","commands":["cursor_set"]})");
    // At 10 ns a sample the tick is 10 ns as well, so sample 4 has timestamp 4; at 8 ns it would
    // be 32 ticks of 1 ns.
    d.front.doc->SetSamplePeriod(10e-9);
    d.sent.clear();
    d.session.CursorMoved(4);
    EXPECT_EQ(d.sent,
              std::vector<std::string>{R"({"event":"cursor_set","timestamp":4,"type":"event"})"});
}

TEST(WcpSession, ShutdownIsRefusedWhileWorkIsUnsaved) {
    Client c;
    c.Greet();
    c.front.unsaved = true;
    EXPECT_EQ(c.One(Command(R"("command":"shutdown")")),
              ErrorText("shutdown", "a document has unsaved changes"));
    // A refused shutdown leaves the session open, so the client can try again once the work is
    // saved.
    EXPECT_FALSE(c.session.Ended());
    c.front.unsaved = false;
    EXPECT_EQ(c.One(Command(R"("command":"shutdown")")), kAck);
    EXPECT_TRUE(c.session.Ended());
    // After the end, commands get no answer at all, not even an error.
    EXPECT_TRUE(c.Say(Command(R"("command":"get_item_list")")).empty());
}

TEST(WcpSession, RunTrigAndSave) {
    Client c;
    c.Greet();
    EXPECT_EQ(c.One(Command(R"("command":"korvane.run","on":true)")), kAck);
    EXPECT_TRUE(c.front.run);
    EXPECT_EQ(c.One(Command(R"("command":"korvane.save","path":"/tmp/x.KRVN")")), kAck);
    EXPECT_EQ(c.front.saved, "/tmp/x.KRVN");
    // Without a path the save is refused; no file name is made up for it.
    EXPECT_EQ(c.One(Command(R"("command":"korvane.save")")),
              ErrorText("korvane.save", R"(\"path\" must name the file to write)"));
}

} // namespace
