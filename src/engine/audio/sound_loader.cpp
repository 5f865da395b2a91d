/*
 * Keeps a queue of clip pointers that one worker drains, cheapest render first. Start launches the
 * worker, Finish joins it, and Stop empties the queue before joining. The lock guards the queue,
 * the clip in hand and the running flag; the thread handle and the deferral flag have no lock and
 * belong to the main thread. The queue does not own its clips, so a clip must pass through Forget
 * before it is freed.
 */
#include "engine/audio/sound_loader.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/core/process_state.h"
#include "engine/core/worker.h"

namespace engine::SoundLoader {

namespace {

struct State {
    std::mutex Lock;
    std::condition_variable Rendered;  // a clip the worker had in hand is done
    std::vector<AudioClip*> Queue;
    const AudioClip* InHand = nullptr;
    bool Running = false;  // the worker is taking clips
    std::unique_ptr<Worker> Thread;
    bool Deferred = false;
};

State& S() {
    static State s;
    return s;
}

void RenderQueue() {
    State& s = S();
    for (;;) {
        AudioClip* clip = nullptr;
        {
            std::lock_guard lock(s.Lock);
            if (s.Queue.empty()) {
                // Cleared under the same lock that found the queue empty, so once JoinIdleWorker
                // reads false the worker takes no further clip.
                s.Running = false;
                return;
            }
            // The cheapest first: the short effects a screen plays at once are ready soonest.
            auto next = std::min_element(s.Queue.begin(), s.Queue.end(), [](const AudioClip* a, const AudioClip* b) {
                return a->RenderCost() < b->RenderCost();
            });
            clip = *next;
            s.Queue.erase(next);
            s.InHand = clip;
        }
        // Rendered without the lock, so Queue and Queued need not wait for a whole render.
        clip->Render();
        {
            std::lock_guard lock(s.Lock);
            s.InHand = nullptr;
        }
        s.Rendered.notify_all();
    }
}

// The worker of an earlier Start that has run out of clips, joined.
void JoinIdleWorker() {
    State& s = S();
    bool idle = false;
    {
        std::lock_guard lock(s.Lock);
        idle = !s.Running;
    }
    if (s.Thread && idle) {
        s.Thread->Join();
        s.Thread.reset();
    }
}

}  // namespace

void SetDeferred(bool on) { S().Deferred = on; }
bool Deferred() { return S().Deferred; }

void Queue(AudioClip& clip) {
    std::lock_guard lock(S().Lock);
    S().Queue.push_back(&clip);
}

int Queued() {
    std::lock_guard lock(S().Lock);
    return static_cast<int>(S().Queue.size());
}

void Start() {
    State& s = S();
    JoinIdleWorker();
    if (s.Thread) return;
    {
        std::lock_guard lock(s.Lock);
        if (s.Queue.empty()) return;
        // Set before the thread exists: set afterwards, it could overwrite the false of a worker
        // that had already finished.
        s.Running = true;
    }
    s.Thread = std::make_unique<Worker>("sound loader", RenderQueue);
}

void Finish() {
    State& s = S();
    if (!s.Thread) return;
    s.Thread->Join();
    s.Thread.reset();
}

void Stop() {
    State& s = S();
    {
        std::lock_guard lock(s.Lock);
        s.Queue.clear();
    }
    Finish();
}

void Forget(const AudioClip& clip) {
    State& s = S();
    std::unique_lock lock(s.Lock);
    std::erase(s.Queue, &clip);
    // Waiting releases the lock, which the worker needs to clear InHand.
    s.Rendered.wait(lock, [&] { return s.InHand != &clip; });
}

namespace {
[[maybe_unused]] const bool kReset = ProcessState::Register("sound loader", [] {
    Stop();
    SetDeferred(false);
});
}  // namespace

}  // namespace engine::SoundLoader
