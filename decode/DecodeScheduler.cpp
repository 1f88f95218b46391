// SPDX-License-Identifier: GPL-3.0-or-later
#include "decode/DecodeScheduler.h"

#include "decode/DecodeSpec.h"
#include "decode/DecodeWorker.h"
#include "decode/DecoderLibrary.h"
#include "decode/DecoderTracks.h"
#include "decode/DocumentWords.h"
#include "model/DocCommands.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <optional>
#include <utility>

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
    in.stacks = CDecodeScheduler::Stacks(doc);
    return in;
}

const std::string kDecoding = "Decoding...";

} // namespace

struct CDecodeScheduler::Decoding final : IDocumentObserver {
    Decoding(CDecodeScheduler& scheduler, const std::shared_ptr<CKorvaneDoc>& d)
        : m_scheduler(scheduler), doc(d) {
        d->AddObserver(this);
    }
    ~Decoding() {
        worker.reset();
        if (auto d = doc.lock()) {
            d->RemoveObserver(this);
        }
    }
    Decoding(const Decoding&) = delete;
    Decoding& operator=(const Decoding&) = delete;
    // The views are told after the observers: they show the tracks a decode starting now set.
    void OnDocumentChanged() override { m_scheduler.Updated(*this); }

    CDecodeScheduler& m_scheduler;
    std::weak_ptr<CKorvaneDoc> doc;
    std::optional<Input> seen; // what the last decode started read
    uint64_t number = 0;       // of the decode whose result the tracks wait for; 0 for none
    std::vector<size_t> sent;  // the track of each stack of that decode
    // Each stack's text read and looked up in the library once, not at every capture: the
    // lookup takes the library's catalogue lock, which a decode in hand holds at times.
    struct Resolved {
        bool ok = false;
        DecoderStack stack;
        std::string error;
    };
    std::map<std::string, Resolved> resolved;
    // Decodes in a row that a new capture superseded before they finished; while there are
    // any, a new capture decodes only once captures pause.
    int superseded = 0;
    bool deferred = false;   // the capture shown waits for a pause
    uint64_t generation = 0; // of the wait in hand: a newer capture starts another
    std::chrono::steady_clock::time_point lastCapture{}; // when the last new capture came
    std::chrono::steady_clock::duration interval{};      // between the last two
    std::atomic<int> percent{-1};
    std::unique_ptr<CDecodeWorker> worker; // last: its thread calls back into the members above
};

CDecodeScheduler::CDecodeScheduler(Post post, Events events)
    : m_post(std::move(post)), m_events(std::move(events)) {}

CDecodeScheduler::~CDecodeScheduler() = default;

std::vector<std::string> CDecodeScheduler::Stacks(const CKorvaneDoc& doc) {
    std::vector<std::string> stacks;
    for (const auto& t : doc.Tracks()) {
        if (t != nullptr) {
            stacks.push_back(t->stackText);
        }
    }
    return stacks;
}

void CDecodeScheduler::DropGone() {
    std::erase_if(m_decodings, [](const auto& d) { return d->doc.expired(); });
}

CDecodeScheduler::Decoding* CDecodeScheduler::Find(const std::weak_ptr<CKorvaneDoc>& doc) {
    const std::shared_ptr<CKorvaneDoc> d = doc.lock();
    if (!d) {
        return nullptr;
    }
    for (const auto& entry : m_decodings) {
        if (entry->doc.lock() == d) {
            return entry.get();
        }
    }
    return nullptr;
}

CDecodeScheduler::Decoding& CDecodeScheduler::DecodingOf(const std::shared_ptr<CKorvaneDoc>& doc) {
    if (Decoding* d = Find(doc)) {
        return *d;
    }
    m_decodings.push_back(std::make_unique<Decoding>(*this, doc));
    return *m_decodings.back();
}

void CDecodeScheduler::Updated(Decoding& d) {
    const std::shared_ptr<CKorvaneDoc> doc = d.doc.lock();
    if (!doc) {
        return;
    }
    // A command undone or redone asks for other stacks than the tracks show.
    if (doc->Decoders() != Stacks(*doc)) {
        Rebuild(d, *doc, doc->Decoders());
        if (m_events.stacksChanged) {
            m_events.stacksChanged();
        }
        return;
    }
    Input now = InputOf(*doc);
    if (d.seen && *d.seen == now) {
        return;
    }
    const bool newCapture = d.seen && d.seen->capture != now.capture;
    if (newCapture) {
        const auto at = std::chrono::steady_clock::now();
        d.interval = d.lastCapture == std::chrono::steady_clock::time_point{}
                         ? std::chrono::steady_clock::duration{}
                         : at - d.lastCapture;
        d.lastCapture = at;
    }
    const bool running = d.number != 0 || d.deferred;
    d.seen = std::move(now);
    if (newCapture && running) {
        ++d.superseded;
    } else if (!running) {
        d.superseded = 0;
    }
    // A decode that the next capture would cancel anyway takes a core from the window while
    // captures stream: their rows say "Decoding..." either way until the captures pause.
    if (m_events.later && newCapture && d.superseded > 0 && !doc->Tracks().empty()) {
        Defer(d, *doc);
        return;
    }
    d.deferred = false;
    Start(d, *doc);
}

void CDecodeScheduler::Defer(Decoding& d, CKorvaneDoc& doc) {
    if (d.worker) {
        d.worker->Cancel();
    }
    d.number = 0;
    d.deferred = true;
    const uint64_t generation = ++d.generation;
    AnnotationTracks next;
    bool changed = false;
    for (const auto& t : doc.Tracks()) {
        // Rows already waiting stay as they are; what an older capture gave never stands
        // beside this one.
        bool waiting = !t->failed && t->status == kDecoding;
        for (const CAnnotationRow& row : t->rows) {
            waiting = waiting && row.Size() == 0;
        }
        changed = changed || !waiting;
        next.push_back(EmptyTrack(t->stackText, t.get(), kDecoding, false));
    }
    if (changed) {
        if (d.worker) {
            d.worker->Dispose(std::make_shared<AnnotationTracks>(doc.Tracks()));
        }
        doc.SetAnnotationTracks(std::move(next));
    }
    std::weak_ptr<CKorvaneDoc> owner = d.doc;
    // A pause longer than the captures' own rhythm: a capture still on its way keeps waiting.
    const auto twice = std::chrono::duration_cast<std::chrono::milliseconds>(2 * d.interval);
    const int settle = int(std::clamp<int64_t>(twice.count(), kSettleMs, kMaxSettleMs));
    m_events.later(settle, [this, owner, generation] { Settled(owner, generation); });
}

void CDecodeScheduler::Settled(const std::weak_ptr<CKorvaneDoc>& owner, uint64_t generation) {
    Decoding* d = Find(owner);
    const std::shared_ptr<CKorvaneDoc> doc = owner.lock();
    if (d == nullptr || !doc || !d->deferred || d->generation != generation) {
        return;
    }
    d->deferred = false;
    d->seen = InputOf(*doc);
    Start(*d, *doc);
    doc->UpdateAllViews();
}

void CDecodeScheduler::Start(Decoding& d, CKorvaneDoc& doc) {
    const AnnotationTracks& tracks = doc.Tracks();
    if (tracks.empty()) {
        if (d.worker) {
            d.worker->Cancel();
        }
        d.number = 0;
        return;
    }
    DecodeRequest request;
    request.input = DocumentWords(doc);
    if (request.input.outOfMemory && m_events.say) {
        m_events.say("Not decoded: not enough memory for the capture's words");
    }
    request.samplePeriod = doc.SamplePeriod();
    AnnotationTracks next;
    d.sent.clear();
    std::map<std::string, Decoding::Resolved> resolved; // those of the stacks asked for now
    for (size_t k = 0; k < tracks.size(); ++k) {
        const std::string& text = tracks[k]->stackText;
        auto known = resolved.find(text);
        if (known == resolved.end()) {
            auto before = d.resolved.find(text);
            if (before != d.resolved.end()) {
                known = resolved.emplace(text, std::move(before->second)).first;
            } else {
                Decoding::Resolved r;
                std::vector<DecodeSpecStep> steps;
                r.ok = ParseDecodeSpec(text, steps, r.error) &&
                       CDecoderLibrary::Resolve(steps, r.stack, r.error);
                known = resolved.emplace(text, std::move(r)).first;
            }
        }
        const Decoding::Resolved& r = known->second;
        if (!r.ok) {
            next.push_back(EmptyTrack(text, tracks[k].get(), r.error, true));
            continue;
        }
        request.stacks.push_back(r.stack);
        request.trackTexts.push_back(text);
        d.sent.push_back(k);
        next.push_back(EmptyTrack(text, tracks[k].get(), kDecoding, false));
    }
    if (!d.worker) {
        // Both arrive on the worker's thread; this thread hears of them through posted calls,
        // dropped once the scheduler's owner is gone. The worker goes before its entry, so the
        // entry outlives every call the worker makes.
        std::weak_ptr<CKorvaneDoc> owner = d.doc;
        Decoding* entry = &d;
        d.worker = std::make_unique<CDecodeWorker>(
            [this, owner](uint64_t number) {
                m_post([this, owner, number] { Finished(owner, number); });
            },
            [this, owner, entry](uint64_t number, uint64_t done, uint64_t total) {
                // In steps of a tenth: each step repaints the window, and a decode that a new
                // capture soon cancels (captures streaming in) should cost the window none.
                const int percent = total > 0 ? int(done * 10 / total) * 10 : 100;
                // The end is said by the finished rows themselves.
                if (percent < 100 && entry->percent.exchange(percent) != percent) {
                    m_post([this, owner, number, percent] { Progress(owner, number, percent); });
                }
            });
    }
    d.resolved = std::move(resolved);
    d.percent = 0; // said as "Decoding..." already
    d.number = d.worker->Start(std::move(request));
    // The finished tracks shown until now may hold millions of annotations: they are let go
    // on the worker's thread, not this one.
    d.worker->Dispose(std::make_shared<AnnotationTracks>(doc.Tracks()));
    doc.SetAnnotationTracks(std::move(next));
}

void CDecodeScheduler::Progress(const std::weak_ptr<CKorvaneDoc>& owner, uint64_t number,
                                int percent) {
    Decoding* d = Find(owner);
    const std::shared_ptr<CKorvaneDoc> doc = owner.lock();
    if (d == nullptr || !doc || number != d->number) {
        return;
    }
    AnnotationTracks next = doc->Tracks();
    const std::string status = "Decoding... " + std::to_string(percent) + "%";
    for (size_t k : d->sent) {
        if (k < next.size()) {
            next[k] = EmptyTrack(next[k]->stackText, next[k].get(), status, false);
        }
    }
    doc->SetAnnotationTracks(std::move(next));
    doc->UpdateAllViews();
}

void CDecodeScheduler::Finished(const std::weak_ptr<CKorvaneDoc>& owner, uint64_t number) {
    Decoding* d = Find(owner);
    const std::shared_ptr<CKorvaneDoc> doc = owner.lock();
    if (d == nullptr || !doc || number != d->number) {
        return;
    }
    std::optional<std::pair<uint64_t, DecodeResult>> result = d->worker->TakeResult();
    if (!result || result->first != number) {
        return;
    }
    d->number = 0;
    d->superseded = 0;
    AnnotationTracks next = doc->Tracks();
    const DecodeResult& r = result->second;
    for (size_t j = 0; j < d->sent.size() && j < r.stacks.size(); ++j) {
        const size_t k = d->sent[j];
        if (k >= next.size()) {
            continue;
        }
        // Built on the worker's thread; made here only when it could not be made there.
        next[k] = j < r.tracks.size() && r.tracks[j]
                      ? r.tracks[j]
                      : TrackFromOutcome(next[k]->stackText, r.stacks[j]);
    }
    d->worker->Dispose(std::make_shared<AnnotationTracks>(doc->Tracks()));
    doc->SetAnnotationTracks(std::move(next));
    doc->UpdateAllViews();
    if (m_events.decoded) {
        m_events.decoded(*doc);
    }
}

void CDecodeScheduler::Rebuild(Decoding& d, CKorvaneDoc& doc,
                               const std::vector<std::string>& stacks) {
    AnnotationTracks next;
    for (const std::string& text : stacks) {
        const AnnotationTrack* before = nullptr;
        for (const auto& t : doc.Tracks()) {
            if (t->stackText == text) {
                before = t.get();
            }
        }
        next.push_back(EmptyTrack(text, before, kDecoding, false));
    }
    doc.SetAnnotationTracks(std::move(next));
    d.seen.reset();
    Updated(d);
}

void CDecodeScheduler::Follow(const std::shared_ptr<CKorvaneDoc>& doc) {
    if (doc) {
        DecodingOf(doc);
    }
}

void CDecodeScheduler::SetStacks(const std::shared_ptr<CKorvaneDoc>& doc,
                                 const std::vector<std::string>& stacks) {
    if (!doc) {
        return;
    }
    doc->SetDecoderStacks(stacks);
    Rebuild(DecodingOf(doc), *doc, stacks);
    doc->UpdateAllViews();
}

void CDecodeScheduler::Remove(const std::shared_ptr<CKorvaneDoc>& doc, size_t track) {
    if (!doc || track >= doc->Tracks().size()) {
        return;
    }
    const auto gone = static_cast<std::ptrdiff_t>(track);
    AnnotationTracks next = doc->Tracks();
    next.erase(next.begin() + gone);
    std::vector<std::string> stacks = doc->Decoders();
    if (gone < static_cast<std::ptrdiff_t>(stacks.size())) {
        stacks.erase(stacks.begin() + gone);
    }
    doc->SetAnnotationTracks(std::move(next));
    Decoding& d = DecodingOf(doc);
    if (d.number != 0) {
        // The decode running reads the stacks as they were: it starts again without this one.
        d.seen.reset();
    } else {
        d.seen = InputOf(*doc);
    }
    // The other rows keep what they decoded; the command's news finds them as they should be.
    if (!doc->Execute(DocCommands::SetDecoders("Remove Decoder", std::move(stacks)))) {
        Updated(d);
    }
}
