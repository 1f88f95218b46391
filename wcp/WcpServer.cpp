// SPDX-License-Identifier: GPL-3.0-or-later
#include "wcp/WcpServer.h"

#include "wcp/PeerUid.h"
#include "wcp/WcpSession.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

// Builds the same four-field error object as CWcpSession::Error, for failures the server must
// report itself: a refused second client has no session to speak for it. "arguments" is always an
// empty array.
std::string ErrorText(const std::string& error, const std::string& message) {
    const QJsonObject object{{QStringLiteral("type"), QStringLiteral("error")},
                             {QStringLiteral("error"), QString::fromStdString(error)},
                             {QStringLiteral("arguments"), QJsonArray{}},
                             {QStringLiteral("message"), QString::fromStdString(message)}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

// Sends text followed by one zero byte, which ends the frame. The done count runs over both: a
// 5-byte text makes a total of 6, and if the first sendmsg takes 3 bytes, the next offers the
// remaining 2 plus the end. Whatever the kernel does not take is handed to the socket's own
// buffer.
void WriteFrame(QTcpSocket& socket, const std::string& text) {
    // Straight to the kernel while nothing waits in the socket's own buffer: a big answer
    // (a million values) would otherwise go through it in small pieces, one per event. The
    // message and its end go in one call, so a small answer is one segment.
    static const char kEnd = '\0';
    size_t done = 0;
    const size_t total = text.size() + 1;
    // The direct path is open only while Qt's buffer is empty. Bytes waiting there belong to an
    // earlier message, and writing past them would put this one in the middle of it.
    if (socket.bytesToWrite() == 0 && socket.socketDescriptor() >= 0) {
        const int fd = int(socket.socketDescriptor());
        while (done < total) {
            iovec parts[2];
            int count = 0;
            // Once done equals text.size() only the end byte is left, so the text part is left out
            // and count stays 1.
            if (done < text.size())
                parts[count++] = {const_cast<char*>(text.data()) + done, text.size() - done};
            parts[count++] = {const_cast<char*>(&kEnd), 1};
            msghdr message{};
            message.msg_iov = parts;
            message.msg_iovlen = size_t(count);
            // MSG_NOSIGNAL turns a write to a closed connection into an error return; without it
            // SIGPIPE would by default end the whole program.
            const ssize_t n = ::sendmsg(fd, &message, MSG_NOSIGNAL);
            // A full kernel buffer also lands here, since Qt's sockets are non-blocking. It is not
            // treated as a failure: the code below queues the rest.
            if (n <= 0)
                break;
            done += size_t(n);
        }
    }
    if (done < text.size())
        socket.write(text.data() + done, qint64(text.size() - done));
    // True whenever the end byte has not gone out, even if the text went completely, so the frame
    // still gets its end.
    if (done < total) {
        socket.write(&kEnd, 1);
        socket.flush();
    }
}

} // namespace

CWcpServer::CWcpServer(IWcpFrontEnd& frontEnd, WcpServerLimits limits, QObject* parent)
    : QObject(parent), m_front(frontEnd), m_limits(limits) {
    // Started by Adopt and stopped only by Closed. A greeting does not stop it, so the handler has
    // to ask the session whether one came.
    m_greetingTimer.setSingleShot(true);
    connect(&m_greetingTimer, &QTimer::timeout, this, [this] {
        if (m_session != nullptr && !m_session->Greeted())
            Drop("greeting", "no greeting came within " + std::to_string(m_limits.greetingMs) +
                                 " ms");
    });
    // Armed and stopped by the session through the callback given to it in Adopt. One timer is
    // enough because a session waits for one command at a time.
    m_waitTimer.setSingleShot(true);
    connect(&m_waitTimer, &QTimer::timeout, this, [this] {
        if (m_session != nullptr)
            m_session->TimedOut();
    });
}

// The session goes first, while the timers its callbacks use still exist: they are declared after
// it and would otherwise be destroyed before it. Its destructor may block until a decode's thread
// has finished.
CWcpServer::~CWcpServer() {
    m_session.reset();
}

bool CWcpServer::Listen(uint16_t port, std::string& error) {
    // Made once and kept, so a second call after a failed listen does not connect newConnection
    // twice.
    if (m_server == nullptr) {
        m_server = new QTcpServer(this);
        connect(m_server, &QTcpServer::newConnection, this, &CWcpServer::OnNewConnection);
    }
    // Loopback only: a control port open to the network would let anyone drive the analyzer.
    if (!m_server->listen(QHostAddress::LocalHost, port)) {
        error = "cannot listen on 127.0.0.1:" + std::to_string(port) + ": " +
                m_server->errorString().toStdString();
        return false;
    }
    return true;
}

uint16_t CWcpServer::Port() const {
    return m_server != nullptr && m_server->isListening() ? m_server->serverPort() : 0;
}

// Returns at once; the outcome arrives later through one of the two signals. A dialled connection
// goes through the same Adopt, and so the same user check, as an accepted one.
void CWcpServer::Initiate(uint16_t port) {
    auto* socket = new QTcpSocket(this);
    connect(socket, &QTcpSocket::connected, this, [this, socket] {
        // Tested on connecting rather than on dialling, since another client may have been adopted
        // in the meantime.
        if (m_client != nullptr) {
            Refuse(socket, "connection", "Korvane serves one client at a time");
            return;
        }
        Adopt(socket);
    });
    connect(socket, &QTcpSocket::errorOccurred, this, [this, socket, port] {
        // Errors of the adopted client are passed over here: its end is handled by Closed through
        // the disconnected signal.
        if (socket != m_client) {
            emit notice(QStringLiteral("WCP: cannot connect to 127.0.0.1:%1: %2")
                            .arg(port)
                            .arg(socket->errorString()));
            socket->deleteLater();
        }
    });
    socket->connectToHost(QHostAddress::LocalHost, port);
}

// Looks up the owner of the peer's end of the connection, hence the peer's address and port come
// first. When no owner is found the answer is false, so an unknown peer is refused like a foreign
// one.
bool CWcpServer::SameUser(const QTcpSocket& socket) {
    const std::optional<uint32_t> uid =
        PeerUid(socket.peerAddress().toIPv4Address(), socket.peerPort(),
                socket.localAddress().toIPv4Address(), socket.localPort());
    return uid && *uid == getuid();
}

void CWcpServer::Refuse(QTcpSocket* socket, const std::string& error, const std::string& message) {
    WriteFrame(*socket, ErrorText(error, message));
    socket->disconnectFromHost();
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    // The disconnect may have completed inside the call above, before the signal was connected;
    // the socket would then never be deleted. Calling deleteLater twice does no harm.
    if (socket->state() == QAbstractSocket::UnconnectedState)
        socket->deleteLater();
}

void CWcpServer::OnNewConnection() {
    // One signal can stand for several pending connections, so the queue is emptied. If the first
    // is turned away by Adopt, m_client is still null and the next one gets its chance.
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        if (m_client != nullptr)
            Refuse(socket, "connection", "Korvane serves one client at a time");
        else
            Adopt(socket);
    }
}

void CWcpServer::Adopt(QTcpSocket* socket) {
    if (!SameUser(*socket)) {
        // Nothing of the document goes to another user's process, not even an error's text.
        ++m_refusedPeers;
        emit notice(QStringLiteral("WCP: refused a connection from another user's process"));
        socket->abort();
        socket->deleteLater();
        return;
    }
    // Set before the session exists, because SendText drops everything while m_client is null.
    m_client = socket;
    // Answers are whole messages: none should wait for the last one's acknowledgement.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // A new reader for each connection, so half a message from the last client cannot run into the
    // first of this one.
    m_reader = std::make_unique<CWcpFrameReader>(m_limits.maxMessageBytes);
    QPointer<CWcpServer> self(this);
    m_session = std::make_unique<CWcpSession>(
        m_front, [this](const std::string& text) { SendText(text); },
        [self](std::function<void()> fn) {
            // From a decode's thread: back onto the server's own.
            QMetaObject::invokeMethod(
                self.data(), [self, fn = std::move(fn)] {
                    if (self)
                        fn();
                },
                Qt::QueuedConnection);
        },
        [this](int ms) {
            if (ms > 0)
                m_waitTimer.start(ms);
            else
                m_waitTimer.stop();
        });
    connect(socket, &QTcpSocket::readyRead, this, &CWcpServer::OnReadyRead);
    connect(socket, &QTcpSocket::disconnected, this, &CWcpServer::Closed);
    m_greetingTimer.start(m_limits.greetingMs);
    emit connectionChanged(true);
    // Bytes that came before readyRead was connected raise no signal of their own; a greeting
    // among them would sit unread until more data arrived.
    if (socket->bytesAvailable() > 0)
        OnReadyRead();
}

void CWcpServer::OnReadyRead() {
    if (m_client == nullptr)
        return;
    const QByteArray bytes = m_client->readAll();
    std::vector<std::string> messages;
    // One read may complete several messages or none. On failure the messages already handed over
    // are still answered, and only then does Drop close the connection.
    const bool ok = m_reader->Append(std::string_view(bytes.constData(), size_t(bytes.size())), messages);
    for (const std::string& message : messages) {
        // Handling the previous message may have run Closed, which resets the session, so it is
        // tested again before and after each Receive.
        if (m_session == nullptr)
            return;
        // Remembered beforehand so that clientGreeted is emitted on the change only, not for a
        // repeated greeting.
        const bool greeted = m_session->Greeted();
        m_session->Receive(message);
        if (m_session != nullptr && !greeted && m_session->Greeted())
            emit clientGreeted();
        // After an accepted shutdown the remaining messages of this read are dropped.
        if (m_session != nullptr && m_session->Ended()) {
            m_client->disconnectFromHost();
            return;
        }
    }
    if (!ok)
        Drop("message", "a message is at most " + std::to_string(m_limits.maxMessageBytes) +
                            " bytes");
}

void CWcpServer::SendText(const std::string& text) {
    if (m_client != nullptr)
        WriteFrame(*m_client, text);
}

void CWcpServer::Drop(const std::string& error, const std::string& message) {
    if (m_client == nullptr)
        return;
    // Kept in a local because sending or disconnecting can run Closed, which sets m_client to
    // null.
    QTcpSocket* socket = m_client;
    SendText(ErrorText(error, message));
    socket->disconnectFromHost();
    // With bytes still to write, disconnectFromHost finishes later; the session is ended now
    // instead of waiting for the signal.
    if (m_client != nullptr)
        Closed();
}

void CWcpServer::Closed() {
    if (m_client == nullptr)
        return;
    QTcpSocket* socket = m_client;
    // Cleared first, so a nested call returns at the top and SendText has nowhere to write while
    // the rest is taken down.
    m_client = nullptr;
    // Cuts the old socket's signals to the server; a late one could otherwise close or read the
    // next client.
    socket->disconnect(this);
    socket->deleteLater();
    m_session.reset();
    m_reader.reset();
    m_greetingTimer.stop();
    m_waitTimer.stop();
    // Emitted last, when Connected() already answers false and a new client can be adopted.
    emit connectionChanged(false);
}

bool CWcpServer::ClientWants(const std::string& event) const {
    return m_session != nullptr && m_session->Greeted() && m_session->WantsEvent(event);
}

void CWcpServer::CaptureShown() {
    if (m_session != nullptr)
        m_session->CaptureShown();
}

void CWcpServer::CursorMoved(int32_t sample) {
    if (m_session != nullptr)
        m_session->CursorMoved(sample);
}

void CWcpServer::GotoDeclaration(const std::string& variable) {
    if (m_session != nullptr)
        m_session->GotoDeclaration(variable);
}
