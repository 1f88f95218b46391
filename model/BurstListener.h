// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Listens to a capture source for as long as it lives and turns the news of a burst of
// captures into one call on the owner's thread: the news arrives on the publisher's thread,
// and while a call is on its way news that follows needs no second one. Built and destroyed on
// the owner's thread; after destruction nothing it was given is called again.

#include "model/CaptureView.h"

#include <atomic>
#include <cstdint>
#include <functional>

class CBurstListener {
public:
    // Queues a call onto the owner's thread. It must drop calls still queued when the owner
    // goes (a queued call to a Qt object does): the listener goes with its owner.
    using Post = std::function<void(std::function<void()>)>;

    // call runs on the owner's thread once per burst. onNews, when given, runs on the
    // publisher's thread for each capture before the call is queued, for work that must see
    // every capture (copying it while it is still the published one).
    CBurstListener(const ICaptureSource& source, Post post, std::function<void()> call,
                   std::function<void()> onNews = {});
    ~CBurstListener();
    CBurstListener(const CBurstListener&) = delete;
    CBurstListener& operator=(const CBurstListener&) = delete;

private:
    void News();

    const ICaptureSource& m_source;
    const Post m_post;
    const std::function<void()> m_call;
    const std::function<void()> m_onNews;
    std::atomic<bool> m_pending{false};
    uint64_t m_key = 0;
};
