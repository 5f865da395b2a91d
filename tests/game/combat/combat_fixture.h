#pragma once
// The character with its guns on the track fixture, and a bullet template as the shipped one is
// built: a light body without gravity and a sphere collider, on a layer of its own.
#include <vector>

#include "game/combat/destruction.h"
#include "game/combat/shooting.h"
#include "game/core/balance_asset.h"
#include "game/core/track_fixture.h"

namespace combat_test {

constexpr int kBulletLayer = 7;

class CombatTest : public track_test::TrackTest {
protected:
    CombatTest() {
        engine::SceneObject& root = *bulletTemplate.Root;
        root.Layer = kBulletLayer;
        auto& body = root.AddComponent<engine::Rigidbody>();
        body.Mass = 0.05f;
        body.UseGravity = false;
        root.AddComponent<engine::SphereCollider>().Radius = 0.2f;
        auto& view = root.AddComponent<game::BulletView>();
        view.LifeTime = 1;
        view.Rigidbody = &body;
    }

    void SetUp() override {
        TrackTest::SetUp();
        rate.Value = {5};  // a volley every 0.2 s
        damage.Value = {1, 2, 3};
        configuration.Bullet = &bulletTemplate;
        configuration.RateOfFireBalance = &rate;
        configuration.DamageBalance = &damage;
        configuration.BulletSpeed = 30;
    }

    // The character at the top of the cylinder at depth `z`, with `guns` shoot points side by side
    // 0.8 above its feet (at a one-unit cube's upper part), firing (Shooting primed to fire in the next frame).
    ecs::Entity Hero(int guns = 2, float z = 0) {
        engine::SceneObject& body = OnTrack("Hero", 90, z);
        auto& view = body.AddComponent<game::PlayerView>();
        for (int g = 0; g < guns; ++g) {
            engine::SceneObject& point = Child("ShootPoint", body);
            point.GetTransform().SetLocalPosition({guns == 1 ? 0.0f : (g == 0 ? -0.4f : 0.4f), 0.8f, 0.8f});
            view.ShootPoint.push_back(&point.GetTransform());
        }
        ecs::Entity hero = world->NewEntity();
        hero.Get<game::PlayerRef>().view = &view;
        hero.Get<game::Polar>() = game::Polar{90, 3, z};
        hero.Get<game::PlayerBalance>() = game::PlayerBalance{0, 0};
        hero.Get<game::Shooting>().TimeFromLastShoot = game::Helper::ShotInterval(rate.GetValue(0));
        view.Entity = hero;
        return hero;
    }

    // Bullet entities in each stage of their cycle.
    int Bullets() { return Count<game::Bullet>(); }
    int Flying() { return Bullets() - Count<game::Bullet, game::Dead>(); }
    int Parked() { return Count<game::Bullet, game::Pooled>(); }

    // The bullets' objects now in the scene.
    std::vector<game::BulletView*> Views() {
        std::vector<game::BulletView*> views;
        auto& f = world->GetFilter<ecs::Inc<game::Bullet>>();
        for (auto i : f)
            if (game::BulletView* v = f.Get1(i).BulletView.Get()) views.push_back(v);
        return views;
    }

    engine::Template bulletTemplate = game_test::MakeTemplate("Bullet");
    game::BalanceAsset rate, damage;
};

}  // namespace combat_test
