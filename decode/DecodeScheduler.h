// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// When a document's decoder stacks decode, and what its tracks say meanwhile: each document
// with decoders has a decode worker of its own, which decodes again whenever what the stacks
// read changes (the signals' fields and values, the sample period, the stacks themselves); a
// newer decode cancels one still running. The tracks say how far a decode has come, then what
// it found and why a stack failed; they are the document's decoders, which its sidecar keeps.
// The scheduler follows each document as an observer, never as a view.
// User-interface thread only, but for the workers' news, passed on through post.

#include "model/KorvaneDoc.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CDecodeScheduler {
public:
    // Queues a call onto the user-interface thread. It must drop calls still queued when the
    // scheduler's owner goes (a queued call to a Qt object does): the scheduler goes with it.
    using Post = std::function<void(std::function<void()>)>;

    // What the scheduler tells its owner; any may be empty.
    struct Events {
        // A decode of doc ended and its tracks hold what it found.
        std::function<void(CKorvaneDoc& doc)> decoded;
        // A document's tracks followed the stacks a command undone or redone set.
        std::function<void()> stacksChanged;
        // Something to tell the user (the status bar's message).
        std::function<void(const std::string&)> say;
        // Calls fn on this thread after ms milliseconds, dropped once the scheduler's owner is
        // gone. Given, a document whose captures come faster than they decode decodes once they
        // pause; empty, every capture starts a decode at once.
        std::function<void(int ms, std::function<void()> fn)> later;
    };
    // How long captures must pause, once a decode was superseded by the next capture, before
    // the capture shown decodes: twice the time between the last two captures, within these.
    static constexpr int kSettleMs = 100;
    static constexpr int kMaxSettleMs = 1000;
    CDecodeScheduler(Post post, Events events);
    ~CDecodeScheduler();
    CDecodeScheduler(const CDecodeScheduler&) = delete;
    CDecodeScheduler& operator=(const CDecodeScheduler&) = delete;

    // Follows doc from now on: its stacks decode whenever what they read changes, also when a
    // command sets them.
    void Follow(const std::shared_ptr<CKorvaneDoc>& doc);
    // Gives doc these stacks in place of those it has (no command: as a file or the console
    // gives them), keeping the rows of the stacks kept while they decode again, and decodes
    // them. Tells doc's views.
    void SetStacks(const std::shared_ptr<CKorvaneDoc>& doc, const std::vector<std::string>& stacks);
    // Takes stack `track` out of doc by the command "Remove Decoder"; a decode running without
    // it starts again.
    void Remove(const std::shared_ptr<CKorvaneDoc>& doc, size_t track);
    // The stacks of doc, as text, in their order.
    static std::vector<std::string> Stacks(const CKorvaneDoc& doc);
    // Lets go of the workers of documents that have gone.
    void DropGone();

private:
    struct Decoding;
    Decoding& DecodingOf(const std::shared_ptr<CKorvaneDoc>& doc);
    Decoding* Find(const std::weak_ptr<CKorvaneDoc>& doc);
    // The document may have changed: decodes again when what its stacks read did.
    void Updated(Decoding& d);
    // Tracks for stacks, keeping the rows of those kept, decoding again; the caller tells the
    // views.
    void Rebuild(Decoding& d, CKorvaneDoc& doc, const std::vector<std::string>& stacks);
    // Gives doc the tracks a decode starts with and starts it; the caller tells the views.
    void Start(Decoding& d, CKorvaneDoc& doc);
    // Captures stream faster than they decode: the decode in hand is cancelled and the capture
    // shown waits for a pause in them.
    void Defer(Decoding& d, CKorvaneDoc& doc);
    void Settled(const std::weak_ptr<CKorvaneDoc>& doc, uint64_t generation);
    void Finished(const std::weak_ptr<CKorvaneDoc>& doc, uint64_t number);
    void Progress(const std::weak_ptr<CKorvaneDoc>& doc, uint64_t number, int percent);

    Post m_post;
    Events m_events;
    std::vector<std::unique_ptr<Decoding>> m_decodings;
};
