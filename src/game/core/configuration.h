#pragma once
// Configuration: the tuning asset that carries every designer value and template of the game (one per
// boot scene and per level scene), and ColorSchemes, the colour-scheme asset it refers to.
//
// Defaults are those of a newly made asset; the shipped values live in assets/configuration.json.
// Units: lengths in world units (the cylinder's radius is 3), angles in degrees, times in seconds of
// game time unless a comment says real time, screen distances in pixels of the actual screen.
//
// Field kinds: `engine::Template*` is a template object (copied with Instantiate; the comment names the
// component its root carries). Pictures (textures, sprites: any asset that is an engine::ImageSource)
// and the tuning assets of the camera, balance and level-generation subsystems are `engine::Asset*`
// references by asset name; the subsystem that reads one casts it to its own type.
#include <cstddef>
#include <cstdint>
#include <glm/vec4.hpp>
#include <iterator>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/core/object_tree.h"
#include "engine/core/reflect.h"
#include "engine/render/material.h"

namespace game {

class ColorSchemes final : public engine::Asset {
public:
    struct Scheme {
        glm::vec4 Cyllinder{1, 1, 1, 1};  // spelled with a double l, as in every asset file
        glm::vec4 Obstacles{1, 1, 1, 1};
        glm::vec4 Cubes{1, 1, 1, 1};
        glm::vec4 Trail{1, 1, 1, 1};
        glm::vec4 Water{1, 1, 1, 1};      // the water under the track; its alpha is the water's
        engine::Asset* Skybox = nullptr;  // picture: the sky background of this scheme
        engine::Asset* Icon = nullptr;    // picture: the scheme in the skin and prize screens

        void Reflect(engine::Reflector& r);
    };

    std::vector<Scheme> Schemes;
    std::vector<engine::Material*> CylinderMaterial;  // base colour set to the scheme's Cyllinder
    std::vector<engine::Material*> ObstacleMaterial;  // ... to Obstacles
    std::vector<engine::Material*> CubesMaterial;     // ... to Cubes
    std::vector<engine::Material*> TrailMaterial;     // ... to Trail
    std::vector<engine::Material*> WaterMaterial;     // ... to Water

    void Reflect(engine::Reflector& r) override;
    // Refuses an asset without schemes: level set-up picks one by index.
    void AfterLoad(engine::Reflector& r) override;
};

class Configuration final : public engine::Asset {
public:
    engine::Template* UI = nullptr;                 // UI: the screen root
    engine::Template* AnalyticsTemplate = nullptr;  // sdk::AnalyticsSettings: the analytics settings object
    engine::Template* LoadingScreen = nullptr;      // LoadingScreen: the loading cover
    engine::Template* CubeTemplate = nullptr;       // Collectable: a cube (development command)
    engine::Template* Preview = nullptr;            // the preview object
    engine::Template* Tutorial = nullptr;           // TutorialView: the first level's overlay
    engine::Template* FinalPlane = nullptr;         // FinalPlane: the backdrop plane
    std::vector<engine::Template*> Players;         // PlayerView: the characters, by character index
    game::ColorSchemes* ColorSchemes = nullptr;
    std::vector<std::string> Levels;  // level scene names in playing order
    float Speed = 1;                  // forward speed along the axis, units per second
    float RotationSensitivity = 10;   // degrees turned by a drag across the whole screen width
    int ControlThreshold = 10;        // pixels of drag the steering ignores (the dead band)
    engine::Template* CubeTrail = nullptr;
    engine::Template* CollectCoinEffect = nullptr;
    engine::Template* CollectMultiplierEffect = nullptr;
    engine::Template* SplashEffect = nullptr;
    engine::Template* TntExplosionEffect = nullptr;
    engine::Template* BulletAutoDestroy = nullptr;
    engine::Template* BulletHit1 = nullptr;
    engine::Template* BulletHit2 = nullptr;
    engine::Template* FinalCubeEffect = nullptr;
    int PrewarmedEffects = 0;  // idle copies of each effect from CollectCoinEffect on, made at level start
    engine::Template* FinalCubeTemplate = nullptr;  // FinalCube: a cube of the final staircase
    float FinalStairYOffset = 0.3f;                 // units each stair rises above the one before
    float FinalStairDelayBetweenCubesSpawn = 0.2f;  // seconds between two stairs appearing
    float JumpDuration = 2;                         // seconds of the finale's jump onto the award zone
    float WinScreenDelay = 0;  // game seconds the landing is seen before the win screen's panel comes
    engine::AudioClip* CollectGem = nullptr;
    engine::AudioClip* CollectCube = nullptr;
    engine::AudioClip* SteerRefusedSound = nullptr;  // played when a drag is refused by a wall at the side
    engine::AudioClip* ShotSound = nullptr;          // played once per volley fired
    engine::AudioClip* GateSound = nullptr;          // played at every multiplier gate picked up
    engine::AudioClip* ExplosionSound = nullptr;     // played when a crate or an enemy blows up
    engine::AudioClip* SplashSound = nullptr;        // played when the character falls into the water
    float Gravity = 3;                               // units per second loose objects sink where no ground is (a speed)
    int AmountPerGem = 5;                            // coins a coin pickup adds
    float ForwardDistance = 0.4f;                    // units the obstacle scan's rays reach
    int ForwardRaysAmount = 3;                       // rays per row and column of each scan grid (at least 2)
    float ForwardHalfSize = 0.45f;                   // units from a scan grid's centre to its edge
    float VerticalDistance = 0.3f;                   // units of probe depth: the rays end half of it below an object
    int VerticalRaysAmount = 2;                      // rays per row and column of a probe grid (at least 2)
    float VerticalHalfSize = 0.3f;                   // units from a probe grid's centre to its edge
    engine::Asset* CameraSettings = nullptr;         // CameraSettings: camera presets
    int UnlockPrice = 500;                           // coins a new character costs in the skin screen
    int AdditionalCubesAmount = 50;                  // cubes the extra-cube offer grants
    // When the offer screens open, in levels counted from 1 (0: never). The prize chests follow the
    // win screen of every PrizeChestInterval-th level; the extra-cube offer holds the finish of every
    // AdditionalCubeInterval-th level; the skip-level offer replaces the lose screen once one level
    // has been lost UnlockOfferLosses times in a row.
    int PrizeChestInterval = 0;
    int AdditionalCubeInterval = 0;
    int UnlockOfferLosses = 0;
    engine::Template* Bullet = nullptr;          // BulletView: a bullet
    engine::Asset* DamageBalance = nullptr;      // BalanceAsset: damage by upgrade level
    engine::Asset* RateOfFireBalance = nullptr;  // BalanceAsset: volleys per second by upgrade level
    std::uint32_t CollisionMask = 0;             // layer mask: bit n set hits layer n
    float BulletSpeed = 0;                       // units per second a bullet leaves at, along +Z
    float ObstacleAutoDestroyTime = 10;          // seconds the remains of a destroyed object stay
    float BulletDamage = 1;                      // health one bullet hit takes
    engine::Template* FinalAward = nullptr;      // FinalAward: the award zones
    engine::Template* CameraStaff = nullptr;     // CameraStaff: the camera rig
    int TestStartCube = -1;                      // development builds: > 0 replaces the kill count

    void Reflect(engine::Reflector& r) override;
    // Refuses, at load, values a frame would index with: an empty level list, ray grids of fewer than
    // two rays per row; and negative counts of cubes or levels in the offer settings.
    void AfterLoad(engine::Reflector& r) override;

    // Picks, uniformly at random, a position 0 .. count-1 of a collection of `count` items that is not
    // in `received`. Returns false and sets `index` to -1 when every position is taken. Allocates
    // nothing and reads nothing from the store.
    static bool GetFree(std::size_t count, const std::vector<int>& received, int& index);
    template <class Collection>
    static bool GetFree(const Collection& collection, const std::vector<int>& received, int& index) {
        return GetFree(static_cast<std::size_t>(std::size(collection)), received, index);
    }
};

}  // namespace game
