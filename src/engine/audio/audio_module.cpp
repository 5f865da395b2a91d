/*
 * Keeps one audio back end and the state a back end cannot carry over: the volumes, the pause and
 * the current music clip. Calls update that state and go on to whichever back end is in place, so
 * the null one can be swapped for the device midway. LateFrame drives what has to wait, first the
 * move onto the device, then music whose samples have become ready. The global volume lives
 * outside the module and is applied to every back end it takes on.
 */
#include "engine/audio/audio_module.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/backends.h"
#include "engine/core/log.h"
#include "engine/core/process_state.h"

namespace engine {

namespace {
AudioModule* g_current = nullptr;
float g_volume = 1;
// Makes any fade usable by a back end: 12 becomes 10, -1 becomes 0, and NaN or infinity becomes 0,
// a cut without a fade.
float FadeSeconds(float s) { return std::isfinite(s) ? std::clamp(s, 0.0f, 10.0f) : 0.0f; }
}  // namespace

std::unique_ptr<AudioModule> AudioModule::Create(bool headless, bool deviceLater) {
    // Headless wins, so OpenDevice does nothing on a headless module even if a later device was
    // asked for.
    deviceLater = deviceLater && !headless;
    std::unique_ptr<AudioBackend> backend;
    if (!headless && !deviceLater) backend = audio_backends::MakeSdlMixer();
    // Taken before the null back end fills the gap, or it would count as a device.
    const bool device = backend != nullptr;
    if (!backend) backend = audio_backends::MakeNull();
    return std::unique_ptr<AudioModule>(new AudioModule(std::move(backend), device, deviceLater));
}

AudioModule::AudioModule(std::unique_ptr<AudioBackend> backend, bool device, bool deviceLater)
    : _backend(std::move(backend)), _hasDevice(device), _deviceLater(deviceLater), _previous(g_current) {
    g_current = this;
    _backend->SetMasterVolume(g_volume);
}

AudioModule::~AudioModule() {
    if (g_current == this) g_current = _previous;
}

void AudioModule::OpenDevice() {
    if (!_deviceLater) return;
    // Cleared so that a second call cannot start another worker.
    _deviceLater = false;
    _opener = std::make_unique<Worker>("mixer loader", [] { audio_backends::PrepareSdlMixer(); });
}

void AudioModule::FinishOpeningDevice() {
    if (_opener) MoveOntoDevice();
}

void AudioModule::LeaveForExit() {
    // With this cleared a later OpenDevice does nothing, and _leftForExit stops a load already
    // under way from ending in an open device.
    _deviceLater = false;
    _leftForExit = true;
    _backend->LeaveForExit();
}

void AudioModule::MoveOntoDevice() {
    _opener->Join();
    // Resetting comes before the early returns, so a device that fails to open is not tried again
    // on the next frame.
    _opener.reset();
    if (_leftForExit) return;
    std::unique_ptr<AudioBackend> device = audio_backends::MakeSdlMixer();
    if (!device) return;  // said why in the log; silent from here on, as a start without a device
    // The null back end held no sound, so nothing is lost with it.
    _backend = std::move(device);
    _hasDevice = true;
    _backend->SetMasterVolume(g_volume);
    _backend->SetMusicVolume(_musicVolume);
    // The pause goes before the music, because the device back end holds music it starts only when
    // it already knows it is paused.
    if (_paused) _backend->SetPaused(true);
    // Goes straight to the back end, not through StartMusic, so the same music is not counted
    // twice. A clip still waiting is left to LateFrame.
    if (_music && !_musicWaiting) _backend->PlayMusic(*_music, _musicVolume, FadeSeconds(_musicFade));
}

AudioModule* AudioModule::Current() { return g_current; }

void AudioModule::Play(const AudioClip& clip, float volume) {
    // At volume 0 nothing starts: a shot must not sound later when the volume comes back.
    if (g_volume <= 0 || !(volume > 0) || clip.Waiting()) return;
    ++_shots;
    _backend->Play(clip, std::min(volume, 1.0f));
}

// _music does not own its clip, so the pointer is dropped here along with the back end's copy.
void AudioModule::Forget(const AudioClip& clip) {
    if (_music == &clip) {
        _music = nullptr;
        _musicWaiting = false;
    }
    _backend->Forget(clip);
}

void AudioModule::PlayMusic(const AudioClip& clip, float fadeSeconds) {
    if (_music == &clip) return;
    if (!clip.Waiting() && clip.Pcm().empty()) {
        StopMusic(fadeSeconds);
        return;
    }
    // What plays now makes way at once, not when the new samples are there (a clip that is ready
    // replaces it on the device's music channel itself).
    if (_music && !_musicWaiting && clip.Waiting()) _backend->StopMusic(FadeSeconds(fadeSeconds));
    _music = &clip;
    _musicWaiting = clip.Waiting();
    if (!_musicWaiting)
        StartMusic(fadeSeconds);
    else
        _musicFade = fadeSeconds;
}

void AudioModule::StartMusic(float fadeSeconds) {
    ++_musicStarts;
    _musicFade = fadeSeconds;
    _backend->PlayMusic(*_music, _musicVolume, FadeSeconds(fadeSeconds));
}

void AudioModule::LateFrame() {
    if (_opener && _opener->Done() && !_leftForExit) MoveOntoDevice();
    // _musicWaiting is true only while _music is set, so testing it first keeps the null pointer
    // from being read.
    if (!_musicWaiting || _music->Waiting()) return;
    _musicWaiting = false;
    // Rendered into nothing (its file went bad since the load, already logged): no music.
    if (_music->Pcm().empty())
        _music = nullptr;
    else
        StartMusic(_musicFade);
}

void AudioModule::StopMusic(float fadeSeconds) {
    if (!_music) return;
    // Read before the flags are cleared. A waiting clip never reached the back end, and PlayMusic
    // already stopped the one before it.
    const bool sounding = !_musicWaiting;
    _music = nullptr;
    _musicWaiting = false;
    if (sounding) _backend->StopMusic(FadeSeconds(fadeSeconds));
}

void AudioModule::SetMusicVolume(float volume) {
    // std::clamp lets NaN through, hence the separate test: 1.7 becomes 1, but NaN and infinity
    // become 0.
    _musicVolume = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
    _backend->SetMusicVolume(_musicVolume);
}

void AudioModule::SetPaused(bool paused) {
    if (paused == _paused) return;
    _paused = paused;
    _backend->SetPaused(paused);
}

void AudioListener::SetVolume(float volume) {
    // Stored even when no module exists; the next one applies it in its constructor.
    g_volume = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
    if (g_current) g_current->ApplyVolume(g_volume);
}

float AudioListener::GetVolume() { return g_volume; }

void AudioSource::Reflect(Reflector& r) {
    r("Volume", Volume);
    r("Mute", Mute);
}

void AudioSource::PlayOneShot(const AudioClip* clip, float volumeScale) {
    if (!clip || Mute || !IsActiveAndEnabled()) return;
    AudioModule* m = AudioModule::Current();
    if (!m) return;
    // Volume 0.8 with a scale of 0.5 plays at 0.4; with a scale of 2 the product is 1.6, which
    // Play caps at 1.
    m->Play(*clip, std::clamp(Volume, 0.0f, 1.0f) * std::max(0.0f, volumeScale));
}

void RegisterAudioTypes() {
    TypeRegistry::RegisterComponent<AudioSource>("AudioSource");
    TypeRegistry::RegisterComponent<AudioListener>("AudioListener");
    TypeRegistry::RegisterAsset<AudioClip>("AudioClip");
}

namespace {
[[maybe_unused]] const bool kReset = ProcessState::Register("global volume", [] { AudioListener::SetVolume(1); });
}  // namespace

}  // namespace engine
