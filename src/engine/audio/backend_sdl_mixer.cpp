#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "engine/audio/backends.h"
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
    ~SdlMixerBackend() override {
        if (!_open) return;  // a device that never opened has nothing to close
        // Halted channels hold no chunk, so the audio thread, still running when the device is
        // left open for the exit, reads none of the memory freed here.
        Mix_HaltChannel(-1);
        for (auto& [clip, c] : _chunks) Mix_FreeChunk(c.Chunk);
        _chunks.clear();
        if (_leftForExit) return;
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    void LeaveForExit() override {
        if (!_open) return;
        Mix_HaltChannel(-1);
        _leftForExit = true;
    }

    bool Open() {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            Log::Warning("audio: no audio subsystem ({}); carrying on silent", SDL_GetError());
            return false;
        }
        if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
            Log::Warning("audio: no device ({}); carrying on silent", Mix_GetError());
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return false;
        }
        _open = true;
        Mix_QuerySpec(&_freq, &_format, &_channels);
        Mix_AllocateChannels(kChannels);
        Mix_ReserveChannels(kMusicChannel + 1);
        Mix_GroupChannels(kMusicChannel + 1, kChannels - 1, kShotGroup);
        Log::Info("audio: {} Hz, {} channels, driver {}", _freq, _channels,
                  SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "?");
        return true;
    }

    const char* Name() const override { return "sdl_mixer"; }

    void Play(const AudioClip& clip, float volume) override {
        if (_leftForExit) return;
        Mix_Chunk* chunk = ChunkFor(clip);
        if (!chunk) return;
        int ch = Mix_PlayChannel(-1, chunk, 0);
        if (ch < 0) {
            // Every channel busy: the oldest shot makes way, a new sound matters more.
            const int oldest = Mix_GroupOldest(kShotGroup);
            if (oldest >= 0) {
                Mix_HaltChannel(oldest);
                ch = Mix_PlayChannel(oldest, chunk, 0);
            }
        }
        if (ch >= 0) Mix_Volume(ch, Mixer(volume));
    }

    void SetMasterVolume(float volume) override { Mix_MasterVolume(Mixer(volume)); }

    void PlayMusic(const AudioClip& clip, float volume, float fadeSeconds) override {
        Mix_Chunk* chunk = ChunkFor(clip);
        if (!chunk) return;
        Mix_HaltChannel(kMusicChannel);
        Mix_Volume(kMusicChannel, Mixer(volume));
        if (Mix_FadeInChannel(kMusicChannel, chunk, -1, Millis(fadeSeconds)) < 0)
            Log::Warning("audio: cannot start the music \"{}\": {}", clip.AssetName, Mix_GetError());
        else if (_paused)
            Mix_Pause(kMusicChannel);  // starting a channel clears its pause
    }

    void StopMusic(float fadeSeconds) override {
        if (fadeSeconds > 0)
            Mix_FadeOutChannel(kMusicChannel, Millis(fadeSeconds));
        else
            Mix_HaltChannel(kMusicChannel);
    }

    void SetMusicVolume(float volume) override { Mix_Volume(kMusicChannel, Mixer(volume)); }

    bool MusicPlaying() const override { return Mix_Playing(kMusicChannel) != 0; }

    // Only what sounds now is paused (Mix_Pause skips idle channels), so a shot started while paused
    // takes an idle channel and plays; resuming lets every held channel go on where it stopped.
    void SetPaused(bool paused) override {
        _paused = paused;
        if (paused)
            Mix_Pause(-1);
        else
            Mix_Resume(-1);
    }
    bool MusicPaused() const override { return Mix_Playing(kMusicChannel) && Mix_Paused(kMusicChannel); }
    int PausedShots() const override {
        int held = 0;
        for (int i = kMusicChannel + 1; i < kChannels; ++i)
            if (Mix_Playing(i) && Mix_Paused(i)) ++held;
        return held;
    }

    void Forget(const AudioClip& clip) override {
        auto it = _chunks.find(&clip);
        if (it == _chunks.end()) return;
        // A channel may still be reading it.
        for (int i = 0; i < kChannels; ++i)
            if (Mix_GetChunk(i) == it->second.Chunk) Mix_HaltChannel(i);
        Mix_FreeChunk(it->second.Chunk);
        _chunks.erase(it);
    }

    // Shots only: the music channel is not one.
    int Playing() const override { return Mix_Playing(-1) - (Mix_Playing(kMusicChannel) ? 1 : 0); }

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
        c.Chunk = Mix_QuickLoad_RAW(c.Data.data(), static_cast<Uint32>(c.Data.size()));
        if (!c.Chunk) return nullptr;
        c.Version = clip.Version();
        Mix_Chunk* chunk = c.Chunk;
        _chunks.emplace(&clip, std::move(c));  // the vector's buffer does not move with it
        return chunk;
    }

    std::unordered_map<const AudioClip*, Converted> _chunks;
    bool _open = false;
    bool _leftForExit = false;
    bool _paused = false;
    int _freq = 0;
    Uint16 _format = 0;
    int _channels = 0;
};

}  // namespace

std::unique_ptr<AudioBackend> MakeSdlMixer() {
    auto b = std::make_unique<SdlMixerBackend>();
    if (!b->Open()) return nullptr;
    return b;
}

}  // namespace engine::audio_backends
