// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window as a control connection drives it: the active frame's document and view, the
// document manager's Open and Save, the main window's Exit, and the engine's Run and Trig Now.
// Owns the server, its status pane ("WCP: connected") and the Go to Declaration command, which
// tells the connected editor to show the selected signal's declaration. User-interface thread.

#include "wcp/WcpFrontEnd.h"

#include <QObject>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

class CKorvaneAppCore;
class CKorvaneView;
class CMainFrame;
class CWcpServer;
class QAction;
class QLabel;

class CWcpWindow : public QObject, public IWcpFrontEnd {
    Q_OBJECT
public:
    CWcpWindow(CMainFrame& frame, CKorvaneAppCore& core);
    ~CWcpWindow() override;

    // Listens on 127.0.0.1:port and prints where on standard output; false with a message.
    bool Listen(uint16_t port, std::string& error);
    // Dials a tool that listens on 127.0.0.1:port.
    void Initiate(uint16_t port);

    // Go to Declaration: enabled while a client that asked for it is connected.
    QAction* GotoDeclarationAction() const { return m_gotoDeclaration; }
    QLabel* Pane() const { return m_pane; }
    CWcpServer& Server() { return *m_server; }

    CKorvaneDoc* Document() override;
    void DocumentChanged(CKorvaneDoc& doc) override;
    int32_t Marker(int which) const override;
    void SetMarker(int which, int32_t sample) override;
    void CentreSample(int32_t sample) override;
    void ShowRange(int32_t first, int32_t last) override;
    void ZoomToFit() override;
    void FocusSignal(CSignal& signal) override;
    bool Load(const std::string& path, std::string& error) override;
    bool Reload(std::string& error) override;
    bool Shutdown(std::string& error) override;
    bool Save(CKorvaneDoc& doc, const std::string& path, std::string& error) override;
    void SetRun(bool on) override;
    void TrigNow() override;
    uint64_t CaptureSerial(const CKorvaneDoc& doc) const override;

private:
    // A view of the frame was made: its captures and markers are news for the client.
    void Watch(CKorvaneView* view);
    void UpdatePane(bool connected);

    CMainFrame& m_frame;
    CKorvaneAppCore& m_core;
    std::unique_ptr<CWcpServer> m_server;
    QLabel* m_pane = nullptr;
    QAction* m_gotoDeclaration = nullptr;
    // Captures each document has shown since the server started.
    struct Shown {
        std::weak_ptr<CKorvaneDoc> doc;
        uint64_t count = 0;
    };
    std::unordered_map<const CKorvaneDoc*, Shown> m_shown;
    // A marker moved by the client is no news to send back to it.
    bool m_remoteMarker = false;
};
