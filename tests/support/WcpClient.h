// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A control-protocol client for the tests that drive a real program: finds the port it prints
// in its log (tests/support/SpawnLogged.h starts it), and writes and reads whole messages from
// the protocol's bytes. No wait has a deadline: ctest's time-out ends a hang.

#include "tests/support/SpawnLogged.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace wcp_test {

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The port of "WCP listening on 127.0.0.1:PORT" in the log, once printed; 0 when pid ended
// without printing it.
inline int ListeningPort(pid_t pid, const std::string& log) {
    for (;;) {
        const std::string text = ReadFile(log);
        const size_t at = text.find("WCP listening on 127.0.0.1:");
        if (at != std::string::npos && text.find('\n', at) != std::string::npos)
            return std::atoi(text.c_str() + at + 27);
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return 0;
        usleep(20000);
    }
}

struct Connection {
    int fd = -1;
    std::string buffer;

    Connection() = default;
    explicit Connection(int port) {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(uint16_t(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            close(fd);
            fd = -1;
        }
    }
    ~Connection() {
        if (fd >= 0)
            close(fd);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool Send(const std::string& text) {
        const std::string frame = text + std::string(1, '\0');
        // A server that closed the connection is an answer to read, not a signal that ends the
        // test.
        return send(fd, frame.data(), frame.size(), MSG_NOSIGNAL) == ssize_t(frame.size());
    }
    // The next message, or an empty object once the connection is closed.
    QJsonObject Next() {
        while (buffer.find('\0') == std::string::npos) {
            char chunk[65536];
            const ssize_t n = read(fd, chunk, sizeof chunk);
            if (n <= 0)
                return {};
            buffer.append(chunk, size_t(n));
        }
        const size_t end = buffer.find('\0');
        const QJsonObject object =
            QJsonDocument::fromJson(QByteArray::fromStdString(buffer.substr(0, end))).object();
        buffer.erase(0, end + 1);
        return object;
    }
    QJsonObject Command(const std::string& body) {
        Send(R"({"type":"command",)" + body + "}");
        return Next();
    }
};

} // namespace wcp_test
