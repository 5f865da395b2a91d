#pragma once
// The audio back ends, one file each; AudioModule::Create picks one.
#include <memory>

#include "engine/audio/audio_module.h"

namespace engine::audio_backends {

std::unique_ptr<AudioBackend> MakeNull();
// nullptr (after a log line saying why) when no device opens.
std::unique_ptr<AudioBackend> MakeSdlMixer();
// Loads what MakeSdlMixer needs (the mixer library), so that it only opens the device; any thread.
void PrepareSdlMixer();

}  // namespace engine::audio_backends
