#pragma once
// Burst particle effects simulated on the CPU: pickup sparkles, splashes, debris, hit puffs. An
// effect plays when its object is enabled (the effect cache re-activates pooled effects) and its
// object deactivates itself when the last particle has died, which is what the cache waits for.
// Simulation runs in Update on game time, with or without a window.
#include <cstdint>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <span>
#include <vector>

#include "engine/render/components.h"

namespace engine {

struct Particle {
    glm::vec3 Position{0};
    glm::vec3 Velocity{0};
    float Age = 0;
    float Lifetime = 1;
    float Size = 1;  // multiplies the size over life
};

class ParticleSystem final : public Behaviour {
public:
    SPINSHOT_COMPONENT(ParticleSystem)
    ~ParticleSystem() override;

    int Count = 24;               // particles per burst
    float Speed = 4.0f;           // world units per second at birth
    float SpeedVariation = 0.4f;  // 0..1, fraction of Speed taken off at random
    float Spread = 180.0f;        // half-angle in degrees of the cone around forward; 180 is every way
    float StartRadius = 0.0f;     // born anywhere inside this sphere around the object
    glm::vec3 Gravity{0, -9.8f, 0};
    float Drag = 0.0f;               // per second
    float Lifetime = 0.8f;           // seconds
    float LifetimeVariation = 0.3f;  // 0..1
    float StartSize = 0.35f;
    float EndSize = 0.0f;
    float SizeVariation = 0.3f;  // 0..1
    glm::vec4 StartColor{1, 1, 1, 1};
    glm::vec4 EndColor{1, 1, 1, 0};
    bool PlayOnEnable = true;
    bool DeactivateWhenDone = true;
    engine::Material* Mat = nullptr;  // "particle" shader; a soft round sprite when it has no _BaseMap

    void Reflect(Reflector& r) override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    // Emits a burst of Count particles now (the previous burst's particles are dropped).
    void Play();
    void Stop() {
        _particles.clear();
        _playing = false;
    }
    bool IsPlaying() const { return _playing; }
    size_t AliveCount() const { return _particles.size(); }
    std::span<const Particle> Particles() const { return _particles; }
    // Advances the burst by dt seconds; deactivates the object when it ends.
    void Simulate(float dt);

    // Size and colour of a particle at `age` of `lifetime`.
    float SizeAt(const Particle& p) const;
    glm::vec4 ColorAt(const Particle& p) const;

    static std::span<ParticleSystem* const> Enabled() { return List().Items(); }

private:
    friend class EnabledList<ParticleSystem>;
    static EnabledList<ParticleSystem>& List();
    float Random01();
    std::vector<Particle> _particles;
    bool _playing = false;
    uint32_t _rng = 0;
    size_t _listIndex = EnabledList<ParticleSystem>::kNone;
};

// Deactivates its object a fixed time after each activation: the end of an effect made of several
// bursts (ParticleSystems below it that leave DeactivateWhenDone off), so that the effect cache sees
// the whole effect finish at once. Runs on game time.
class AutoDeactivate final : public Behaviour {
public:
    SPINSHOT_COMPONENT(AutoDeactivate)

    float After = 1;  // seconds after each activation

    void Reflect(Reflector& r) override;
    void OnEnable() override { _elapsed = 0; }
    void Update() override;

private:
    float _elapsed = 0;
};

}  // namespace engine
