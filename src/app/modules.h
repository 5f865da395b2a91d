#pragma once
// The engine's modules of one run and the order they run in.
namespace engine {
class AudioModule;
class InputModule;
class PhysicsModule;
class RenderModule;
}  // namespace engine

namespace app {

// The modules start-up made for this run; the animation, rx and UI modules are the engine's own single
// instances. A headless run has no render module.
struct EngineModules {
    engine::InputModule* Input = nullptr;
    engine::PhysicsModule* Physics = nullptr;
    engine::AudioModule* Audio = nullptr;
    engine::RenderModule* Render = nullptr;
};

// Puts every module into the runtime in frame order: the whole order of the engine's per-frame hooks
// reads top to bottom in modules.cpp.
void InstallModules(const EngineModules& modules);

}  // namespace app
