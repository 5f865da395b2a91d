/*
 * Wraps SDL's library loading so that failures come back as text in `error`, which successful
 * calls leave untouched.
 */
#include "engine/core/shared_library.h"

#include <SDL.h>
#include <fmt/format.h>

namespace engine {

std::optional<SharedLibrary> SharedLibrary::Open(const std::string& file, std::string& error) {
    void* handle = SDL_LoadObject(file.c_str());
    if (!handle) {
        error = fmt::format("cannot open the library {}: {}", file, SDL_GetError());
        return std::nullopt;
    }
    // The private constructor is reached only past the null check, so Find has a non-null handle.
    return SharedLibrary(handle, file);
}

void* SharedLibrary::Find(const char* symbol, std::string& error) const {
    void* address = SDL_LoadFunction(_handle, symbol);
    if (!address) error = fmt::format("the library {} has no {}", _file, symbol);
    return address;
}

}  // namespace engine
