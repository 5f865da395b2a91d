#include "engine/render/render_module.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <stb/stb_image_write.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "engine/core/build_flags.h"
#include "engine/core/lifecycle.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/render/draw2d.h"
#include "engine/render/gl_device.h"
#include "engine/render/window_fit.h"

namespace engine {

namespace {

// A software GL driver allocates its vertex and binning buffers for every frame and frees them at
// the end of it. By default glibc then hands the freed top of the heap back to the kernel, and the
// next frame takes a page fault for every page of it again (hundreds a frame, a third of the main
// thread's time with a few thousand cubes). Keeping up to this much freed memory makes the next
// frame reuse it. Phone drivers keep their own pools; bionic has no such setting.
void KeepFreedMemoryForTheNextFrame() {
#if defined(__GLIBC__)
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
#endif
}

// Before a window exists its frame cannot be measured: room for a desktop's title bar.
constexpr WindowFrame kTitleBarAllowance{40, 0, 0, 0};

// What a frame without a camera shows: a dark grey, not black, so "no camera" is told apart from
// "failed". The boot scene's frames, and the window's first.
constexpr glm::vec4 kNoCameraGrey(0.12f, 0.12f, 0.14f, 1.0f);

}  // namespace

bool RenderModule::Available() { return true; }

std::unique_ptr<RenderModule> RenderModule::Create(const RenderOptions& options, std::string& error) {
    KeepFreedMemoryForTheNextFrame();
    std::unique_ptr<RenderModule> m(new RenderModule());
    m->_options = options;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("SDL video does not start: ") + SDL_GetError();
        return nullptr;
    }
    Log::Info("video driver: {}", SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "(none)");

    SDL_GL_ResetAttributes();
    if (options.Gles) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    } else {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    }
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    flags |= options.Hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    glm::ivec2 size(std::max(options.Width, 1), std::max(options.Height, 1));
    SDL_Rect usable{};
    if (options.FitDisplay && SDL_GetDisplayUsableBounds(0, &usable) == 0)
        size = LargestWindowFitting({usable.w, usable.h}, kTitleBarAllowance, size, size);
    m->_window = SDL_CreateWindow("Spinshot", SDL_WINDOWPOS_CENTERED_DISPLAY(0), SDL_WINDOWPOS_CENTERED_DISPLAY(0),
                                  size.x, size.y, flags);
    if (!m->_window) {
        error = std::string("window: ") + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    if (options.FitDisplay && !options.Hidden) m->FitToDisplay();
    m->_context = SDL_GL_CreateContext(m->_window);
    if (!m->_context) {
        error = std::string(options.Gles ? "GLES 3.0" : "GL 3.3 core") + " context: " + SDL_GetError();
        return nullptr;  // the destructor closes the window
    }
    SDL_GL_MakeCurrent(m->_window, m->_context);
    // Drivers may hand out a newer version than asked for; the shaders and calls stay within the
    // one asked for, which is all a phone guarantees.
    const int version = epoxy_gl_version();
    const bool desktop = epoxy_is_desktop_gl();
    Log::Info("GL: {} | {} | GLSL {}", reinterpret_cast<const char*>(glGetString(GL_VERSION)),
              reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
              reinterpret_cast<const char*>(glGetString(GL_SHADING_LANGUAGE_VERSION)));
    if (options.Gles ? (desktop || version < 30) : (!desktop || version < 33)) {
        error = fmt::format("{} was asked for but the context is {} {}.{}", options.Gles ? "GLES 3.0" : "GL 3.3 core",
                            desktop ? "GL" : "GLES", version / 10, version % 10);
        return nullptr;
    }
    const bool vsync = SDL_GL_SetSwapInterval(options.Vsync ? 1 : 0) == 0 && options.Vsync;
    if (options.Vsync && !vsync) Log::Info("vsync is not available: {}", SDL_GetError());
    SDL_DisplayMode mode{};
    const int refresh = SDL_GetWindowDisplayMode(m->_window, &mode) == 0 ? mode.refresh_rate : 0;
    m->_pacer.emplace(options.MaxFps, vsync, refresh);
    if (m->_pacer->Capping()) Log::Info("frames capped at {} a second (no vsync)", options.MaxFps);

    if (!options.Hidden) m->ShowFirstFrame();

    m->_device = std::make_unique<GlDevice>();
    if (!m->_device->Init(options.Gles, options.ProgramCache, error)) return nullptr;
    m->_appEvents = Lifecycle::Add([module = m.get()](AppEvent e) {
        if (e == AppEvent::GraphicsReset) module->AdoptCurrentContext();
    });

    Camera::ScreenSize = glm::vec2(m->DrawableSize());
    m->_plan.Instances.reserve(4096);
    m->_order.reserve(8);
    return m;
}

void RenderModule::ShowFirstFrame() {
    // The window shows the frame a scene without a camera draws, as soon as the context can draw it
    // and before the programs are built or the assets joined: a player sees the game's window at
    // once instead of a blank one, and the menu follows a few frames later. Plain GL: no device yet.
    glClearColor(kNoCameraGrey.r, kNoCameraGrey.g, kNoCameraGrey.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    SDL_GL_SwapWindow(_window);
    SayFirstFrameShown();
}

void RenderModule::SayFirstFrameShown() {
    if (_shownOnce) return;
    _shownOnce = true;
    const glm::ivec2 size = DrawableSize();
    Log::Info("first frame shown ({}x{})", size.x, size.y);
}

RenderModule::~RenderModule() {
    Runtime::Get().RemoveModule(this);
    if (_appEvents) Lifecycle::Remove(_appEvents);
    if (_pausedByUs) Time::Paused = false;
    if (_context) {
        SDL_GL_MakeCurrent(_window, _context);
        _device.reset();
        SDL_GL_DeleteContext(_context);
    }
    if (_window) {
        SDL_DestroyWindow(_window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
}

glm::ivec2 RenderModule::DrawableSize() const {
    int w = 0, h = 0;
    if (_window) SDL_GL_GetDrawableSize(_window, &w, &h);
    return {std::max(w, 1), std::max(h, 1)};
}

void RenderModule::Show() {
    SDL_ShowWindow(_window);
    // The window's frame is known once it is shown.
    if (_options.FitDisplay) FitToDisplay();
}

void RenderModule::FitToDisplay() {
    // Now that the window exists its frame can be measured (where the system says: offscreen and
    // some window systems cannot), and the size chosen without the allowance guessed for it.
    int top = 0, left = 0, bottom = 0, right = 0;
    SDL_Rect usable{};
    const int display = std::max(SDL_GetWindowDisplayIndex(_window), 0);
    if (SDL_GetDisplayUsableBounds(display, &usable) != 0) return;
    WindowFrame frame = kTitleBarAllowance;
    if (SDL_GetWindowBordersSize(_window, &top, &left, &bottom, &right) == 0) frame = {top, left, bottom, right};
    const glm::ivec2 aspect(std::max(_options.Width, 1), std::max(_options.Height, 1));
    const glm::ivec2 size = LargestWindowFitting({usable.w, usable.h}, frame, aspect, aspect);
    SDL_SetWindowSize(_window, size.x, size.y);
    SDL_SetWindowPosition(_window, usable.x + frame.Left + (usable.w - frame.Left - frame.Right - size.x) / 2,
                          usable.y + frame.Top + (usable.h - frame.Top - frame.Bottom - size.y) / 2);
    Log::Info("window: {}x{}, the largest portrait size the display's usable {}x{} holds", size.x, size.y, usable.w,
              usable.h);
}

void RenderModule::WatchFocus() {
    const Uint32 flags = SDL_GetWindowFlags(_window);
    const bool focus = (flags & SDL_WINDOW_INPUT_FOCUS) != 0;
    const bool minimised = (flags & SDL_WINDOW_MINIMIZED) != 0;
    // A window that never had focus (hidden, offscreen, a test) is not "in the background": only
    // losing focus it had, or being minimised, pauses.
    if (focus) _hadFocus = true;
    const bool away = minimised || (_hadFocus && !focus);
    if (away && !_pausedByUs) {
        _pausedByUs = true;
        Time::Paused = true;
        Log::Info("window in the background: game clock paused");
    } else if (!away && _pausedByUs) {
        _pausedByUs = false;
        Time::Paused = false;
        Log::Info("window back: game clock resumed");
    }
}

void RenderModule::RenderScene() {
    const glm::ivec2 size = DrawableSize();
    Camera::ScreenSize = glm::vec2(size);
    _device->BeginFrame(size, static_cast<float>(Time::GameTime()));
    Camera::DrawOrder(_order);
    const LightingData light = CurrentLighting();
    if (_order.empty()) _device->Clear(&kNoCameraGrey, true);
    for (Camera* cam : _order) {
        if (cam->IsOverlay)
            _device->Clear(nullptr, true);
        else
            _device->Clear(&cam->ClearColor, true);
        _plan.Build(*cam);
        _device->DrawPlan(_plan, *cam, light);
    }
    _device->DrawScreen(ScreenDrawList());
    _device->CheckErrors("drawing the frame");
}

bool RenderModule::AdoptCurrentContext() {
    // The old context's objects went with it: none is deleted one by one.
    if (_device) _device->Abandon();
    _device.reset();
    _context = SDL_GL_GetCurrentContext();
    if (!_context) {
        Log::Error("GL context: none is current after the reset; nothing is drawn");
        return false;
    }
    SDL_GL_SetSwapInterval(_options.Vsync ? 1 : 0);  // a setting of the context, not of the window
    auto device = std::make_unique<GlDevice>();
    std::string error;
    if (!device->Init(_options.Gles, _options.ProgramCache, error)) {
        Log::Error("GL context: the new one cannot draw: {}", error);
        return false;
    }
    _device = std::move(device);
    ++_contextGeneration;
    Log::Info("GL context: number {} made; meshes, pictures and glyphs upload again as they are drawn",
              _contextGeneration);
    return true;
}

bool RenderModule::LoseContext() {
    Log::Info("GL context: destroyed on purpose (development key)");
    if (_device) _device->Abandon();
    _device.reset();
    SDL_GL_MakeCurrent(_window, nullptr);
    if (_context) SDL_GL_DeleteContext(_context);
    _context = SDL_GL_CreateContext(_window);
    if (!_context || SDL_GL_MakeCurrent(_window, _context) != 0) {
        Log::Error("GL context: no new one can be made: {}", SDL_GetError());
        return false;
    }
    // From here on as on a phone whose context did not survive the background.
    Lifecycle::Notify(AppEvent::GraphicsReset);
    return _device != nullptr;
}

void RenderModule::Draw() {
    // Development key: the context lost and made again in the middle of a run.
    if (IsDevelopmentBuild() && Input::GetKeyDown(Key::F10)) LoseContext();
    if (!_device) return;
    WatchFocus();
    _device->BuildNextProgram();
    _device->WaitForFrameBeforeLast();
    RenderScene();
    _lastStats = _device->Stats();
    _device->EndFrame();
    _device->DiscardDepth();
    SDL_GL_SwapWindow(_window);
    SayFirstFrameShown();  // a hidden window's first frame is its first drawn
    // The first picture of the game itself (the menu on a normal start): what start-up is about for
    // a player, timed by bench/startup_bench beside the first frame.
    if (!_sceneShownOnce && !_order.empty()) {
        _sceneShownOnce = true;
        Log::Info("first scene shown (frame {})", Time::FrameCount());
    }
    _device->FramePresented();
    _pacer->PresentedNow();
}

bool RenderModule::ReadFrame(std::vector<uint8_t>& rgba, glm::ivec2& size) {
    if (!_device) return false;
    RenderScene();
    size = DrawableSize();
    return _device->ReadPixels(rgba);
}

bool RenderModule::Screenshot(const std::string& pngPath) {
    std::vector<uint8_t> rgba;
    glm::ivec2 size;
    if (!ReadFrame(rgba, size)) {
        Log::Error("screenshot {}: the frame could not be read", pngPath);
        return false;
    }
    if (!stbi_write_png(pngPath.c_str(), size.x, size.y, 4, rgba.data(), size.x * 4)) {
        Log::Error("screenshot {}: the file could not be written", pngPath);
        return false;
    }
    Log::Info("screenshot {} ({}x{})", pngPath, size.x, size.y);
    return true;
}

}  // namespace engine
