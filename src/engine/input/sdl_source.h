#pragma once
// The platform's input: the one place in the game that pumps SDL events. Mouse, fingers, keys,
// typed text, quit requests and the window size go into the input state; on a phone the back
// button arrives as Escape. Needs SDL's video subsystem (the render module starts it).
#include "engine/input/input_module.h"

struct SDL_Window;

namespace engine {

class SdlInputSource final : public IInputSource {
public:
    // `window` gives the screen size and the pixel scale of finger positions; without one (a test
    // that only pumps events) the state's screen size is kept.
    explicit SdlInputSource(SDL_Window* window);
    ~SdlInputSource() override;
    void Poll(InputState& state) override;

private:
    SDL_Window* _window;
    bool _textStarted = false;
};

// SDL key code to the game's keys; Key::Unknown for keys the game has no name for.
Key KeyFromSdl(int sdlKeycode, int sdlScancode);

}  // namespace engine
