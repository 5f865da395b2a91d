#include "engine/audio/audio_clip.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <glm/gtc/constants.hpp>

#include "engine/audio/audio_module.h"
#include "engine/audio/sound_loader.h"
#include "engine/core/files.h"
#include "engine/core/log.h"

namespace engine {

AudioClip::~AudioClip() {
    // The loader may have it queued, or in hand.
    SoundLoader::Forget(*this);
    // A back end may hold a converted copy keyed by this clip.
    if (AudioModule* m = AudioModule::Current()) m->Forget(*this);
}

void AudioClip::Reflect(Reflector& r) {
    r("Wave", Wave);
    r("Frequency", Frequency);
    r("EndFrequency", EndFrequency);
    r("Duration", Duration);
    r("Attack", Attack);
    r("Decay", Decay);
    r("Sustain", Sustain);
    r("Release", Release);
    r("Noise", Noise);
    r("Volume", Volume);
    r("File", File);
    if (!r.IsLoading()) return;
    const std::string problem = Validate();
    if (!problem.empty()) {
        r.Error(r.Pointer(), problem);
        return;
    }
    _origin = r.Context().File + ": " + r.Pointer() + "/File";
    if (!SoundLoader::Deferred()) {
        if (!Render()) r.Error(r.Pointer() + "/File", "cannot read \"" + File + "\"");
        return;
    }
    // A file that is missing or no WAV at all is named now, as when it renders at load; the samples
    // come later.
    if (std::string fileProblem = CheckFile(); !fileProblem.empty()) {
        r.Error(r.Pointer() + "/File", fileProblem);
        return;
    }
    _waiting.store(true, std::memory_order_release);
    SoundLoader::Queue(*this);
}

size_t AudioClip::RenderCost() const {
    if (!File.empty()) return _fileBytes / 2;
    return std::isfinite(Duration) && Duration > 0 ? static_cast<size_t>(Duration * SampleRate) : 0;
}

std::string AudioClip::Validate() const {
    if (!File.empty()) return "";
    auto finite = [](float v) { return std::isfinite(v); };
    if (!finite(Duration) || Duration <= 0 || Duration > 10) return "Duration must be in (0, 10] seconds";
    if (!finite(Frequency) || Frequency <= 0 || Frequency > 20000) return "Frequency must be in (0, 20000] Hz";
    if (!finite(EndFrequency) || EndFrequency < 0 || EndFrequency > 20000)
        return "EndFrequency must be 0 or in (0, 20000] Hz";
    for (float v : {Attack, Decay, Release})
        if (!finite(v) || v < 0) return "Attack, Decay and Release must not be negative";
    for (float v : {Sustain, Noise, Volume})
        if (!finite(v) || v < 0 || v > 1) return "Sustain, Noise and Volume must be in 0..1";
    return "";
}

namespace {

// Mono samples at `from` Hz to `to` Hz, by linear interpolation. SDL's own resampler filters with a
// windowed sinc: right for a mixer, but it took tens of milliseconds of every start for a minute of
// music at half the rate. Upsampling a game's sounds this way keeps them as they were made.
std::vector<int16_t> Resampled(const std::vector<int16_t>& in, int from, int to) {
    if (in.empty() || from <= 0 || to <= 0 || from == to) return in;
    const auto n = static_cast<size_t>(std::llround(static_cast<double>(in.size()) * to / from));
    std::vector<int16_t> out(std::max<size_t>(n, 1));
    // The read position in 32.32 fixed point: no float-to-integer call per sample.
    const uint64_t step = (static_cast<uint64_t>(from) << 32) / static_cast<uint64_t>(to);
    uint64_t at = 0;
    const size_t last = in.size() - 1;
    for (int16_t& o : out) {
        const size_t k = std::min(static_cast<size_t>(at >> 32), last);
        const float a = in[k], b = in[std::min(k + 1, last)];
        const float v = a + (b - a) * static_cast<float>(static_cast<uint32_t>(at)) * (1.0f / 4294967296.0f);
        o = static_cast<int16_t>(v + (v >= 0 ? 0.5f : -0.5f));
        at += step;
    }
    return out;
}

// Asset files name their WAVs from the top of the asset set (read through it, so from the package on
// a phone); a path from the root of the disk is read as it stands.
SDL_RWops* OpenWav(const std::string& path) {
    if (!path.empty() && path.front() == '/') return SDL_RWFromFile(path.c_str(), "rb");
    std::string error;
    SDL_RWops* stream = Files::Open(path, error);
    if (!stream) SDL_SetError("%s", error.c_str());
    return stream;
}

bool ReadWav(const std::string& path, std::vector<int16_t>& out) {
    SDL_AudioSpec format;
    Uint8* buf = nullptr;
    Uint32 len = 0;
    SDL_RWops* stream = OpenWav(path);
    if (!stream || !SDL_LoadWAV_RW(stream, 1, &format, &buf, &len)) return false;
    // SDL makes it 16-bit mono at the file's own rate; the rate is ours to change.
    SDL_AudioCVT cvt;
    bool ok = SDL_BuildAudioCVT(&cvt, format.format, format.channels, format.freq, AUDIO_S16SYS, 1, format.freq) >= 0;
    if (ok) {
        std::vector<Uint8> work(static_cast<size_t>(len) * static_cast<size_t>(std::max(1, cvt.len_mult)));
        std::copy(buf, buf + len, work.begin());
        cvt.buf = work.data();
        cvt.len = static_cast<int>(len);
        ok = cvt.needed == 0 || SDL_ConvertAudio(&cvt) == 0;
        const size_t bytes = cvt.needed ? static_cast<size_t>(cvt.len_cvt) : len;
        std::vector<int16_t> mono(bytes / 2);
        std::memcpy(mono.data(), work.data(), mono.size() * 2);
        out = Resampled(mono, format.freq, AudioClip::SampleRate);
    }
    SDL_FreeWAV(buf);
    return ok;
}

}  // namespace

std::string AudioClip::CheckFile() {
    _fileBytes = 0;
    if (File.empty()) return "";
    SDL_RWops* stream = OpenWav(File);
    if (!stream) return "cannot read \"" + File + "\"";
    char head[12] = {};
    const bool read = SDL_RWread(stream, head, 1, sizeof head) == sizeof head;
    const Sint64 size = SDL_RWsize(stream);
    SDL_RWclose(stream);
    if (!read || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0)
        return "\"" + File + "\" is not a WAV file";
    _fileBytes = size > 0 ? static_cast<size_t>(size) : 0;
    return "";
}

bool AudioClip::Render() {
    // Whatever happens below, the clip has what it will have: no longer waiting for the loader.
    struct Rendered {
        std::atomic<bool>& Waiting;
        ~Rendered() { Waiting.store(false, std::memory_order_release); }
    } rendered{_waiting};
    ++_version;
    _pcm.clear();
    if (!File.empty()) {
        if (ReadWav(File, _pcm)) return true;
        if (_origin.empty())
            Log::Error("audio clip \"{}\": cannot read \"{}\": {}", AssetName, File, SDL_GetError());
        else
            Log::Error("{}: cannot read \"{}\": {}", _origin, File, SDL_GetError());
        return false;
    }
    if (!Validate().empty()) return false;

    const int n = std::max(1, static_cast<int>(std::lround(Duration * SampleRate)));
    _pcm.resize(static_cast<size_t>(n));
    const float f0 = Frequency;
    const float f1 = EndFrequency > 0 ? EndFrequency : Frequency;
    // The envelope's parts are squeezed into the duration when the designer's add up to more.
    float attack = Attack, decay = Decay, release = Release;
    const float total = attack + decay + release;
    if (total > Duration) {
        const float k = Duration / total;
        attack *= k;
        decay *= k;
        release *= k;
    }
    // Our own generator: the shared random generator is deliberately unseeded, a sound must not be.
    uint32_t noiseState = 0x9E3779B9u;
    auto white = [&] {
        noiseState = noiseState * 1664525u + 1013904223u;
        return static_cast<float>(noiseState >> 8) / static_cast<float>(1u << 23) - 1.0f;
    };
    double phase = 0;  // in cycles
    for (int i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / SampleRate;
        const float u = static_cast<float>(i) / static_cast<float>(n);
        const float f = f0 * std::pow(f1 / f0, u);
        phase += f / SampleRate;
        const float p = static_cast<float>(phase - std::floor(phase));
        float wave = 0;
        switch (Wave) {
            case Waveform::Sine:
                wave = std::sin(p * glm::two_pi<float>());
                break;
            case Waveform::Square:
                wave = p < 0.5f ? 1.0f : -1.0f;
                break;
            case Waveform::Triangle:
                wave = 1 - 4 * std::abs(p - 0.5f);
                break;
            case Waveform::Saw:
                wave = 2 * p - 1;
                break;
            case Waveform::Noise:
                wave = white();
                break;
        }
        const float s = wave * (1 - Noise) + (Noise > 0 ? white() * Noise : 0.0f);
        float env;
        const float left = Duration - t;
        if (attack > 0 && t < attack)
            env = t / attack;
        else if (decay > 0 && t < attack + decay)
            env = 1 - (1 - Sustain) * ((t - attack) / decay);
        else
            env = Sustain;
        if (left < release) env *= std::max(0.0f, left / release);
        // The first and last samples are silent whatever the envelope says, so a shot never clicks.
        if (i == 0 || i == n - 1) env = 0;
        const float v = std::clamp(s * env * Volume, -1.0f, 1.0f);
        _pcm[static_cast<size_t>(i)] = static_cast<int16_t>(std::lround(v * 32767.0f));
    }
    return true;
}

}  // namespace engine
