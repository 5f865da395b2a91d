// Null back end of the window and the frame on screen. Headless-only builds (SPINSHOT_HEADLESS_ONLY)
// compile it in place of render_module.cpp, gl_device.cpp and shaders.cpp, and link no GL: no window
// can open, so every run is headless. The render components work as in every build.
#include "engine/core/runtime.h"
#include "engine/render/components.h"
#include "engine/render/gl_device.h"
#include "engine/render/render_module.h"

namespace engine {

bool RenderModule::Available() { return false; }

std::unique_ptr<RenderModule> RenderModule::Create(const RenderOptions& /*options*/, std::string& error) {
    error = "this build has no renderer (built with SPINSHOT_HEADLESS_ONLY)";
    return nullptr;
}

// No module is ever made; the members are defined because the class declares them.
RenderModule::~RenderModule() { Runtime::Get().RemoveModule(this); }
GlDevice::~GlDevice() = default;
void RenderModule::Draw() {}
void RenderModule::Show() {}
bool RenderModule::LoseContext() { return false; }
bool RenderModule::ReadFrame(std::vector<uint8_t>& /*rgba*/, glm::ivec2& /*size*/) { return false; }
bool RenderModule::Screenshot(const std::string& /*pngPath*/) { return false; }
glm::ivec2 RenderModule::DrawableSize() const { return glm::ivec2(Camera::ScreenSize); }

}  // namespace engine
