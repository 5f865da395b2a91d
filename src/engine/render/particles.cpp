/*
 * Runs one burst of particles per system on the CPU. Play fills the particle vector from the
 * object's current transform, and Update feeds the frame's delta to Simulate, which ages, moves
 * and erases particles until none is left. SizeAt and ColorAt derive a particle's look from its
 * age alone, so nothing visual is stored per step. Enabled systems sit in one static list, and
 * each keeps its own slot index for leaving it.
 */
#include "engine/render/particles.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

#include "engine/core/time.h"

namespace engine {

EnabledList<ParticleSystem>& ParticleSystem::List() {
    static EnabledList<ParticleSystem> list;
    return list;
}

// The list holds raw pointers, so a destroyed system has to leave it.
ParticleSystem::~ParticleSystem() { List().Remove(this, _listIndex, false); }

void ParticleSystem::Reflect(Reflector& r) {
    r("Count", Count);
    r("Speed", Speed);
    r("SpeedVariation", SpeedVariation);
    r("Spread", Spread);
    r("StartRadius", StartRadius);
    r("Gravity", Gravity);
    r("Drag", Drag);
    r("Lifetime", Lifetime);
    r("LifetimeVariation", LifetimeVariation);
    r("StartSize", StartSize);
    r("EndSize", EndSize);
    r("SizeVariation", SizeVariation);
    r("StartColor", StartColor);
    r("EndColor", EndColor);
    r("PlayOnEnable", PlayOnEnable);
    r("DeactivateWhenDone", DeactivateWhenDone);
    r("Material", Mat);
}

void ParticleSystem::OnEnable() {
    List().Add(this, _listIndex);
    if (PlayOnEnable) Play();
}

void ParticleSystem::OnDisable() {
    List().Remove(this, _listIndex, false);
    _particles.clear();
    _playing = false;
}

void ParticleSystem::Update() { Simulate(Time::Delta()); }

float ParticleSystem::Random01() {
    // A private generator: effects must not draw from the shared one, or a replay's level layout
    // would depend on how many sparkles were shown.
    _rng ^= _rng << 13;
    // Xorshift maps zero to zero forever, so the state must be non-zero before the first draw;
    // Play sees to that.
    _rng ^= _rng >> 17;
    _rng ^= _rng << 5;
    // The top 24 bits fit a float exactly, so the result stays below 1: at most 16777215/16777216.
    return static_cast<float>(_rng >> 8) * (1.0f / 16777216.0f);
}

void ParticleSystem::Play() {
    // Seeded at the first burst only; later bursts continue the sequence and so differ from each
    // other.
    if (_rng == 0) {
        static uint32_t seeds = 0x9e3779b9u;
        seeds = seeds * 1664525u + 1013904223u;
        _rng = seeds | 1u;
    }
    const int n = std::max(Count, 0);
    _particles.clear();
    _particles.reserve(static_cast<size_t>(n));
    const Transform& t = GetTransform();
    const glm::vec3 origin = t.Position();
    const glm::quat rotation = t.Rotation();
    // A Spread of 180 gives -1, the whole sphere; 90 gives 0, the half around forward.
    const float cosSpread = std::cos(glm::radians(std::clamp(Spread, 0.0f, 180.0f)));
    for (int i = 0; i < n; ++i) {
        // Uniform over the spherical cap around +Z: cos(theta) uniform in [cosSpread, 1].
        const float z = 1.0f - Random01() * (1.0f - cosSpread);
        const float phi = Random01() * glm::two_pi<float>();
        const float s = std::sqrt(std::max(0.0f, 1.0f - z * z));
        const glm::vec3 dir = rotation * glm::vec3(s * std::cos(phi), s * std::sin(phi), z);
        Particle p;
        // Positions are in world space, so a burst stays behind when its object moves.
        p.Position = origin + dir * (StartRadius * Random01());
        p.Velocity = dir * Speed * (1.0f - std::clamp(SpeedVariation, 0.0f, 1.0f) * Random01());
        // The floor keeps the division by Lifetime in SizeAt and ColorAt away from zero.
        p.Lifetime = std::max(1e-3f, Lifetime * (1.0f - std::clamp(LifetimeVariation, 0.0f, 1.0f) * Random01()));
        p.Size = 1.0f - std::clamp(SizeVariation, 0.0f, 1.0f) * Random01();
        _particles.push_back(p);
    }
    _playing = true;
}

void ParticleSystem::Simulate(float dt) {
    if (!_playing) return;
    if (dt > 0) {
        // The exponential makes drag independent of the frame rate: two steps of dt/2 damp exactly
        // as much as one of dt.
        const float damping = Drag > 0 ? std::exp(-Drag * dt) : 1.0f;
        for (Particle& p : _particles) {
            p.Age += dt;
            p.Velocity = p.Velocity * damping + Gravity * dt;
            p.Position += p.Velocity * dt;
        }
        std::erase_if(_particles, [](const Particle& p) { return p.Age >= p.Lifetime; });
    }
    // Outside the dt test, so a burst with a Count of 0 ends even on a step without time.
    if (_particles.empty()) {
        _playing = false;
        if (DeactivateWhenDone) GetSceneObject().SetActive(false);
    }
}

float ParticleSystem::SizeAt(const Particle& p) const {
    // With the default sizes, age 0.4 of lifetime 0.8 gives k = 0.5 and 0.175 times the particle's
    // own Size.
    const float k = std::clamp(p.Age / p.Lifetime, 0.0f, 1.0f);
    return (StartSize + (EndSize - StartSize) * k) * p.Size;
}

glm::vec4 ParticleSystem::ColorAt(const Particle& p) const {
    const float k = std::clamp(p.Age / p.Lifetime, 0.0f, 1.0f);
    return glm::mix(StartColor, EndColor, k);
}

void AutoDeactivate::Reflect(Reflector& r) { r("After", After); }

void AutoDeactivate::Update() {
    _elapsed += Time::Delta();
    if (_elapsed >= After) GetSceneObject().SetActive(false);
}

}  // namespace engine
