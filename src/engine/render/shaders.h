#pragma once
// GLSL sources of the built-in shaders, written once for GL 3.3 core and GLES 3.0: the device puts
// the version header and one of the SHADER_* defines in front.
namespace engine::shaders {
extern const char* const MeshVertex;
extern const char* const MeshFragment;
extern const char* const ParticleVertex;
extern const char* const ParticleFragment;
extern const char* const ScreenVertex;
extern const char* const ScreenFragment;
extern const char* const ErrorFragment;
}  // namespace engine::shaders
