// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The transport of the Waveform Control Protocol: TCP on the loopback address only, listening
// for a client or dialling out to a tool that listens, one client at a time. Every connection
// is checked against the kernel's socket table: only a process of this program's own user may
// drive it. A client that sends no greeting in time, a message over the limit, or a second
// client gets an error and is closed. Runs on the event loop of the thread that made it (the
// window's, or the console front end's).

#include "wcp/WcpFrames.h"

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <string>

class CWcpSession;
class IWcpFrontEnd;
class QTcpServer;
class QTcpSocket;

struct WcpServerLimits {
    int greetingMs = 10000;
    size_t maxMessageBytes = kWcpMaxMessageBytes;
};

class CWcpServer : public QObject {
    Q_OBJECT
public:
    explicit CWcpServer(IWcpFrontEnd& frontEnd, WcpServerLimits limits = {},
                        QObject* parent = nullptr);
    ~CWcpServer() override;

    // Listens on 127.0.0.1:port (0 lets the system pick one); false with a sentence.
    bool Listen(uint16_t port, std::string& error);
    // The port listened on, 0 when not listening.
    uint16_t Port() const;
    // Dials 127.0.0.1:port, where a tool waits for the viewer to connect.
    void Initiate(uint16_t port);

    bool Connected() const { return m_session != nullptr; }
    // Whether the connected client asked for that event.
    bool ClientWants(const std::string& event) const;

    // The front end's news for the client.
    void CaptureShown();
    void CursorMoved(int32_t sample);
    void GotoDeclaration(const std::string& variable);

    // Connections refused because they came from another user, for the tests.
    int RefusedPeers() const { return m_refusedPeers; }

signals:
    void connectionChanged(bool connected);
    // The client's greeting came: which events it wants is known now.
    void clientGreeted();
    // Something the user should read: a refused or failed connection.
    void notice(const QString& text);

private:
    void OnNewConnection();
    void Adopt(QTcpSocket* socket);
    void OnReadyRead();
    void Drop(const std::string& error, const std::string& message);
    void Closed();
    void SendText(const std::string& text);
    // Writes an error to socket and closes it.
    static void Refuse(QTcpSocket* socket, const std::string& error, const std::string& message);
    static bool SameUser(const QTcpSocket& socket);

    IWcpFrontEnd& m_front;
    WcpServerLimits m_limits;
    QTcpServer* m_server = nullptr; // a child
    QTcpSocket* m_client = nullptr; // a child while connected
    std::unique_ptr<CWcpFrameReader> m_reader;
    std::unique_ptr<CWcpSession> m_session;
    QTimer m_greetingTimer;
    QTimer m_waitTimer;
    int m_refusedPeers = 0;
};
