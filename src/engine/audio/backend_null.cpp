/*
 * Supplies a back end that accepts every call and makes no sound, so AudioModule needs no checks
 * for a missing device.
 */
#include "engine/audio/backends.h"

namespace engine::audio_backends {

namespace {
class NullBackend final : public AudioBackend {
public:
    const char* Name() const override { return "null"; }
    void Play(const AudioClip&, float) override {}
    void SetMasterVolume(float) override {}
};
}  // namespace

std::unique_ptr<AudioBackend> MakeNull() { return std::make_unique<NullBackend>(); }

}  // namespace engine::audio_backends
