#pragma once
// The window and the frame on screen. Create opens an SDL window (portrait, resizable, high-DPI
// aware) with a GL 3.3 core or GLES 3.0 context; as a runtime module its Draw (step 6 of the frame)
// renders every enabled camera by depth (overlay cameras after their base, over a depth clear), then
// the screen draw list the UI fills (draw2d.h), then presents.
//
// It reads no events: the input module's SDL source is the only event pump. It watches the window
// flags instead, and pauses the game clock (Time::Paused) while the window is minimised or has lost
// the focus it once had (a phone app sent to the background), resuming when it comes back.
//
// A phone may destroy the GL context while the app is in the background; SDL then makes a new one
// and says so (engine/core/lifecycle.h, GraphicsReset). The module drops its GL device, whose
// objects went with the old context, and starts a new one: meshes, pictures and glyph atlases keep
// their data on the CPU side and upload again when next drawn, the programs build again, so the
// next frame is the one the scene would have shown anyway. In development builds F10 destroys the
// context on purpose and makes a new one, so the whole path can be tried on desktop.
//
// Headless runs never create it; every component in components.h and particles.h works without it.
#include <filesystem>
#include <glm/vec2.hpp>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/runtime.h"
#include "engine/render/frame_pacer.h"
#include "engine/render/frame_plan.h"

struct SDL_Window;

namespace engine {

struct RenderOptions {
    int Width = 540, Height = 960;
    // Open at the largest size of Width:Height's shape that fits the display's usable area
    // (Width x Height itself where the display cannot say).
    bool FitDisplay = false;
    bool Gles = false;
    bool Vsync = true;
    // Frames a second at most while vsync does not pace them (off, refused, or granted but not
    // waiting, as on an offscreen display); 0: no cap.
    int MaxFps = 0;
    bool Hidden = false;
    // Where linked shader programs are kept between starts (render/program_cache.h); empty: none.
    std::filesystem::path ProgramCache;
};

class GlDevice;

class RenderModule : public RuntimeModule {
public:
    // Whether this build can open a window at all: false in headless-only builds
    // (SPINSHOT_HEADLESS_ONLY), whose Create always refuses.
    static bool Available();
    // Opens the window and context; nullptr and a reason on failure. The caller adds the module to
    // the runtime, last, since it draws what every other module left.
    static std::unique_ptr<RenderModule> Create(const RenderOptions& options, std::string& error);
    ~RenderModule() override;

    void Draw() override;
    // Shows a window made Hidden (sized to the display then, if FitDisplay asks).
    void Show();
    // Destroys the GL context and makes a new one, as a phone may (the development key's doing).
    // False, with the reason logged, when no new context can be made; nothing is drawn then.
    bool LoseContext();
    // Contexts this module has started with (1 at first; one more for each loss).
    int ContextGeneration() const { return _contextGeneration; }

    // Writes the last frame as a PNG (the scene is drawn again without presenting, so what is
    // written is exactly what the last Draw showed, whatever the swap did to the back buffer).
    bool Screenshot(const std::string& pngPath);
    // The last frame's pixels (RGBA rows from the top), the same picture Screenshot writes.
    bool ReadFrame(std::vector<uint8_t>& rgba, glm::ivec2& size);
    glm::ivec2 DrawableSize() const;
    DrawStats LastFrameStats() const { return _lastStats; }
    SDL_Window* Window() const { return _window; }
    bool IsGles() const { return _options.Gles; }

private:
    RenderModule() = default;
    void RenderScene();
    void WatchFocus();
    void FitToDisplay();
    void ShowFirstFrame();      // the empty frame, presented as soon as the context exists
    void SayFirstFrameShown();  // the log line startup_bench waits for, once
    // The context current now is a new one: a new device in it, the swap interval again.
    bool AdoptCurrentContext();
    bool StartDevice(std::string& error);

    RenderOptions _options;
    std::optional<FramePacer> _pacer;
    SDL_Window* _window = nullptr;
    void* _context = nullptr;
    std::unique_ptr<GlDevice> _device;
    FramePlan _plan;
    std::vector<Camera*> _order;
    DrawStats _lastStats;
    bool _shownOnce = false;
    bool _sceneShownOnce = false;  // a frame that a camera drew (the boot scene's have none)
    bool _hadFocus = false;
    bool _pausedByUs = false;
    int _contextGeneration = 1;
    int _appEvents = 0;  // the graphics-reset handler
};

// Registers the render components ("MeshRenderer", "Camera", "Light", "ParticleSystem") and asset
// types ("Material", "SkyGradient") with the type registry.
void RegisterRenderTypes();

}  // namespace engine
