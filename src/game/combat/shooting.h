#pragma once
// Shooting and bullets: while the finger is held in a run the character fires volleys straight ahead,
// one bullet from each of its shoot points; a bullet that strikes something is analysed in the next
// frame, one that strikes nothing ends when its lifetime runs out, and every ended bullet is parked
// in a pool for later volleys. Bullets are never destroyed during a level. The pool is filled when
// the character is made (Helper::PrewarmBullets, with as many as can be in flight at once at its rate
// of fire), so no volley of the run allocates; a volley that finds none parked still makes one, and
// the log says so.
//
// A bullet's entity goes flying (Bullet) -> ended (Bullet, Dead) -> parked (Bullet, Dead, Pooled) ->
// flying again when a volley takes it.
//
// Order in the frame: AnalyzeBulletSystem, then DestroySystem and HitSystem (which act on what it
// marked), BulletAutoDeadSystem, BulletDestroySystem, and, after the steering, ShootingSystem. So a
// hit recorded during the physics steps is analysed, its target destroyed and the bullet parked
// within one frame, before that frame's volley is fired.
//
// Damage: every hit takes the flat Configuration.BulletDamage. A launch writes the player's damage
// level's value (DamageBalance) into BulletView.Damage, which no hit reads.
#include <cstdint>
#include <glm/vec3.hpp>

#include "ecs/entity.h"
#include "ecs/systems.h"
#include "engine/core/object.h"
#include "engine/core/object_tree.h"
#include "engine/core/type_registry.h"
#include "engine/physics/physics.h"
#include "game/core/components.h"
#include "game/core/configuration.h"
#include "game/core/game_data.h"
#include "game/core/run_display.h"

namespace game {

namespace Helper {

// The most bullets a character can have in flight at once: one a shoot point for every volley fired
// within a bullet's lifetime at `rate` volleys a second. The interval's surplus carries over from
// frame to frame, so a volley can come up to a frame early and a bullet ends up to a frame late: two
// volleys beyond the lifetime's whole intervals cover both. No rate, no lifetime or no shoot point:
// none.
int BulletsInFlight(int shootPoints, float rate, float lifeTime);

// Fills the pool of the world's bullets (parked, inactive) until it holds as many as the character
// `view` can have in flight at its rate-of-fire level. Returns how many were made; none when the
// configuration has no usable bullet template.
int PrewarmBullets(ecs::World& world, const Configuration& configuration, const PlayerView& view, int rateLevel);

}  // namespace Helper

// On the root of the bullet template (Configuration.Bullet), with its rigid body and collider.
// Each physics collision (not a trigger) records what was struck in the entity's CollisionEnter,
// replacing an earlier one: of several collisions in one physics pass the last counts. The struck
// object is the other side's rigid body's object when it has one, else its collider's.
class BulletView final : public engine::Behaviour {
public:
    SPINSHOT_COMPONENT(BulletView)

    ecs::Entity Entity;                        // set by ShootingSystem when the copy is made
    float Damage = 0;                          // the damage level's value at launch; hits do not read it
    float LifeTime = 1;                        // seconds of flight before the bullet ends by itself
    engine::Ref<engine::Rigidbody> Rigidbody;  // pushed at launch, put to sleep when parked

    void Reflect(engine::Reflector& r) override;
    void OnCollisionEnter(const engine::Collision& collision) override;
};

// While Playing, for the character with Shooting: the frame time adds up in TimeFromLastShoot, and
// once it is past the interval (1 / RateOfFireBalance at the character's level) one interval is
// taken off and a volley fired. At most one volley a frame; the surplus stays. A rate that is not
// positive never fires. A volley launches one bullet at each ShootPoint, in order, along world +Z at
// BulletSpeed, reusing the first parked bullet when there is one (and making one, logged, when not).
// Reads: GameData.State, Configuration.Bullet/BulletSpeed/RateOfFireBalance/DamageBalance/ShotSound,
// PlayerRef, PlayerBalance. Writes: Shooting, the bullet entities (Bullet, Pooled and Dead taken off).
class ShootingSystem final : public ecs::IRunSystem {
public:
    void Inject(ecs::Injector& in) override {
        in(_gameData);
        in(_configuration);
        in(_display);
        in(_world);
        in(_filter);
        in(_pooled);
    }
    void Run() override;

private:
    void Volley(const PlayerView& view, const PlayerBalance& balance);
    void Launch(const glm::vec3& at, float damage);
    // A parked bullet whose object is still there, made ready to fly at `at`; or nullptr.
    BulletView* Reuse(const glm::vec3& at);

    GameData* _gameData = nullptr;
    Configuration* _configuration = nullptr;
    RunDisplay* _display = nullptr;
    ecs::World* _world = nullptr;
    ecs::Filter<ecs::Inc<Shooting, PlayerRef, PlayerBalance>>* _filter = nullptr;
    ecs::Filter<ecs::Inc<Bullet, Pooled>>* _pooled = nullptr;
    const engine::Template* _refused = nullptr;  // a bullet template without BulletView, logged once
};

// For each bullet that struck something: a destroyable struck (on the object or an ancestor) that is
// not Destroyed loses Configuration.BulletDamage of its Health and gets HitEvent, and Destroy once
// its health is 0 or less (at once when it has no Health); a coin struck itself (not through an
// ancestor) is collected. Either way the bullet ends (Dead, reason Hit) and its record goes.
class AnalyzeBulletSystem final : public ecs::IRunSystem {
public:
    void Inject(ecs::Injector& in) override {
        in(_configuration);
        in(_filter);
    }
    void Run() override;

private:
    Configuration* _configuration = nullptr;
    ecs::Filter<ecs::Inc<Bullet, CollisionEnter>>* _filter = nullptr;
};

// For each bullet in flight: the frame time comes off TimeLeft, the bullet is shown at its full size,
// and at 0 or less it ends (Dead, reason AutoDestroy).
class BulletAutoDeadSystem final : public ecs::IRunSystem {
public:
    void Inject(ecs::Injector& in) override { in(_filter); }
    void Run() override;

private:
    ecs::Filter<ecs::Inc<Bullet>, ecs::Exc<Dead>>* _filter = nullptr;
};

// Parks every ended bullet: its body put to sleep, its object deactivated, Pooled added; and shows
// where it ended, through the effect cache: BulletAutoDestroy for a bullet whose time ran out, and
// for hits BulletHit2 and BulletHit1 in turn, starting with BulletHit2 in each level.
class BulletDestroySystem final : public ecs::IRunSystem {
public:
    void Inject(ecs::Injector& in) override {
        in(_configuration);
        in(_filter);
    }
    void Run() override;

private:
    Configuration* _configuration = nullptr;
    ecs::Filter<ecs::Inc<Bullet, Dead>, ecs::Exc<Pooled>>* _filter = nullptr;
    std::uint32_t _hits = 0;  // hits parked in this level, for the alternating effect (wraps, keeping turns)
};

}  // namespace game
