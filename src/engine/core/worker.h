#pragma once
// Work on a thread of its own: started when the worker is made, joined by Join() or the destructor.
// The threads are SDL's, so on a phone they are attached to the Java VM (file reads from the
// package go through it) and SDL's per-thread state goes with them when they end. An exception the
// work throws is carried to the thread that joins and thrown again there.
//
//     engine::Worker loader("assets", [&] { loaded = LoadAll(); });
//     OpenWindow();      // on this thread meanwhile
//     loader.Join();     // the work is done, and what it wrote is visible here
//
// The work must touch nothing the calling thread uses until the join; sharing is the caller's to
// arrange (see engine/audio/sound_loader.h for a worker that shares a queue).
#include <atomic>
#include <exception>
#include <functional>

struct SDL_Thread;

namespace engine {

class Worker {
public:
    Worker(const char* name, std::function<void()> work);
    ~Worker();
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // Waits for the work to end; throws what it threw. Joining again does nothing.
    void Join();
    // The work has ended (returned or thrown): a Join() now does not wait. For a frame that looks
    // each time whether the work is there yet, and never waits for it.
    bool Done() const { return _done.load(std::memory_order_acquire); }

private:
    static int Main(void* self);
    std::function<void()> _work;
    std::exception_ptr _error;
    SDL_Thread* _thread = nullptr;
    std::atomic<bool> _done{false};
};

}  // namespace engine
