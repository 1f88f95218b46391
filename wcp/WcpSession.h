// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One control connection's side of the Waveform Control Protocol, version "0": the greeting,
// the commands answered in the order they came, and the events the client asked for. Messages
// are JSON objects; the transport (WcpServer) frames them. Commands that wait (the next capture,
// a decode) hold back the answers of those after them, so answers never overtake each other.
// User-interface thread only: a decode runs on a thread of its own and is handed back through
// the post function.

#include <QJsonObject>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

class CKorvaneDoc;
class CSignal;
class IWcpFrontEnd;

class CWcpSession {
public:
    // Sends one message's text (the transport adds the frame's end).
    using Send = std::function<void(const std::string& text)>;
    // Runs fn on the session's thread later (a queued call); fn may come from any thread.
    using Post = std::function<void(std::function<void()> fn)>;
    // Starts (or, with 0, stops) the one timer of a command that waits; its end calls TimedOut.
    using ArmTimer = std::function<void(int milliseconds)>;

    CWcpSession(IWcpFrontEnd& frontEnd, Send send, Post post, ArmTimer armTimer);
    ~CWcpSession();
    CWcpSession(const CWcpSession&) = delete;
    CWcpSession& operator=(const CWcpSession&) = delete;

    // One whole message from the client.
    void Receive(const std::string& text);

    // The front end's news: a capture is shown (an awaited one answers), Marker 1 moved.
    void CaptureShown();
    void CursorMoved(int32_t sample);
    // The wait of a waiting command ended without what it waited for.
    void TimedOut();

    bool Greeted() const { return m_greeted; }
    bool WantsEvent(const std::string& name) const { return m_events.count(name) != 0; }
    // Asks the client's editor to show the declaration of variable (when it asked for it).
    void GotoDeclaration(const std::string& variable);
    // True after shutdown was accepted: the transport closes once the answer is out.
    bool Ended() const { return m_ended; }

    // Every command this side answers, as the greeting lists them.
    static std::vector<std::string> Commands();

private:
    struct Reply; // what one command answers
    void Process(const std::string& text);
    void Drain();
    void Command(const QJsonObject& message);
    void Error(const std::string& error, const std::string& message);
    void Respond(const std::string& command, QJsonObject fields = {});
    void SendObject(const QJsonObject& object);
    void Event(const std::string& name, QJsonObject fields);

    // The commands, by table (WcpCommands.cpp).
    void GetItemList(const QJsonObject& m);
    void GetItemInfo(const QJsonObject& m);
    void AddItems(const QJsonObject& m, const std::string& name);
    void AddMarkers(const QJsonObject& m);
    void RemoveItems(const QJsonObject& m);
    void FocusItem(const QJsonObject& m);
    void SetItemColor(const QJsonObject& m);
    void SetViewportTo(const QJsonObject& m);
    void SetViewportRange(const QJsonObject& m);
    void SetCursor(const QJsonObject& m);
    void ZoomToFit(const QJsonObject& m);
    void Load(const QJsonObject& m);
    void Reload(const QJsonObject& m);
    void Clear(const QJsonObject& m);
    void Shutdown(const QJsonObject& m);
    void Run(const QJsonObject& m);
    void TrigNow(const QJsonObject& m);
    void WaitCapture(const QJsonObject& m);
    void GetValues(const QJsonObject& m);
    void Find(const QJsonObject& m);
    void Decode(const QJsonObject& m);
    void Save(const QJsonObject& m);

    // The document, or an error said and null.
    CKorvaneDoc* NeedDocument(const std::string& command);
    // The signal of an id in the document, or an error said and null.
    CSignal* NeedSignal(const std::string& command, const QJsonObject& m, const char* key);
    // A timestamp of the protocol as a sample of the document, and back.
    int64_t SampleOf(const CKorvaneDoc& doc, double timestamp) const;
    double TimestampOf(const CKorvaneDoc& doc, int64_t sample) const;
    void AnswerCapture();

    IWcpFrontEnd& m_front;
    Send m_send;
    Post m_post;
    ArmTimer m_armTimer;
    bool m_greeted = false;
    bool m_ended = false;
    std::set<std::string> m_events;
    // Messages that came while a command waits, answered in order once it is done.
    std::deque<std::string> m_queue;
    enum class Waiting { None, Capture, Decode } m_waiting = Waiting::None;
    // The ids of the markers set through the protocol: marker id -> 1 or 2.
    std::unordered_map<uint64_t, int> m_markerIds;
    uint64_t m_markersAdded = 0;
    // The capture serial when Trig Now or Run was last asked for: a wait after it is answered by
    // any capture shown since, even one that came before the wait did.
    std::optional<uint64_t> m_triggeredAt;
    // Stops a decode still running when the session goes.
    std::shared_ptr<std::atomic<bool>> m_cancel = std::make_shared<std::atomic<bool>>(false);
    // Ends a decode's hand-back when the session is gone first.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    // The last decode's thread: the session waits for it when it goes, so no decode outlives
    // the program's exit sequence.
    std::thread m_decoder;
};
