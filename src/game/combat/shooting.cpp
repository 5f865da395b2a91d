#include "game/combat/shooting.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "ecs/world.h"
#include "engine/core/log.h"
#include "engine/core/object_tree.h"
#include "engine/core/time.h"
#include "game/core/balance_asset.h"
#include "game/core/cylinder_object.h"
#include "game/core/effect_cache.h"

namespace game {
namespace {

// A new bullet with its entity, at `at`; nullptr when the configuration has no usable template.
BulletView* MakeBullet(ecs::World& world, const Configuration& configuration, const glm::vec3& at) {
    const engine::Template* bullet = configuration.Bullet;
    if (!bullet || !bullet->Root) return nullptr;
    engine::SceneObject& copy = engine::Instantiate(*bullet->Root, at, glm::quat(1, 0, 0, 0));
    BulletView* view = copy.GetComponent<BulletView>();
    if (!view) {
        engine::Log::Error("ShootingSystem: the bullet template \"{}\" has no BulletView", copy.Name);
        engine::Destroy(copy);
        return nullptr;
    }
    view->Entity = world.NewEntity();
    view->Entity.Get<Bullet>().BulletView = view;
    return view;
}

}  // namespace

// ---- the pool ----

int Helper::BulletsInFlight(int shootPoints, float rate, float lifeTime) {
    if (shootPoints <= 0 || !(rate > 0) || !(lifeTime > 0)) return 0;
    // A rate too high to count is a volley every frame, which the pool grows to in play.
    const double volleys = std::floor(static_cast<double>(lifeTime) * rate) + 2;
    return static_cast<int>(std::min(volleys * shootPoints, 4096.0));
}

int Helper::PrewarmBullets(ecs::World& world, const Configuration& configuration, const PlayerView& view,
                           int rateLevel) {
    const engine::Template* bullet = configuration.Bullet;
    const BulletView* model = bullet && bullet->Root ? bullet->Root->GetComponent<BulletView>() : nullptr;
    if (!model) return 0;
    const float rate = BalanceAsset::ValueOf(configuration.RateOfFireBalance, rateLevel);
    const int wanted = BulletsInFlight(static_cast<int>(view.ShootPoint.size()), rate, model->LifeTime);
    auto& bullets = world.GetFilter<ecs::Inc<Bullet>>();
    int made = 0;
    for (int have = bullets.GetEntitiesCount(); have + made < wanted; ++made) {
        BulletView* parked = MakeBullet(world, configuration, glm::vec3(0));
        if (!parked) break;
        parked->Entity.Get<Dead>();
        parked->Entity.Get<Pooled>();
        parked->GetSceneObject().SetActive(false);
    }
    return made;
}

// ---- BulletView ----

void BulletView::Reflect(engine::Reflector& r) {
    r("LifeTime", LifeTime);
    r("Rigidbody", Rigidbody);
}

void BulletView::OnCollisionEnter(const engine::Collision& collision) {
    if (!Entity.IsAlive() || !collision.Object) return;
    Entity.Get<CollisionEnter>().gameObject = collision.Object;
}

// ---- ShootingSystem ----

void ShootingSystem::Run() {
    if (_gameData->State != States::Playing) return;
    const float dt = engine::Time::Delta();
    for (auto i : *_filter) {
        Shooting& shooting = _filter->Get1(i);
        const PlayerBalance& balance = _filter->Get3(i);
        shooting.TimeFromLastShoot += dt;
        const float rate = BalanceAsset::ValueOf(_configuration->RateOfFireBalance, balance.RateOfFire);
        // No rate is an endless interval: the time adds up and nothing is ever fired.
        if (!(rate > 0)) continue;
        const float interval = Helper::ShotInterval(rate);
        if (!(shooting.TimeFromLastShoot > interval)) continue;
        shooting.TimeFromLastShoot -= interval;
        if (const PlayerView* view = _filter->Get2(i).view.Get()) Volley(*view, balance);
    }
}

void ShootingSystem::Volley(const PlayerView& view, const PlayerBalance& balance) {
    if (view.ShootPoint.empty()) return;
    const float damage = BalanceAsset::ValueOf(_configuration->DamageBalance, balance.Damage);
    for (const auto& point : view.ShootPoint)
        if (const engine::Transform* at = point.Get()) Launch(at->Position(), damage);
    if (_display) _display->PlayOneShot(_configuration->ShotSound);
}

void ShootingSystem::Launch(const glm::vec3& at, float damage) {
    BulletView* view = Reuse(at);
    if (!view) {
        // Said once: a volley every few frames would repeat it all run long.
        if (_configuration->Bullet == _refused) return;
        view = MakeBullet(*_world, *_configuration, at);
        if (!view) {
            _refused = _configuration->Bullet;
            return;
        }
        // The pool was filled for the character's rate of fire when it was made; more in flight
        // than that (a faster rate set in play, a character made without it) costs a copy now.
        engine::Log::Info("ShootingSystem: no parked bullet for this volley, one more made in play");
    }
    view->Entity.Get<Bullet>().TimeLeft = view->LifeTime;
    // Straight down the run, whichever way the character is turned around the axis.
    if (engine::Rigidbody* body = view->Rigidbody.Get())
        body->AddForce(glm::vec3(0, 0, _configuration->BulletSpeed), engine::ForceMode::VelocityChange);
    view->Damage = damage;
}

BulletView* ShootingSystem::Reuse(const glm::vec3& at) {
    // The pool's membership changes only when the walks of this frame end, so a bullet taken earlier
    // in this volley is still listed: the first one still Pooled is the first free one.
    for (auto i : *_pooled) {
        const ecs::Entity bullet = _pooled->GetEntity(i);
        if (!bullet.Has<Pooled>()) continue;
        BulletView* view = _pooled->Get1(i).BulletView.Get();
        if (!view) {
            // Its object went (destroyed by hand): the record of a bullet that no longer exists.
            bullet.Destroy();
            continue;
        }
        bullet.Del<Pooled>();
        bullet.Del<Dead>();
        engine::SceneObject& object = view->GetSceneObject();
        object.GetTransform().SetPositionAndRotation(at, glm::quat(1, 0, 0, 0));
        object.SetActive(true);
        return view;
    }
    return nullptr;
}

// ---- AnalyzeBulletSystem ----

void AnalyzeBulletSystem::Run() {
    for (auto i : *_filter) {
        const ecs::Entity bullet = _filter->GetEntity(i);
        if (const engine::SceneObject* hit = _filter->Get2(i).gameObject.Get()) {
            const Destroyable* target = hit->GetComponentInParent<Destroyable>();
            const ecs::Entity entity = target ? target->Entity : ecs::Entity{};
            if (entity.IsAlive() && !entity.Has<Destroyed>()) {
                if (entity.Has<Health>()) {
                    float& health = entity.Get<Health>().value;
                    health -= _configuration->BulletDamage;
                    if (health <= 0) entity.Get<Destroy>();
                    entity.Get<HitEvent>();
                } else {
                    entity.Get<Destroy>();
                }
            }
            if (const Coin* coin = hit->GetComponent<Coin>(); coin && coin->Entity.IsAlive())
                coin->Entity.Get<Collect>();
        }
        bullet.Get<Dead>().Reason = DeadReason::Hit;
        bullet.Del<CollisionEnter>();
    }
}

// ---- BulletAutoDeadSystem ----

void BulletAutoDeadSystem::Run() {
    const float dt = engine::Time::Delta();
    for (auto i : *_filter) {
        Bullet& bullet = _filter->Get1(i);
        bullet.TimeLeft -= dt;
        if (BulletView* view = bullet.BulletView.Get()) view->GetTransform().SetLocalScale(glm::vec3(1));
        if (bullet.TimeLeft <= 0) _filter->GetEntity(i).Get<Dead>().Reason = DeadReason::AutoDestroy;
    }
}

// ---- BulletDestroySystem ----

void BulletDestroySystem::Run() {
    for (auto i : *_filter) {
        const ecs::Entity entity = _filter->GetEntity(i);
        const DeadReason reason = _filter->Get2(i).Reason;
        entity.Get<Pooled>();
        BulletView* view = _filter->Get1(i).BulletView.Get();
        if (!view) continue;
        engine::SceneObject& object = view->GetSceneObject();
        const glm::vec3 position = object.GetTransform().Position();
        const glm::quat rotation = object.GetTransform().Rotation();
        if (engine::Rigidbody* body = view->Rigidbody.Get()) body->Sleep();
        object.SetActive(false);

        const engine::Template* effect = nullptr;
        if (reason == DeadReason::AutoDestroy) {
            effect = _configuration->BulletAutoDestroy;
        } else {
            ++_hits;
            effect = _hits % 2 == 1 ? _configuration->BulletHit2 : _configuration->BulletHit1;
        }
        Helper::SpawnCached(effect, position, rotation);
    }
}

}  // namespace game
