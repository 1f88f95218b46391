// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/DecoderBar.h"

#include "decode/DecodeSpec.h"
#include "decode/DecodeWorker.h"
#include "decode/DecoderLibrary.h"
#include "decode/DecoderTracks.h"
#include "decode/DocumentWords.h"
#include "gui/DecoderDialog.h"
#include "gui/ToolbarCommand.h"
#include "model/DocCommands.h"
#include "model/KorvaneDoc.h"

#include <QAction>
#include <QToolBar>

#include <atomic>

namespace {

// What a decode reads: the capture the document shows, the signals the words are made of
// without one (their fields and values, not their names or colours), the sample period, the
// stacks.
struct Input {
    uint64_t capture = 0;
    std::vector<std::pair<const CSignal*, SignalLook>> fields;
    std::optional<double> period;
    std::vector<std::string> stacks;
    friend bool operator==(const Input&, const Input&) = default;
};

Input InputOf(const CKorvaneDoc& doc) {
    Input in;
    in.capture = doc.CaptureSerial();
    for (const auto& s : doc.Signals()) {
        SignalLook look = s->Look();
        look.settings = SignalSettings{};
        look.settings.m_freeze = s->m_freeze;
        in.fields.emplace_back(s.get(), look);
    }
    in.period = doc.SamplePeriod();
    in.stacks = CDecoderBar::Decoders(doc);
    return in;
}

const std::string kDecoding = "Decoding...";

} // namespace

struct CDecoderBar::Decoding final : IDocumentObserver {
    Decoding(CDecoderBar& bar, const std::shared_ptr<CKorvaneDoc>& d) : m_bar(bar), doc(d) {
        d->AddObserver(this);
    }
    ~Decoding() {
        worker.reset();
        if (auto d = doc.lock())
            d->RemoveObserver(this);
    }
    // The views are told after the observers: they show the tracks a decode starting now set.
    void OnDocumentChanged() override { m_bar.Updated(*this); }

    CDecoderBar& m_bar;
    std::weak_ptr<CKorvaneDoc> doc;
    std::optional<Input> seen; // what the last decode started read
    uint64_t number = 0;       // of the decode whose result the tracks wait for; 0 for none
    std::vector<size_t> sent;  // the track of each stack of that decode
    std::atomic<int> percent{-1};
    std::unique_ptr<CDecodeWorker> worker; // last: its thread calls back into the members above
};

CDecoderBar::CDecoderBar(QWidget* window, std::function<std::shared_ptr<CKorvaneDoc>()> activeDoc)
    : QObject(window), m_activeDoc(std::move(activeDoc)), m_window(window) {
    m_toolBar = new QToolBar(QStringLiteral("Decoders"), window);
    m_toolBar->setObjectName(QStringLiteral("Decoders"));
    const auto add = [&](const char* text, const QKeySequence& key, void (CDecoderBar::*slot)()) {
        return AddToolbarCommand(this, m_toolBar, window, text, key,
                                 [this, slot] { (this->*slot)(); });
    };
    m_add =
        add("Add Decoder...", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D), &CDecoderBar::OnAdd);
    m_edit = add("Edit Decoder...", {}, &CDecoderBar::OnEdit);
    m_remove = add("Remove Decoder", {}, &CDecoderBar::OnRemove);
    Refresh();
}

CDecoderBar::~CDecoderBar() = default;

CDecoderDialog* CDecoderBar::Dialog() const {
    return m_dialog;
}

std::vector<std::string> CDecoderBar::Decoders(const CKorvaneDoc& doc) {
    std::vector<std::string> stacks;
    for (const auto& t : doc.Tracks())
        if (t != nullptr)
            stacks.push_back(t->stackText);
    return stacks;
}

void CDecoderBar::Refresh() {
    std::erase_if(m_decodings, [](const auto& d) { return d->doc.expired(); });
    const std::shared_ptr<CKorvaneDoc> doc = m_activeDoc();
    m_add->setEnabled(doc != nullptr);
    const bool selected = doc != nullptr && doc->SelectedTrack() >= 0 &&
                          size_t(doc->SelectedTrack()) < doc->Tracks().size();
    m_edit->setEnabled(selected);
    m_remove->setEnabled(selected);
}

CDecoderBar::Decoding* CDecoderBar::Find(const std::weak_ptr<CKorvaneDoc>& doc) {
    const std::shared_ptr<CKorvaneDoc> d = doc.lock();
    if (!d)
        return nullptr;
    for (const auto& entry : m_decodings)
        if (entry->doc.lock() == d)
            return entry.get();
    return nullptr;
}

CDecoderBar::Decoding& CDecoderBar::DecodingOf(const std::shared_ptr<CKorvaneDoc>& doc) {
    if (Decoding* d = Find(doc))
        return *d;
    m_decodings.push_back(std::make_unique<Decoding>(*this, doc));
    return *m_decodings.back();
}

void CDecoderBar::Updated(Decoding& d) {
    const std::shared_ptr<CKorvaneDoc> doc = d.doc.lock();
    if (!doc)
        return;
    // A command undone or redone asks for other decoders than the rows show.
    if (doc->Decoders() != Decoders(*doc)) {
        Change(doc, doc->Decoders());
        return;
    }
    Input now = InputOf(*doc);
    if (d.seen && *d.seen == now)
        return;
    d.seen = std::move(now);
    Start(d, *doc);
}

void CDecoderBar::Start(Decoding& d, CKorvaneDoc& doc) {
    const AnnotationTracks& tracks = doc.Tracks();
    if (tracks.empty()) {
        if (d.worker)
            d.worker->Cancel();
        d.number = 0;
        return;
    }
    DecodeRequest request;
    request.input = DocumentWords(doc);
    if (request.input.outOfMemory)
        emit message(QStringLiteral("Not decoded: not enough memory for the capture's words"));
    request.samplePeriod = doc.SamplePeriod();
    AnnotationTracks next;
    d.sent.clear();
    for (size_t k = 0; k < tracks.size(); ++k) {
        const std::string& text = tracks[k]->stackText;
        std::vector<DecodeSpecStep> steps;
        DecoderStack stack;
        std::string error;
        if (!ParseDecodeSpec(text, steps, error) ||
            !CDecoderLibrary::Resolve(steps, stack, error)) {
            next.push_back(EmptyTrack(text, tracks[k].get(), error, true));
            continue;
        }
        request.stacks.push_back(std::move(stack));
        request.trackTexts.push_back(text);
        d.sent.push_back(k);
        next.push_back(EmptyTrack(text, tracks[k].get(), kDecoding, false));
    }
    if (!d.worker) {
        // Both arrive on the worker's thread; the window hears of them through queued calls,
        // which Qt drops once the bar is gone. The worker goes before its entry, so the entry
        // outlives every call the worker makes.
        std::weak_ptr<CKorvaneDoc> owner = d.doc;
        Decoding* entry = &d;
        d.worker = std::make_unique<CDecodeWorker>(
            [this, owner](uint64_t number) {
                QMetaObject::invokeMethod(
                    this, [this, owner, number] { Finished(owner, number); }, Qt::QueuedConnection);
            },
            [this, owner, entry](uint64_t number, uint64_t done, uint64_t total) {
                const int percent = total > 0 ? int(done * 100 / total) : 100;
                if (entry->percent.exchange(percent) != percent)
                    QMetaObject::invokeMethod(
                        this, [this, owner, number, percent] { Progress(owner, number, percent); },
                        Qt::QueuedConnection);
            });
    }
    d.percent = -1;
    d.number = d.worker->Start(std::move(request));
    // The finished tracks shown until now may hold millions of annotations: they are let go
    // on the worker's thread, not this one.
    d.worker->Dispose(std::make_shared<AnnotationTracks>(doc.Tracks()));
    doc.SetAnnotationTracks(std::move(next));
}

void CDecoderBar::Progress(const std::weak_ptr<CKorvaneDoc>& owner, uint64_t number, int percent) {
    Decoding* d = Find(owner);
    const std::shared_ptr<CKorvaneDoc> doc = owner.lock();
    if (d == nullptr || !doc || number != d->number)
        return;
    AnnotationTracks next = doc->Tracks();
    const std::string status = "Decoding... " + std::to_string(percent) + "%";
    for (size_t k : d->sent)
        if (k < next.size())
            next[k] = EmptyTrack(next[k]->stackText, next[k].get(), status, false);
    doc->SetAnnotationTracks(std::move(next));
    doc->UpdateAllViews();
}

void CDecoderBar::Finished(const std::weak_ptr<CKorvaneDoc>& owner, uint64_t number) {
    Decoding* d = Find(owner);
    const std::shared_ptr<CKorvaneDoc> doc = owner.lock();
    if (d == nullptr || !doc || number != d->number)
        return;
    std::optional<std::pair<uint64_t, DecodeResult>> result = d->worker->TakeResult();
    if (!result || result->first != number)
        return;
    d->number = 0;
    AnnotationTracks next = doc->Tracks();
    const DecodeResult& r = result->second;
    for (size_t j = 0; j < d->sent.size() && j < r.stacks.size(); ++j) {
        const size_t k = d->sent[j];
        if (k >= next.size())
            continue;
        // Built on the worker's thread; made here only when it could not be made there.
        next[k] = j < r.tracks.size() && r.tracks[j]
                      ? r.tracks[j]
                      : TrackFromOutcome(next[k]->stackText, r.stacks[j]);
    }
    d->worker->Dispose(std::make_shared<AnnotationTracks>(doc->Tracks()));
    doc->SetAnnotationTracks(std::move(next));
    doc->UpdateAllViews();
    emit decoded(doc.get());
}

void CDecoderBar::Change(const std::shared_ptr<CKorvaneDoc>& doc,
                         const std::vector<std::string>& stacks) {
    AnnotationTracks next;
    for (const std::string& text : stacks) {
        const AnnotationTrack* before = nullptr;
        for (const auto& t : doc->Tracks())
            if (t->stackText == text)
                before = t.get();
        next.push_back(EmptyTrack(text, before, kDecoding, false));
    }
    doc->SetAnnotationTracks(std::move(next));
    Decoding& d = DecodingOf(doc);
    d.seen.reset();
    Updated(d);
    doc->UpdateAllViews();
    Refresh();
}

void CDecoderBar::SetDecoders(const std::shared_ptr<CKorvaneDoc>& doc,
                              const std::vector<std::string>& stacks) {
    if (doc == nullptr)
        return;
    if (stacks.size() > kMaxDecoderStacks) {
        emit message(QStringLiteral("Refused %1 decoder stacks: a document decodes at most %2.")
                         .arg(stacks.size())
                         .arg(kMaxDecoderStacks));
        return;
    }
    doc->SetDecoderStacks(stacks);
    Change(doc, stacks);
}

bool CDecoderBar::Library(std::vector<DecoderInfo>& decoders) {
    if (m_library.empty()) {
        std::string error;
        if (!CDecoderLibrary::List(m_library, error)) {
            emit message(QStringLiteral("Protocol decoders are not available: %1")
                             .arg(QString::fromStdString(error)));
            return false;
        }
    }
    decoders = m_library;
    return true;
}

void CDecoderBar::OpenDialog(const std::shared_ptr<CKorvaneDoc>& doc, int32_t track) {
    std::vector<DecoderInfo> decoders;
    if (!doc || m_dialog != nullptr || !Library(decoders))
        return;
    const std::vector<std::string> before = Decoders(*doc);
    const bool edit = track >= 0 && size_t(track) < before.size();
    if (!edit && before.size() >= kMaxDecoderStacks) {
        emit message(QStringLiteral("A document decodes at most %1 decoder stacks: remove one "
                                    "before adding another.")
                         .arg(kMaxDecoderStacks));
        return;
    }
    auto* dialog = new CDecoderDialog(m_window, std::move(decoders), DocumentBits(*doc),
                                      doc->SamplePeriod(), edit ? before[size_t(track)] : "");
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_dialog = dialog;
    std::weak_ptr<CKorvaneDoc> owner = doc;
    connect(dialog, &QDialog::accepted, this, [this, dialog, owner, track, edit] {
        const std::shared_ptr<CKorvaneDoc> d = owner.lock();
        if (!d)
            return;
        std::vector<std::string> stacks = d->Decoders();
        if (edit && size_t(track) < stacks.size()) {
            stacks[size_t(track)] = dialog->StackText();
        } else {
            stacks.push_back(dialog->StackText());
            d->SetSelectedTrack(static_cast<int32_t>(stacks.size() - 1));
        }
        // The decoders travel in the file beside the document: saving it keeps them. The
        // document's news of the command brings the rows in line with them.
        DecodingOf(d);
        d->Execute(DocCommands::SetDecoders(edit ? "Edit Decoder" : "Add Decoder", stacks));
        Refresh();
    });
    dialog->open();
}

void CDecoderBar::OnAdd() {
    OpenDialog(m_activeDoc(), -1);
}

void CDecoderBar::OnEdit() {
    const std::shared_ptr<CKorvaneDoc> doc = m_activeDoc();
    if (doc != nullptr && doc->SelectedTrack() >= 0)
        OpenDialog(doc, doc->SelectedTrack());
}

void CDecoderBar::OnRemove() {
    const std::shared_ptr<CKorvaneDoc> doc = m_activeDoc();
    if (!doc || doc->SelectedTrack() < 0 || size_t(doc->SelectedTrack()) >= doc->Tracks().size())
        return;
    const auto gone = static_cast<std::ptrdiff_t>(doc->SelectedTrack());
    AnnotationTracks next = doc->Tracks();
    next.erase(next.begin() + gone);
    std::vector<std::string> stacks = doc->Decoders();
    if (gone < static_cast<std::ptrdiff_t>(stacks.size()))
        stacks.erase(stacks.begin() + gone);
    doc->SetSelectedTrack(-1);
    doc->SetAnnotationTracks(std::move(next));
    Decoding& d = DecodingOf(doc);
    if (d.number != 0) {
        // The decode running reads the stacks as they were: it starts again without this one.
        d.seen.reset();
    } else {
        d.seen = InputOf(*doc);
    }
    // The other rows keep what they decoded; the command's news finds them as they should be.
    if (!doc->Execute(DocCommands::SetDecoders("Remove Decoder", std::move(stacks))))
        Updated(d);
    Refresh();
}
