// SPDX-License-Identifier: GPL-3.0-or-later
#include "decode/DecodeWorker.h"

#include "decode/DecoderTracks.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <system_error>

struct CDecodeWorker::State {
    struct Job {
        uint64_t number = 0;
        DecodeRequest request;
        std::shared_ptr<std::atomic<bool>> cancel;
    };

    std::function<void(uint64_t)> done;
    std::function<void(uint64_t, uint64_t, uint64_t)> progress;
    mutable std::mutex lock;
    std::condition_variable wake;                            // a job or the stop
    std::condition_variable finished;                        // the thread ended
    std::optional<Job> waiting;                              // guarded by lock
    std::shared_ptr<std::atomic<bool>> runningCancel;        // guarded by lock
    std::optional<std::pair<uint64_t, DecodeResult>> result; // guarded by lock
    uint64_t lastNumber = 0;                                 // guarded by lock
    std::vector<std::shared_ptr<const void>> disposals;      // guarded by lock
    bool stopping = false;                                   // guarded by lock
    bool ended = false;                                      // guarded by lock
    // Held around every callback, and by the destructor as it stops them: once it has let go,
    // no callback runs into an owner that is gone.
    std::mutex callbacks;
    bool silenced = false; // guarded by callbacks

    void Cancel() {
        if (runningCancel)
            runningCancel->store(true);
    }
};

namespace {

// What a decode gives when it cannot run at all: every stack failed with why.
DecodeResult Failed(const DecodeRequest& request, const std::string& why) {
    DecodeResult result;
    result.stacks.resize(request.stacks.size());
    for (StackOutcome& o : result.stacks) {
        o.failure = DecodeFailure::Raised;
        o.error = why;
    }
    return result;
}

} // namespace

CDecodeWorker::CDecodeWorker(std::function<void(uint64_t)> done,
                             std::function<void(uint64_t, uint64_t, uint64_t)> progress,
                             std::chrono::milliseconds stopWait)
    : m_state(std::make_shared<State>()), m_stopWait(stopWait) {
    m_state->done = std::move(done);
    m_state->progress = std::move(progress);
    try {
        m_thread = std::thread([state = m_state] { Loop(state); });
    } catch (const std::system_error&) {
        // Start answers every request at once instead.
        std::lock_guard<std::mutex> hold(m_state->lock);
        m_state->ended = true;
    }
}

CDecodeWorker::~CDecodeWorker() {
    {
        std::lock_guard<std::mutex> hold(m_state->lock);
        m_state->stopping = true;
        m_state->waiting.reset();
        m_state->Cancel();
    }
    m_state->wake.notify_one();
    {
        std::lock_guard<std::mutex> hold(m_state->callbacks);
        m_state->silenced = true;
    }
    if (!m_thread.joinable())
        return;
    bool ended = false;
    {
        std::unique_lock<std::mutex> hold(m_state->lock);
        ended = m_state->finished.wait_for(hold, m_stopWait, [this] { return m_state->ended; });
    }
    // A decoder still in the chunk in hand finishes it on its own; the state it reads goes
    // with the last reference to it.
    if (ended)
        m_thread.join();
    else
        m_thread.detach();
}

uint64_t CDecodeWorker::Start(DecodeRequest request) {
    uint64_t number = 0;
    bool threadless = false;
    {
        std::lock_guard<std::mutex> hold(m_state->lock);
        m_state->Cancel();
        number = ++m_state->lastNumber;
        threadless = !m_thread.joinable();
        if (threadless) {
            m_state->result.emplace(
                number, Failed(request, "no thread could be started to decode: the system "
                                        "has none to give"));
        } else {
            m_state->waiting =
                State::Job{number, std::move(request), std::make_shared<std::atomic<bool>>(false)};
            m_state->result.reset();
        }
    }
    if (threadless) {
        if (m_state->done)
            m_state->done(number);
        return number;
    }
    m_state->wake.notify_one();
    return number;
}

void CDecodeWorker::Cancel() {
    std::lock_guard<std::mutex> hold(m_state->lock);
    m_state->Cancel();
    m_state->waiting.reset();
    m_state->result.reset();
    // A result still on its way belongs to no decode anyone waits for.
    ++m_state->lastNumber;
}

bool CDecodeWorker::Busy() const {
    std::lock_guard<std::mutex> hold(m_state->lock);
    return m_state->waiting.has_value() ||
           (m_state->runningCancel && !m_state->runningCancel->load());
}

std::optional<std::pair<uint64_t, DecodeResult>> CDecodeWorker::TakeResult() {
    std::lock_guard<std::mutex> hold(m_state->lock);
    std::optional<std::pair<uint64_t, DecodeResult>> result = std::move(m_state->result);
    m_state->result.reset();
    return result;
}

namespace {

// The tracks of a finished decode, made here so that the window only swaps them in. Each
// stack's annotations move into its track; without the memory for all of them, none is made
// and the window makes them from the annotations.
void MakeTracks(const DecodeRequest& request, DecodeResult& result) {
    if (request.trackTexts.size() != result.stacks.size() || result.cancelled)
        return;
    std::vector<std::shared_ptr<const AnnotationTrack>> tracks;
    try {
        for (size_t j = 0; j < result.stacks.size(); ++j)
            tracks.push_back(TrackFromOutcome(request.trackTexts[j], result.stacks[j]));
    } catch (const std::bad_alloc&) {
        return;
    }
    for (StackOutcome& o : result.stacks)
        std::vector<Annotation>().swap(o.annotations);
    result.tracks = std::move(tracks);
}

} // namespace

void CDecodeWorker::Dispose(std::shared_ptr<const void> object) {
    if (!object)
        return;
    {
        std::lock_guard<std::mutex> hold(m_state->lock);
        if (m_thread.joinable() && !m_state->stopping) {
            try {
                m_state->disposals.push_back(std::move(object));
            } catch (const std::bad_alloc&) {
                return; // let go of here, then
            }
        }
    }
    m_state->wake.notify_all();
}

void CDecodeWorker::Loop(const std::shared_ptr<State>& state) {
    // Decoding is background work: when the cores are short, the window's thread and the
    // capture engine come first. Linux keeps a nice value per thread, and the library's
    // decoder threads, made from this one, inherit it. Raising one's own nice needs no
    // privilege; a refusal leaves the decode as it was.
    const auto self = static_cast<id_t>(gettid());
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, self);
    if (errno == 0)
        setpriority(PRIO_PROCESS, self, std::min(nice + kBackgroundNice, 19));
    for (;;) {
        State::Job job;
        std::vector<std::shared_ptr<const void>> drop;
        {
            std::unique_lock<std::mutex> hold(state->lock);
            state->wake.wait(hold, [&] {
                return state->stopping || state->waiting.has_value() || !state->disposals.empty();
            });
            if (state->stopping)
                break;
            drop.swap(state->disposals);
            if (state->waiting) {
                job = std::move(*state->waiting);
                state->waiting.reset();
                state->runningCancel = job.cancel;
            }
        }
        drop.clear(); // outside the lock: letting go of millions of annotations takes a while
        if (!job.cancel)
            continue; // only something to let go of

        DecodeProgress progress;
        if (state->progress)
            progress = [&state, &job](uint64_t done, uint64_t total) {
                std::lock_guard<std::mutex> hold(state->callbacks);
                if (!state->silenced)
                    state->progress(job.number, done, total);
            };
        DecodeResult result;
        try {
            result = RunDecode(job.request, job.cancel.get(), progress);
        } catch (const std::bad_alloc&) {
            result = Failed(job.request, "not enough memory to decode");
        } catch (const std::system_error& e) {
            result = Failed(job.request, std::string("the decode could not go on: ") + e.what());
        }
        MakeTracks(job.request, result);
        bool deliver = false;
        {
            std::lock_guard<std::mutex> hold(state->lock);
            state->runningCancel.reset();
            deliver = !result.cancelled && !job.cancel->load() && job.number == state->lastNumber &&
                      !state->stopping;
            if (deliver)
                state->result.emplace(job.number, std::move(result));
        }
        // The capture goes with the job; a new one may be waiting already.
        job.request = DecodeRequest{};
        if (deliver && state->done) {
            std::lock_guard<std::mutex> hold(state->callbacks);
            if (!state->silenced)
                state->done(job.number);
        }
    }
    std::lock_guard<std::mutex> hold(state->lock);
    state->ended = true;
    state->finished.notify_all();
}
