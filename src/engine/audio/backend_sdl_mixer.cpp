#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/audio/backends.h"
#include "engine/audio/mixer_library.h"
#include "engine/core/log.h"

namespace engine::audio_backends {

namespace {

// Enough channels for a volley of shots, coins and a boom at once on a phone, plus the music's.
constexpr int kChannels = 24;
// Channel 0 is reserved for music: Mix_PlayChannel(-1) never picks it, and the shots' group, which
// the oldest-shot eviction searches, leaves it out.
constexpr int kMusicChannel = 0;
constexpr int kShotGroup = 1;

int Mixer(float volume) { return static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME)); }
int Millis(float seconds) { return static_cast<int>(std::lround(std::max(0.0f, seconds) * 1000)); }

class SdlMixerBackend final : public AudioBackend {
public:
    explicit SdlMixerBackend(const MixerLibrary& mix) : _mix(mix) {}
    ~SdlMixerBackend() override {
        if (!_open) return;  // a device that never opened has nothing to close
        // Halted channels hold no chunk, so the audio thread, still running when the device is
        // left open for the exit, reads none of the memory freed here.
        _mix.HaltChannel(-1);
        for (auto& [clip, c] : _chunks) _mix.FreeChunk(c.Chunk);
        _chunks.clear();
        if (_leftForExit) return;
        _mix.CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    void LeaveForExit() override {
        if (!_open) return;
        _mix.HaltChannel(-1);
        _leftForExit = true;
    }

    bool Open() {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            Log::Warning("audio: no audio subsystem ({}); carrying on silent", SDL_GetError());
            return false;
        }
        if (_mix.OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
            Log::Warning("audio: no device ({}); carrying on silent", SDL_GetError());
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return false;
        }
        _open = true;
        _mix.QuerySpec(&_freq, &_format, &_channels);
        _mix.AllocateChannels(kChannels);
        _mix.ReserveChannels(kMusicChannel + 1);
        _mix.GroupChannels(kMusicChannel + 1, kChannels - 1, kShotGroup);
        Log::Info("audio: {} Hz, {} channels, driver {}", _freq, _channels,
                  SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "?");
        return true;
    }

    const char* Name() const override { return "sdl_mixer"; }

    void Play(const AudioClip& clip, float volume) override {
        if (_leftForExit) return;
        Mix_Chunk* chunk = ChunkFor(clip);
        if (!chunk) return;
        int ch = _mix.PlayChannel(-1, chunk, 0);
        if (ch < 0) {
            // Every channel busy: the oldest shot makes way, a new sound matters more.
            const int oldest = _mix.GroupOldest(kShotGroup);
            if (oldest >= 0) {
                _mix.HaltChannel(oldest);
                ch = _mix.PlayChannel(oldest, chunk, 0);
            }
        }
        if (ch >= 0) _mix.Volume(ch, Mixer(volume));
    }

    void SetMasterVolume(float volume) override { _mix.MasterVolume(Mixer(volume)); }

    void PlayMusic(const AudioClip& clip, float volume, float fadeSeconds) override {
        Mix_Chunk* chunk = ChunkFor(clip);
        if (!chunk) return;
        _mix.HaltChannel(kMusicChannel);
        _mix.Volume(kMusicChannel, Mixer(volume));
        if (_mix.FadeInChannel(kMusicChannel, chunk, -1, Millis(fadeSeconds)) < 0)
            Log::Warning("audio: cannot start the music \"{}\": {}", clip.AssetName, SDL_GetError());
        else if (_paused)
            _mix.Pause(kMusicChannel);  // starting a channel clears its pause
    }

    void StopMusic(float fadeSeconds) override {
        if (fadeSeconds > 0)
            _mix.FadeOutChannel(kMusicChannel, Millis(fadeSeconds));
        else
            _mix.HaltChannel(kMusicChannel);
    }

    void SetMusicVolume(float volume) override { _mix.Volume(kMusicChannel, Mixer(volume)); }

    bool MusicPlaying() const override { return _mix.Playing(kMusicChannel) != 0; }

    // Only what sounds now is paused (Mix_Pause skips idle channels), so a shot started while paused
    // takes an idle channel and plays; resuming lets every held channel go on where it stopped.
    void SetPaused(bool paused) override {
        _paused = paused;
        if (paused)
            _mix.Pause(-1);
        else
            _mix.Resume(-1);
    }
    bool MusicPaused() const override { return _mix.Playing(kMusicChannel) && _mix.Paused(kMusicChannel); }
    int PausedShots() const override {
        int held = 0;
        for (int i = kMusicChannel + 1; i < kChannels; ++i)
            if (_mix.Playing(i) && _mix.Paused(i)) ++held;
        return held;
    }

    void Forget(const AudioClip& clip) override {
        auto it = _chunks.find(&clip);
        if (it == _chunks.end()) return;
        // A channel may still be reading it.
        for (int i = 0; i < kChannels; ++i)
            if (_mix.GetChunk(i) == it->second.Chunk) _mix.HaltChannel(i);
        _mix.FreeChunk(it->second.Chunk);
        _chunks.erase(it);
    }

    // Shots only: the music channel is not one.
    int Playing() const override { return _mix.Playing(-1) - (_mix.Playing(kMusicChannel) ? 1 : 0); }

private:
    struct Converted {
        std::vector<Uint8> Data;
        Mix_Chunk* Chunk = nullptr;
        uint32_t Version = 0;
    };

    // The clip's mono 16-bit PCM in the device's format, made on its first play and kept.
    Mix_Chunk* ChunkFor(const AudioClip& clip) {
        auto it = _chunks.find(&clip);
        if (it != _chunks.end() && it->second.Version == clip.Version()) return it->second.Chunk;
        if (it != _chunks.end()) Forget(clip);
        const auto& pcm = clip.Pcm();
        if (pcm.empty()) return nullptr;
        SDL_AudioCVT cvt;
        if (SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, 1, AudioClip::SampleRate, _format, static_cast<Uint8>(_channels),
                              _freq) < 0) {
            Log::Error("audio: cannot convert clip \"{}\": {}", clip.AssetName, SDL_GetError());
            return nullptr;
        }
        Converted c;
        const size_t bytes = pcm.size() * sizeof(int16_t);
        c.Data.resize(bytes * static_cast<size_t>(std::max(1, cvt.len_mult)));
        std::memcpy(c.Data.data(), pcm.data(), bytes);
        size_t outBytes = bytes;
        if (cvt.needed) {
            cvt.buf = c.Data.data();
            cvt.len = static_cast<int>(bytes);
            if (SDL_ConvertAudio(&cvt) != 0) return nullptr;
            outBytes = static_cast<size_t>(cvt.len_cvt);
        }
        c.Data.resize(outBytes);
        c.Chunk = _mix.QuickLoadRaw(c.Data.data(), static_cast<Uint32>(c.Data.size()));
        if (!c.Chunk) return nullptr;
        c.Version = clip.Version();
        Mix_Chunk* chunk = c.Chunk;
        _chunks.emplace(&clip, std::move(c));  // the vector's buffer does not move with it
        return chunk;
    }

    const MixerLibrary& _mix;
    std::unordered_map<const AudioClip*, Converted> _chunks;
    bool _open = false;
    bool _leftForExit = false;
    bool _paused = false;
    int _freq = 0;
    Uint16 _format = 0;
    int _channels = 0;
};

}  // namespace

void PrepareSdlMixer() {
    std::string error;  // kept with the library's table, for MakeSdlMixer to say
    LoadMixerLibrary(error);
}

std::unique_ptr<AudioBackend> MakeSdlMixer() {
    std::string error;
    const MixerLibrary* mix = LoadMixerLibrary(error);
    if (!mix) {
        Log::Warning("audio: {}; carrying on silent", error);
        return nullptr;
    }
    auto b = std::make_unique<SdlMixerBackend>(*mix);
    if (!b->Open()) return nullptr;
    return b;
}

}  // namespace engine::audio_backends
