#include "engine/input/sdl_source.h"

#include <SDL.h>

#include "engine/core/lifecycle.h"

namespace engine {

namespace {

// SDL asks for the app events to be handled inside its event watch, before SDL_PushEvent returns:
// on a phone, once the background event is out, the event pump may block until the app is back,
// or the process may be killed. SDL sends them from its event pump, on the main thread.
int WatchAppEvents(void*, SDL_Event* e) {
    switch (e->type) {
        case SDL_APP_WILLENTERBACKGROUND:
            Lifecycle::Notify(AppEvent::WillEnterBackground);
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            Lifecycle::Notify(AppEvent::DidEnterForeground);
            break;
        case SDL_APP_LOWMEMORY:
            Lifecycle::Notify(AppEvent::LowMemory);
            break;
        case SDL_RENDER_DEVICE_RESET:
            // A phone's EGL context did not survive the background: SDL has made a new one current.
            Lifecycle::Notify(AppEvent::GraphicsReset);
            break;
        default:
            break;
    }
    return 1;
}

}  // namespace

SdlInputSource::SdlInputSource(SDL_Window* window) : _window(window) {
    SDL_AddEventWatch(WatchAppEvents, nullptr);
    // A phone delivers fingers; the mouse events SDL makes up from them would count every press twice.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // The phone's back button is the game's to handle (one screen back, pause, leave from the menu):
    // without this SDL's activity would close on it. Other platforms ignore the hint.
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    // Typed text arrives only while text input is on; the desktop has it on from the start, a phone
    // would show its keyboard, so there the input field asks for it.
#if !defined(__ANDROID__)
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        SDL_StartTextInput();
        _textStarted = true;
    }
#endif
}

SdlInputSource::~SdlInputSource() {
    SDL_DelEventWatch(WatchAppEvents, nullptr);
    if (_textStarted && SDL_WasInit(SDL_INIT_VIDEO)) SDL_StopTextInput();
}

Key KeyFromSdl(int code, int scancode) {
    if (code >= SDLK_a && code <= SDLK_z) return static_cast<Key>(static_cast<int>(Key::A) + (code - SDLK_a));
    if (code >= SDLK_0 && code <= SDLK_9) return static_cast<Key>(static_cast<int>(Key::Digit0) + (code - SDLK_0));
    if (code >= SDLK_F1 && code <= SDLK_F12) return static_cast<Key>(static_cast<int>(Key::F1) + (code - SDLK_F1));
    switch (code) {
        case SDLK_SPACE:
            return Key::Space;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return Key::Return;
        case SDLK_ESCAPE:
        case SDLK_AC_BACK:
            return Key::Escape;  // the phone's back button
        case SDLK_BACKSPACE:
            return Key::Backspace;
        case SDLK_TAB:
            return Key::Tab;
        case SDLK_LEFT:
            return Key::Left;
        case SDLK_RIGHT:
            return Key::Right;
        case SDLK_UP:
            return Key::Up;
        case SDLK_DOWN:
            return Key::Down;
        case SDLK_MINUS:
        case SDLK_KP_MINUS:
            return Key::Minus;
        case SDLK_EQUALS:
            return Key::Equals;
        default:
            break;
    }
    return scancode == SDL_SCANCODE_AC_BACK ? Key::Escape : Key::Unknown;
}

void SdlInputSource::Poll(InputState& state) {
    glm::vec2 size(state.ScreenSize());
    if (_window) {
        int w = 0, h = 0;
        SDL_GetWindowSize(_window, &w, &h);
        if (w > 0 && h > 0) {
            state.SetScreenSize({w, h});
            size = glm::vec2(static_cast<float>(w), static_cast<float>(h));
        }
    }
    auto mouse = [](int x, int y) { return glm::vec2(static_cast<float>(x), static_cast<float>(y)); };

    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                state.RequestQuit();
                break;
            case SDL_WINDOWEVENT:
                // No release arrives for what was held when focus went elsewhere (a phone call, alt-tab).
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST || e.window.event == SDL_WINDOWEVENT_HIDDEN ||
                    e.window.event == SDL_WINDOWEVENT_MINIMIZED)
                    state.ReleaseAll();
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) Lifecycle::Notify(AppEvent::FocusLost);
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) Lifecycle::Notify(AppEvent::FocusGained);
                break;
            case SDL_APP_WILLENTERBACKGROUND:
                state.ReleaseAll();
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                if (e.button.which == SDL_TOUCH_MOUSEID) break;
                const bool down = e.type == SDL_MOUSEBUTTONDOWN;
                if (e.button.button == SDL_BUTTON_LEFT) {
                    if (down)
                        state.ContactDown(InputState::MouseContact, mouse(e.button.x, e.button.y));
                    else
                        state.ContactUp(InputState::MouseContact, mouse(e.button.x, e.button.y));
                } else if (e.button.button == SDL_BUTTON_RIGHT) {
                    state.OtherButton(1, down);
                } else if (e.button.button == SDL_BUTTON_MIDDLE) {
                    state.OtherButton(2, down);
                }
                break;
            }
            case SDL_MOUSEMOTION:
                if (e.motion.which == SDL_TOUCH_MOUSEID) break;
                if (state.IsContactDown(InputState::MouseContact))
                    state.ContactMove(InputState::MouseContact, mouse(e.motion.x, e.motion.y));
                else
                    state.Hover(mouse(e.motion.x, e.motion.y));
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) break;
                // Finger positions come normalised to the window; the game wants window pixels.
                const glm::vec2 p(e.tfinger.x * size.x, e.tfinger.y * size.y);
                // Finger ids are only unique per touch device; keep them apart from the mouse's -1.
                const int64_t id = static_cast<int64_t>(e.tfinger.fingerId & 0x7fffffffffffLL) |
                                   (static_cast<int64_t>(e.tfinger.touchId & 0xffff) << 47);
                if (e.type == SDL_FINGERDOWN)
                    state.ContactDown(id, p);
                else if (e.type == SDL_FINGERMOTION)
                    state.ContactMove(id, p);
                else
                    state.ContactUp(id, p);
                break;
            }
            case SDL_KEYDOWN:
                if (!e.key.repeat) state.KeyPressed(KeyFromSdl(e.key.keysym.sym, e.key.keysym.scancode));
                break;
            case SDL_KEYUP:
                state.KeyReleased(KeyFromSdl(e.key.keysym.sym, e.key.keysym.scancode));
                break;
            case SDL_TEXTINPUT:
                state.AppendText(e.text.text);
                break;
            default:
                break;
        }
    }
}

}  // namespace engine
