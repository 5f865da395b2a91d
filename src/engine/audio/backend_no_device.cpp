// Headless-only builds (SPINSHOT_HEADLESS_ONLY) compile this in place of backend_sdl_mixer.cpp and link
// no mixer: there is no sound device back end, so every run plays on the null back end.
#include "engine/audio/backends.h"
#include "engine/core/log.h"

namespace engine::audio_backends {

std::unique_ptr<AudioBackend> MakeSdlMixer() {
    Log::Info("audio: this build has no sound device back end; playing silently");
    return nullptr;
}

void PrepareSdlMixer() {}

}  // namespace engine::audio_backends
