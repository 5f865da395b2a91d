#include "engine/core/worker.h"

#include <SDL.h>

#include <utility>

#include "engine/core/log.h"

namespace engine {

Worker::Worker(const char* name, std::function<void()> work) : _work(std::move(work)) {
    _thread = SDL_CreateThread(&Worker::Main, name, this);
    if (_thread) return;
    // No thread to be had: the same work, only not beside anything.
    Log::Warning("no thread for \"{}\" ({}); doing it now", name, SDL_GetError());
    Main(this);
}

Worker::~Worker() {
    // A destructor must not throw: what the work threw is lost only if nobody joined.
    if (!_thread) return;
    SDL_WaitThread(_thread, nullptr);
    _thread = nullptr;
}

void Worker::Join() {
    if (_thread) SDL_WaitThread(_thread, nullptr);
    _thread = nullptr;
    if (std::exception_ptr error = std::exchange(_error, nullptr)) std::rethrow_exception(error);
}

int Worker::Main(void* self) {
    auto* w = static_cast<Worker*>(self);
    try {
        w->_work();
    } catch (...) {
        w->_error = std::current_exception();
    }
    w->_done.store(true, std::memory_order_release);
    return 0;
}

}  // namespace engine
