#pragma once
// A shared library opened while the game runs, for one whose own dependencies cost too much to load
// before the first frame (SDL2_mixer pulls in dozens of codec libraries). Opened through SDL's
// loader, so the same on a phone, where the file is one of the app's own libraries. What it brings
// stays out of the process's global symbol scope, so the libraries opened after it (the GL driver's)
// do not search through them.
//
//     std::string error;
//     auto mixer = SharedLibrary::Open("libSDL2_mixer-2.0.so.0", error);
//     decltype(&Mix_OpenAudio) openAudio = nullptr;
//     if (!mixer || !mixer->Bind(openAudio, "Mix_OpenAudio", error)) Log::Warning("{}", error);
//
// Never closed: a thread the library started (the audio device's) may outlive every owner, and code
// that is unloaded under a running thread crashes the process on its way out.
#include <optional>
#include <string>
#include <utility>

namespace engine {

class SharedLibrary {
public:
    // The library, or nullopt with `error` naming the file and the loader's reason. Any thread.
    static std::optional<SharedLibrary> Open(const std::string& file, std::string& error);

    // The address of `symbol`, or nullptr with `error` naming it and the file.
    void* Find(const char* symbol, std::string& error) const;
    // Points `function` at `symbol`; false (and `function` null) when the library has no such symbol.
    template <class Function>
    bool Bind(Function*& function, const char* symbol, std::string& error) const {
        function = reinterpret_cast<Function*>(Find(symbol, error));
        return function != nullptr;
    }

    const std::string& File() const { return _file; }

private:
    SharedLibrary(void* handle, std::string file) : _handle(handle), _file(std::move(file)) {}
    void* _handle;
    std::string _file;
};

}  // namespace engine
