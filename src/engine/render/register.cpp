/*
 * Enters the render component and asset types in TypeRegistry under text names spelled like their
 * C++ types; components and assets go through separate calls, so a new type needs the one for its
 * kind.
 */
#include "engine/core/type_registry.h"
#include "engine/render/components.h"
#include "engine/render/particles.h"
#include "engine/render/render_module.h"

namespace engine {

void RegisterRenderTypes() {
    TypeRegistry::RegisterComponent<MeshRenderer>("MeshRenderer");
    TypeRegistry::RegisterComponent<Camera>("Camera");
    TypeRegistry::RegisterComponent<Light>("Light");
    TypeRegistry::RegisterComponent<ParticleSystem>("ParticleSystem");
    TypeRegistry::RegisterComponent<AutoDeactivate>("AutoDeactivate");
    TypeRegistry::RegisterAsset<Material>("Material");
    TypeRegistry::RegisterAsset<SkyGradient>("SkyGradient");
    TypeRegistry::RegisterAsset<RadialGradient>("RadialGradient");
}

}  // namespace engine
