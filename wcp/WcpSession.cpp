// SPDX-License-Identifier: GPL-3.0-or-later
#include "wcp/WcpSession.h"

#include "wcp/WcpFrontEnd.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <utility>

namespace {

using Handler = void (CWcpSession::*)(const QJsonObject&);

} // namespace

CWcpSession::CWcpSession(IWcpFrontEnd& frontEnd, Send send, Post post, ArmTimer armTimer)
    : m_front(frontEnd), m_send(std::move(send)), m_post(std::move(post)),
      m_armTimer(std::move(armTimer)) {}

// Order matters: the flags are set before the join, so a running decode is told to stop before it
// is waited for, and a hand-back still queued afterwards finds m_alive false. Both flags are
// shared pointers because they can outlive the session.
CWcpSession::~CWcpSession() {
    *m_alive = false;
    *m_cancel = true;
    // Destroying a std::thread that is still joinable ends the program through std::terminate.
    if (m_decoder.joinable())
        m_decoder.join();
}

// Sent to the client in the greeting. It has to agree with the dispatch in Command: 21 names in
// its table plus the three add_ names handled ahead of it make these 24. A new command needs an
// entry in both places.
std::vector<std::string> CWcpSession::Commands() {
    return {"get_item_list", "get_item_info", "add_items", "add_variables", "add_scope",
            "add_markers", "remove_items", "focus_item", "set_item_color", "set_viewport_to",
            "set_viewport_range", "set_cursor", "zoom_to_fit", "load", "reload", "clear",
            "shutdown", "korvane.run", "korvane.trig_now", "korvane.wait_capture",
            "korvane.get_values", "korvane.find", "korvane.decode", "korvane.save"};
}

// Queues even when nothing waits, so a new message can never pass one that is already held back.
void CWcpSession::Receive(const std::string& text) {
    m_queue.push_back(text);
    Drain();
}

void CWcpSession::Drain() {
    // Tested again after each message, since the one just processed may have started a wait or
    // ended the session. A wait leaves the rest queued until CaptureShown or TimedOut drains it;
    // after the end the rest is never processed.
    while (m_waiting == Waiting::None && !m_ended && !m_queue.empty()) {
        const std::string text = std::move(m_queue.front());
        m_queue.pop_front();
        Process(text);
    }
}

void CWcpSession::Process(const std::string& text) {
    QJsonParseError parsed{};
    // fromRawData does not copy, so text has to stay alive through the parse; it does, as Drain
    // holds it in a local.
    const QJsonDocument json =
        QJsonDocument::fromJson(QByteArray::fromRawData(text.data(), qsizetype(text.size())), &parsed);
    if (parsed.error != QJsonParseError::NoError || !json.isObject()) {
        Error("invalid_message", parsed.error != QJsonParseError::NoError
                                     ? "not JSON: " + parsed.errorString().toStdString()
                                     : "a message is a JSON object");
        return;
    }
    const QJsonObject message = json.object();
    // A missing or non-string type becomes an empty string and falls through to the
    // invalid_message answer below.
    const QString type = message.value(QStringLiteral("type")).toString();
    if (type == QStringLiteral("greeting")) {
        const QJsonValue version = message.value(QStringLiteral("version"));
        // Only the JSON string "0" passes. The number 0 gives an empty string from toString and is
        // refused.
        if (version.toString() != QStringLiteral("0")) {
            Error("greeting", "this server speaks version \"0\" of the protocol only");
            return;
        }
        // A second greeting replaces the wanted events instead of adding to them. The client's
        // "commands" list is what WantsEvent looks in, and entries that are not strings are
        // skipped.
        m_events.clear();
        for (const QJsonValue& v : message.value(QStringLiteral("commands")).toArray())
            if (v.isString())
                m_events.insert(v.toString().toStdString());
        m_greeted = true;
        QJsonArray commands;
        for (const std::string& c : Commands())
            commands.append(QString::fromStdString(c));
        SendObject(QJsonObject{{QStringLiteral("type"), QStringLiteral("greeting")},
                               {QStringLiteral("version"), QStringLiteral("0")},
                               {QStringLiteral("commands"), commands}});
        return;
    }
    if (type != QStringLiteral("command")) {
        Error("invalid_message", "a message is a greeting or a command");
        return;
    }
    // Checked after the type, so a malformed message is reported as such even before the greeting.
    // The error carries the command's name, which is empty when the message has none.
    if (!m_greeted) {
        Error(message.value(QStringLiteral("command")).toString().toStdString(),
              "the greeting comes first");
        return;
    }
    Command(message);
}

// Finds the handler by name and calls it on this session; the handler itself sends the answer, at
// once or after a wait.
void CWcpSession::Command(const QJsonObject& message) {
    static const std::unordered_map<std::string, Handler> handlers = {
        {"get_item_list", &CWcpSession::GetItemList},
        {"get_item_info", &CWcpSession::GetItemInfo},
        {"add_markers", &CWcpSession::AddMarkers},
        {"remove_items", &CWcpSession::RemoveItems},
        {"focus_item", &CWcpSession::FocusItem},
        {"set_item_color", &CWcpSession::SetItemColor},
        {"set_viewport_to", &CWcpSession::SetViewportTo},
        {"set_viewport_range", &CWcpSession::SetViewportRange},
        {"set_cursor", &CWcpSession::SetCursor},
        {"zoom_to_fit", &CWcpSession::ZoomToFit},
        {"load", &CWcpSession::Load},
        {"reload", &CWcpSession::Reload},
        {"clear", &CWcpSession::Clear},
        {"shutdown", &CWcpSession::Shutdown},
        {"korvane.run", &CWcpSession::Run},
        {"korvane.trig_now", &CWcpSession::TrigNow},
        {"korvane.wait_capture", &CWcpSession::WaitCapture},
        {"korvane.get_values", &CWcpSession::GetValues},
        {"korvane.find", &CWcpSession::Find},
        {"korvane.decode", &CWcpSession::Decode},
        {"korvane.save", &CWcpSession::Save},
    };
    const QJsonValue name = message.value(QStringLiteral("command"));
    if (!name.isString()) {
        Error("invalid_message", "a command names its command");
        return;
    }
    const std::string command = name.toString().toStdString();
    // These share one method that also needs the name to tell them apart, so its signature does
    // not fit the Handler table.
    if (command == "add_items" || command == "add_variables" || command == "add_scope") {
        AddItems(message, command);
        return;
    }
    const auto it = handlers.find(command);
    if (it == handlers.end()) {
        Error(command, "unknown command");
        return;
    }
    (this->*(it->second))(message);
}

void CWcpSession::Error(const std::string& error, const std::string& message) {
    SendObject(QJsonObject{{QStringLiteral("type"), QStringLiteral("error")},
                           {QStringLiteral("error"), QString::fromStdString(error)},
                           {QStringLiteral("arguments"), QJsonArray{}},
                           {QStringLiteral("message"), QString::fromStdString(message)}});
}

// insert replaces an existing key, so a "type" or "command" already in fields would be overwritten
// by these two.
void CWcpSession::Respond(const std::string& command, QJsonObject fields) {
    fields.insert(QStringLiteral("type"), QStringLiteral("response"));
    fields.insert(QStringLiteral("command"), QString::fromStdString(command));
    SendObject(fields);
}

void CWcpSession::SendObject(const QJsonObject& object) {
    const QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Compact);
    m_send(std::string(bytes.constData(), size_t(bytes.size())));
}

// Sends nothing unless the client has greeted and listed this event. Events bypass the queue, so
// one can go out while a command is still waiting for its answer.
void CWcpSession::Event(const std::string& name, QJsonObject fields) {
    if (!m_greeted || !WantsEvent(name))
        return;
    fields.insert(QStringLiteral("type"), QStringLiteral("event"));
    fields.insert(QStringLiteral("event"), QString::fromStdString(name));
    SendObject(fields);
}

void CWcpSession::GotoDeclaration(const std::string& variable) {
    Event("goto_declaration", {{QStringLiteral("variable"), QString::fromStdString(variable)}});
}

void CWcpSession::CursorMoved(int32_t sample) {
    CKorvaneDoc* doc = m_front.Document();
    // A negative sample means the marker is unset; there is no time to report then.
    if (doc == nullptr || sample < 0)
        return;
    Event("cursor_set", {{QStringLiteral("timestamp"), TimestampOf(*doc, sample)}});
}

// Does nothing unless a wait for a capture is open, so the front end may call it for every
// capture.
void CWcpSession::CaptureShown() {
    if (m_waiting != Waiting::Capture)
        return;
    // The timer is stopped first, so the time-out cannot fire later against another command's
    // wait.
    m_armTimer(0);
    AnswerCapture();
    // Cleared only after the answer went out, and before Drain, whose loop would otherwise stop at
    // once. The queued messages are thus answered after this one.
    m_waiting = Waiting::None;
    Drain();
}

void CWcpSession::TimedOut() {
    // Only a wait for a capture can time out; during a decode, or with no wait open, the call is
    // ignored. As in CaptureShown, the answer goes first and the queue moves on after it.
    if (m_waiting == Waiting::Capture) {
        Error("korvane.wait_capture", "no capture was shown before the time-out");
        m_waiting = Waiting::None;
        Drain();
    }
}
