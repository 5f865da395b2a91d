/*
 * Binds the tuning assets' fields to their names, checks the values after loading, and picks a
 * random item that is not yet owned. AfterLoad judges the values Reflect has bound, so it has to
 * run once they are filled in. A failed check is reported under a path made of the asset's pointer
 * and the field's name, and no check returns early, so the later ones do not depend on the earlier
 * ones passing. GetFree stands apart: it works only on its arguments and the shared random
 * generator.
 */
#include "game/core/configuration.h"

#include <algorithm>
#include <utility>

#include "engine/core/random.h"

namespace game {

// These strings are the keys in the asset files, so changing one means changing the files with it.
void ColorSchemes::Scheme::Reflect(engine::Reflector& r) {
    r("Cyllinder", Cyllinder);
    r("Obstacles", Obstacles);
    r("Cubes", Cubes);
    r("Trail", Trail);
    r("Water", Water);
    r("Skybox", Skybox);
    r("Icon", Icon);
}

void ColorSchemes::Reflect(engine::Reflector& r) {
    r("Schemes", Schemes);
    r("CylinderMaterial", CylinderMaterial);
    r("ObstacleMaterial", ObstacleMaterial);
    r("CubesMaterial", CubesMaterial);
    r("TrailMaterial", TrailMaterial);
    r("WaterMaterial", WaterMaterial);
}

void ColorSchemes::AfterLoad(engine::Reflector& r) {
    if (Schemes.empty()) r.Error(r.Pointer() + "/Schemes", "needs at least one scheme");
}

// AfterLoad spells some of these names again in its error paths; a key renamed here has to be
// renamed there too.
void Configuration::Reflect(engine::Reflector& r) {
    r("UI", UI);
    r("AnalyticsTemplate", AnalyticsTemplate);
    r("LoadingScreen", LoadingScreen);
    r("CubeTemplate", CubeTemplate);
    r("Preview", Preview);
    r("Tutorial", Tutorial);
    r("FinalPlane", FinalPlane);
    r("Players", Players);
    r("ColorSchemes", ColorSchemes);
    r("Levels", Levels);
    r("Speed", Speed);
    r("RotationSensitivity", RotationSensitivity);
    r("ControlThreshold", ControlThreshold);
    r("CubeTrail", CubeTrail);
    r("CollectCoinEffect", CollectCoinEffect);
    r("CollectMultiplierEffect", CollectMultiplierEffect);
    r("SplashEffect", SplashEffect);
    r("TntExplosionEffect", TntExplosionEffect);
    r("BulletAutoDestroy", BulletAutoDestroy);
    r("BulletHit1", BulletHit1);
    r("BulletHit2", BulletHit2);
    r("FinalCubeEffect", FinalCubeEffect);
    r("PrewarmedEffects", PrewarmedEffects);
    r("FinalCubeTemplate", FinalCubeTemplate);
    r("FinalStairYOffset", FinalStairYOffset);
    r("FinalStairDelayBetweenCubesSpawn", FinalStairDelayBetweenCubesSpawn);
    r("JumpDuration", JumpDuration);
    r("WinScreenDelay", WinScreenDelay);
    r("CollectGem", CollectGem);
    r("CollectCube", CollectCube);
    r("SteerRefusedSound", SteerRefusedSound);
    r("ShotSound", ShotSound);
    r("GateSound", GateSound);
    r("ExplosionSound", ExplosionSound);
    r("SplashSound", SplashSound);
    r("Gravity", Gravity);
    r("AmountPerGem", AmountPerGem);
    r("ForwardDistance", ForwardDistance);
    r("ForwardRaysAmount", ForwardRaysAmount);
    r("ForwardHalfSize", ForwardHalfSize);
    r("VerticalDistance", VerticalDistance);
    r("VerticalRaysAmount", VerticalRaysAmount);
    r("VerticalHalfSize", VerticalHalfSize);
    r("CameraSettings", CameraSettings);
    r("UnlockPrice", UnlockPrice);
    r("AdditionalCubesAmount", AdditionalCubesAmount);
    r("PrizeChestInterval", PrizeChestInterval);
    r("AdditionalCubeInterval", AdditionalCubeInterval);
    r("UnlockOfferLosses", UnlockOfferLosses);
    r("Bullet", Bullet);
    r("DamageBalance", DamageBalance);
    r("RateOfFireBalance", RateOfFireBalance);
    r("CollisionMask", CollisionMask);
    r("BulletSpeed", BulletSpeed);
    r("ObstacleAutoDestroyTime", ObstacleAutoDestroyTime);
    r("BulletDamage", BulletDamage);
    r("FinalAward", FinalAward);
    r("CameraStaff", CameraStaff);
    r("TestStartCube", TestStartCube);
}

void Configuration::AfterLoad(engine::Reflector& r) {
    if (Levels.empty()) r.Error(r.Pointer() + "/Levels", "needs at least one level scene name");
    // A level that names no scene would load an empty one and leave the player on it; the asset
    // database knows the set's scenes (a configuration read on its own has none to ask).
    if (engine::AssetResolver* assets = r.Context().Assets) {
        // Reports each bad name at its own index: an unknown second scene gives ".../Levels/1". An
        // empty list makes no pass here and has been reported above.
        for (std::size_t i = 0; i < Levels.size(); ++i) {
            std::string error;
            if (!assets->FindScene(Levels[i], error)) r.Error(r.Pointer() + "/Levels/" + std::to_string(i), error);
        }
    }
    // The scans spread their rays evenly from one edge to the other, which takes two rays at least.
    if (ForwardRaysAmount < 2) r.Error(r.Pointer() + "/ForwardRaysAmount", "needs at least 2 rays");
    if (VerticalRaysAmount < 2) r.Error(r.Pointer() + "/VerticalRaysAmount", "needs at least 2 rays");
    // A price below zero would pay the player for a character, and past the top of the balance.
    const std::pair<const char*, int> counts[] = {{"UnlockPrice", UnlockPrice},
                                                  {"AdditionalCubesAmount", AdditionalCubesAmount},
                                                  {"PrizeChestInterval", PrizeChestInterval},
                                                  {"AdditionalCubeInterval", AdditionalCubeInterval},
                                                  {"UnlockOfferLosses", UnlockOfferLosses}};
    // Zero passes, since it switches an offer off. The name is also the last part of the error
    // path.
    for (const auto& [name, value] : counts)
        if (value < 0) r.Error(r.Pointer() + "/" + name, "must be 0 or more");
    // Negated rather than written as < 0 so that NaN, which fails every comparison, is refused as
    // well.
    if (!(WinScreenDelay >= 0)) r.Error(r.Pointer() + "/WinScreenDelay", "must be 0 or more seconds");
}

// Counts the free positions, draws k among them, then walks to the k-th. With count 5 and received
// {1, 3} the free ones are 0, 2 and 4; k = 1 passes over 0, skips 1 and returns 2. Each test
// searches received from the start, so the cost grows with count times its length.
bool Configuration::GetFree(std::size_t count, const std::vector<int>& received, int& index) {
    auto owned = [&](std::size_t position) {
        return std::find(received.begin(), received.end(), static_cast<int>(position)) != received.end();
    };
    // Counted position by position, not as count minus received.size(): duplicates or out-of-range
    // entries in received would make that difference wrong.
    int candidates = 0;
    for (std::size_t p = 0; p < count; ++p)
        if (!owned(p)) ++candidates;
    // Also the way out for a count of 0, and it keeps the draw below from being asked for an empty
    // range.
    if (candidates == 0) {
        index = -1;
        return false;
    }
    // The k-th free position in ascending order, without building the candidate list.
    int k = engine::Random::Range(0, candidates);
    for (std::size_t p = 0; p < count; ++p) {
        if (owned(p)) continue;
        // Compares before lowering k, so k = 0 takes the first free position. Owned positions
        // never get here and use up none of k.
        if (k-- == 0) {
            index = static_cast<int>(p);
            return true;
        }
    }
    index = -1;  // not reached: k < candidates
    return false;
}

}  // namespace game
