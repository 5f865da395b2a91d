/*
 * Loads the SDL2_mixer library at run time and fills a table of its functions, which the device
 * back end calls through. The work happens once per process: opening the file, binding each
 * function by name, then checking the major version. Whichever thread asks first does it, and the
 * result, table or error, is kept for later callers.
 */
#include "engine/audio/mixer_library.h"

#include <fmt/format.h>

#include <mutex>

#include "engine/core/shared_library.h"

namespace engine::audio_backends {

namespace {

// The file the build names (SPINSHOT_MIXER_LIBRARY): the runtime name on a desktop system, the app's
// own library on a phone.
#ifndef SPINSHOT_MIXER_LIBRARY
#define SPINSHOT_MIXER_LIBRARY "libSDL2_mixer-2.0.so.0"
#endif

// Stops at the first function that cannot be bound, so a table is handed out only when all of them
// are there.
bool Bind(const SharedLibrary& file, MixerLibrary& m, std::string& error) {
    return file.Bind(m.LinkedVersion, "Mix_Linked_Version", error) && file.Bind(m.OpenAudio, "Mix_OpenAudio", error) &&
           file.Bind(m.CloseAudio, "Mix_CloseAudio", error) && file.Bind(m.QuerySpec, "Mix_QuerySpec", error) &&
           file.Bind(m.AllocateChannels, "Mix_AllocateChannels", error) &&
           file.Bind(m.ReserveChannels, "Mix_ReserveChannels", error) &&
           file.Bind(m.GroupChannels, "Mix_GroupChannels", error) &&
           file.Bind(m.GroupOldest, "Mix_GroupOldest", error) &&
           file.Bind(m.QuickLoadRaw, "Mix_QuickLoad_RAW", error) && file.Bind(m.FreeChunk, "Mix_FreeChunk", error) &&
           file.Bind(m.PlayChannel, "Mix_PlayChannel", error) &&
           file.Bind(m.FadeInChannel, "Mix_FadeInChannel", error) &&
           file.Bind(m.FadeOutChannel, "Mix_FadeOutChannel", error) &&
           file.Bind(m.HaltChannel, "Mix_HaltChannel", error) && file.Bind(m.Volume, "Mix_Volume", error) &&
           file.Bind(m.MasterVolume, "Mix_MasterVolume", error) && file.Bind(m.Pause, "Mix_Pause", error) &&
           file.Bind(m.Resume, "Mix_Resume", error) && file.Bind(m.Paused, "Mix_Paused", error) &&
           file.Bind(m.Playing, "Mix_Playing", error) && file.Bind(m.GetChunk, "Mix_GetChunk", error);
}

const MixerLibrary* Load(std::string& error) {
    // Static because callers keep the returned pointer for as long as they use the mixer.
    static MixerLibrary library;
    const auto file = SharedLibrary::Open(SPINSHOT_MIXER_LIBRARY, error);
    if (!file || !Bind(*file, library, error)) return nullptr;
    const SDL_version* linked = library.LinkedVersion();
    // Only the major version has to match the headers: built against 2.x, any 2.x library passes
    // and a 3.0.0 is refused.
    if (!linked || linked->major != SDL_MIXER_MAJOR_VERSION) {
        error = fmt::format("{} is SDL2_mixer {}, the game needs {}.x", file->File(),
                            linked ? fmt::format("{}.{}.{}", linked->major, linked->minor, linked->patch) : "?",
                            SDL_MIXER_MAJOR_VERSION);
        return nullptr;
    }
    return &library;
}

}  // namespace

const MixerLibrary* LoadMixerLibrary(std::string& error) {
    static std::once_flag once;
    static const MixerLibrary* library = nullptr;
    static std::string why;
    // A caller arriving while another thread is loading waits here until that load ends, so none
    // sees a half-filled table.
    std::call_once(once, [] { library = Load(why); });
    // A failure is not retried; each later caller gets the first reason again. On success the
    // caller's string is left as it was.
    if (!library) error = why;
    return library;
}

}  // namespace engine::audio_backends
