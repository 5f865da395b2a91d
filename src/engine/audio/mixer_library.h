#pragma once
// SDL2_mixer, opened when the sound device first opens instead of with the program: the library and
// the codecs it depends on (dozens of files on a desktop system) would otherwise load before main and
// delay the first frame, and every library opened after them would search their symbols. The game
// calls it only through this table, so nothing links to it.
#include <SDL_mixer.h>

#include <string>

namespace engine::audio_backends {

struct MixerLibrary {
    decltype(&Mix_Linked_Version) LinkedVersion = nullptr;
    decltype(&Mix_OpenAudio) OpenAudio = nullptr;
    decltype(&Mix_CloseAudio) CloseAudio = nullptr;
    decltype(&Mix_QuerySpec) QuerySpec = nullptr;
    decltype(&Mix_AllocateChannels) AllocateChannels = nullptr;
    decltype(&Mix_ReserveChannels) ReserveChannels = nullptr;
    decltype(&Mix_GroupChannels) GroupChannels = nullptr;
    decltype(&Mix_GroupOldest) GroupOldest = nullptr;
    decltype(&Mix_QuickLoad_RAW) QuickLoadRaw = nullptr;
    decltype(&Mix_FreeChunk) FreeChunk = nullptr;
    decltype(&Mix_PlayChannel) PlayChannel = nullptr;
    decltype(&Mix_FadeInChannel) FadeInChannel = nullptr;
    decltype(&Mix_FadeOutChannel) FadeOutChannel = nullptr;
    decltype(&Mix_HaltChannel) HaltChannel = nullptr;
    decltype(&Mix_Volume) Volume = nullptr;
    decltype(&Mix_MasterVolume) MasterVolume = nullptr;
    decltype(&Mix_Pause) Pause = nullptr;
    decltype(&Mix_Resume) Resume = nullptr;
    decltype(&Mix_Paused) Paused = nullptr;
    decltype(&Mix_Playing) Playing = nullptr;
    decltype(&Mix_GetChunk) GetChunk = nullptr;
};

// The library with every function above, opened once a process from whichever thread asks first
// (a later call waits for that one and gives its answer); the table lives until the process ends.
// nullptr when the file or one of its functions is missing, or it is not the major version the game
// was built against, with `error` saying which.
const MixerLibrary* LoadMixerLibrary(std::string& error);

}  // namespace engine::audio_backends
