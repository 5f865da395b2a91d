#pragma once
// Sound: one module per process, created at start. It plays clips on a back end — SDL2_mixer when a
// device opens, else a null back end that only counts — and carries on silently when audio cannot
// open (no sound card, headless runs).
//
// A windowed start opens the device after its first frame is shown: the mixer library (with its
// codecs, dozens of files) loads on a worker meanwhile, and the module plays on the null back end
// until then, so what was asked of it before (volumes, a pause, the music) carries over.
//
//     auto audio = AudioModule::Create(headless);
//     source.PlayOneShot(clip);      // overlaps earlier shots; each takes a free mixer channel
//     audio->PlayMusic(track);       // loops on a channel of its own until replaced or stopped
//     AudioListener::SetVolume(0);   // silences everything, music too, until set back
#include <cstdint>
#include <memory>
#include <string>

#include "engine/audio/audio_clip.h"
#include "engine/core/runtime.h"
#include "engine/core/type_registry.h"
#include "engine/core/worker.h"

namespace engine {

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual const char* Name() const = 0;
    virtual void Play(const AudioClip& clip, float volume) = 0;
    virtual void SetMasterVolume(float volume) = 0;  // 0..1
    virtual void Forget(const AudioClip&) {}
    // Shots sounding now (the null back end: none).
    virtual int Playing() const { return 0; }
    // The music channel: one clip looping, faded in or out over the given seconds. Shots never take
    // it, however many play at once.
    virtual void PlayMusic(const AudioClip& /*clip*/, float /*volume*/, float /*fadeSeconds*/) {}
    virtual void StopMusic(float /*fadeSeconds*/) {}
    virtual void SetMusicVolume(float /*volume*/) {}
    // The music channel is sounding (the null back end: never).
    virtual bool MusicPlaying() const { return false; }
    // Paused, the music and every shot sounding now hold where they are; resumed, they go on from
    // there. A shot started while paused plays at once, and music started while paused holds too.
    virtual void SetPaused(bool /*paused*/) {}
    // The music channel, and how many shots, are held by a pause (the null back end: none).
    virtual bool MusicPaused() const { return false; }
    virtual int PausedShots() const { return 0; }
    // Silences everything and leaves the device for the end of the process to close.
    virtual void LeaveForExit() {}
};

class AudioModule final : public RuntimeModule {
public:
    // headless: the null back end. Otherwise SDL2_mixer, falling back to null (with a log line);
    // with `deviceLater` the module starts on the null back end and opens the device when asked
    // (OpenDevice).
    static std::unique_ptr<AudioModule> Create(bool headless, bool deviceLater = false);
    ~AudioModule() override;
    // The module made last and still alive, or nullptr.
    static AudioModule* Current();

    const char* BackendName() const { return _backend->Name(); }
    bool HasDevice() const { return _hasDevice; }
    // For a module made with `deviceLater`: loads the mixer library on a worker. No frame waits for
    // it: the first LateFrame after it is there opens the device on this thread and moves onto it,
    // with the volumes, the pause and the music as they are then (a music clip sounding starts on the
    // device with its fade). Shots asked for until then are not heard. Nothing for any other module,
    // or once asked.
    void OpenDevice();
    // The library is loading and the device not open yet.
    bool DeviceOpening() const { return _opener != nullptr; }
    // Waits for the library and opens the device now (tests; a tool that needs the device at once).
    void FinishOpeningDevice();
    // Plays at `volume` (0..1) times the global volume; nothing at all while the global volume is 0,
    // nor while the clip waits for the sound loader (a late shot would sound out of place).
    void Play(const AudioClip& clip, float volume);
    // Also ends the music when it is this clip.
    void Forget(const AudioClip& clip);
    void ApplyVolume(float volume) { _backend->SetMasterVolume(volume); }
    // Shots handed to the back end since creation (what a test or a dump can check headless).
    uint64_t ShotCount() const { return _shots; }
    int PlayingCount() const { return _backend->Playing(); }
    // For a process about to end: silences every shot and leaves the sound device open for the
    // system to close, instead of waiting, as closing it does, for the audio thread to finish its
    // buffer (tens of milliseconds at every exit). Nothing plays after it, and a device not open yet
    // stays shut; the module is then destroyed as usual.
    void LeaveForExit();

    // Music: one clip at a time, looping on its own channel at MusicVolume() times the global volume.
    // While the global volume is 0 the music plays on silently, so it is where it should be when the
    // sound comes back. Asking for the clip already playing changes nothing (it does not start over);
    // another clip replaces it, faded in over `fadeSeconds`. A clip without samples stops the music.
    // A clip still waiting for the sound loader is the music from now on, silent until its samples
    // are there, and then starts (checked every frame, LateFrame), faded in as asked.
    void PlayMusic(const AudioClip& clip, float fadeSeconds = 0.5f);
    void StopMusic(float fadeSeconds = 0.5f);
    // The clip playing or waiting to (fading out: nullptr), for tests and dumps.
    const AudioClip* CurrentMusic() const { return _music; }
    // 0..1; music usually sits below the one-shots.
    void SetMusicVolume(float volume);
    float MusicVolume() const { return _musicVolume; }
    // Times a music clip was started (not counting requests for the one already playing, nor one
    // still waiting for its samples).
    uint64_t MusicStarts() const { return _musicStarts; }
    // The device's music channel is sounding (always false on the null back end).
    bool MusicPlaying() const { return _backend->MusicPlaying(); }

    // Pause: while the game stands still its sounds do too. Paused, the music and every shot
    // sounding now hold where they are, and resumed they go on from there; a shot started while
    // paused plays as usual (the tap of a control on the pause screen), and music started while
    // paused waits with the rest.
    void SetPaused(bool paused);
    bool Paused() const { return _paused; }
    // What the device holds (always nothing on the null back end).
    bool MusicPaused() const { return _backend->MusicPaused(); }
    int PausedShots() const { return _backend->PausedShots(); }
    // Opens the device once its library is there (OpenDevice), and starts the music that was waiting
    // for its samples, once they are there.
    void LateFrame() override;

private:
    AudioModule(std::unique_ptr<AudioBackend> backend, bool device, bool deviceLater);
    void StartMusic(float fadeSeconds);
    void MoveOntoDevice();
    std::unique_ptr<AudioBackend> _backend;
    bool _hasDevice = false;
    bool _deviceLater = false;  // the device is for OpenDevice() to open
    bool _leftForExit = false;
    std::unique_ptr<Worker> _opener;  // loading the mixer library (joined by the destructor)
    uint64_t _shots = 0;
    const AudioClip* _music = nullptr;
    bool _musicWaiting = false;  // _music waits for the sound loader, to start with _musicFade
    float _musicFade = 0;
    float _musicVolume = 1;
    uint64_t _musicStarts = 0;
    bool _paused = false;
    AudioModule* _previous = nullptr;
};

// The global volume of the game, 0..1 (the sound switch sets 0 or 1; full-screen ads mute it).
class AudioListener : public Behaviour {
public:
    SPINSHOT_COMPONENT(AudioListener)
    static void SetVolume(float volume);
    static float GetVolume();
};

class AudioSource : public Behaviour {
public:
    SPINSHOT_COMPONENT(AudioSource)
    float Volume = 1;  // 0..1
    bool Mute = false;
    void Reflect(Reflector& r) override;
    // Plays the clip once over whatever is playing. A null clip, a muted, inactive or disabled source,
    // or a missing audio module plays nothing.
    void PlayOneShot(const AudioClip* clip, float volumeScale = 1);
};

void RegisterAudioTypes();

}  // namespace engine
