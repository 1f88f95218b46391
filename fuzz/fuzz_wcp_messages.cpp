// SPDX-License-Identifier: GPL-3.0-or-later
// The control connection's reader: bytes cut into messages, each read as a command against a
// document of two signals. Nothing a client sends may crash it, leak, or read out of bounds.
#include "model/KorvaneDoc.h"
#include "wcp/WcpFrames.h"
#include "wcp/WcpFrontEnd.h"
#include "wcp/WcpSession.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

class FuzzFront : public IWcpFrontEnd {
public:
    CKorvaneDoc doc;
    int32_t markers[2] = {-1, -1};
    CKorvaneDoc* Document() override { return &doc; }
    void DocumentChanged(CKorvaneDoc&) override {}
    int32_t Marker(int which) const override { return markers[which == 1 ? 0 : 1]; }
    void SetMarker(int which, int32_t sample) override { markers[which == 1 ? 0 : 1] = sample; }
    void CentreSample(int32_t) override {}
    void ShowRange(int32_t, int32_t) override {}
    void ZoomToFit() override {}
    void FocusSignal(CSignal&) override {}
    bool Load(const std::string&, std::string& error) override {
        error = "no files here";
        return false;
    }
    bool Reload(std::string& error) override {
        error = "no files here";
        return false;
    }
    bool Shutdown(std::string&) override { return true; }
    bool Save(CKorvaneDoc&, const std::string&, std::string& error) override {
        error = "no files here";
        return false;
    }
    void SetRun(bool) override {}
    void TrigNow() override {}
    uint64_t CaptureSerial(const CKorvaneDoc&) const override { return 1; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // A decode runs the decoders' interpreter on a thread of its own: not this target's subject.
    if (bytes.find("decode") != std::string_view::npos)
        return 0;
    FuzzFront front;
    front.doc.OnNewDocument();
    std::vector<uint32_t> words(300);
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = uint32_t(i * 0x01010101u);
    front.doc.Signals().front()->SetValues(words.data(), int32_t(words.size()));
    CWcpSession session(
        front, [](const std::string&) {}, [](std::function<void()> fn) { fn(); }, [](int) {});
    CWcpFrameReader reader(1 << 16);
    std::vector<std::string> messages;
    reader.Append(bytes, messages);
    // Greeted first, so the commands get past the handshake.
    session.Receive(R"({"type":"greeting","version":"0","commands":["cursor_set"]})");
    for (const std::string& m : messages)
        session.Receive(m);
    session.CaptureShown();
    session.CursorMoved(3);
    return 0;
}
