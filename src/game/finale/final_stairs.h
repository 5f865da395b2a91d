#pragma once
// The finale: at the finish line the cubes shot in the run come back as a staircase that builds
// itself in front of the character while the run screen's kill counter counts down; beyond it the
// award object stands with its zones. Past the last stair the character stops, the finish cameras
// take over, its figure jumps onto the zone the kill count chose, the run's coins are multiplied by
// that zone's award and the run is won.
//
// CreateFinalAwardSystem runs right after CheckWinSystem, StopWhenReachLastCubeSystem two places
// later (see the frame's list).
#include "ecs/systems.h"
#include "game/core/components.h"
#include "game/core/configuration.h"
#include "game/core/game_data.h"
#include "game/core/run_display.h"

namespace game {

namespace Helper {

inline constexpr int MaxFinalStairs = 47;

// Stairs built for `kills` cubes shot: half of them, at most MaxFinalStairs (none for 0 or 1).
int FinalStairCount(int kills);

// The zone a run with `kills` cubes shot lands on: one zone per ten kills, the last zone for every
// count beyond; 0 when the award has no zones.
int FinalAwardIndex(int kills, int zoneCount);

// The run's money after landing on a zone: `money` plus `award` times `money`, the product rounded
// to the nearest integer with ties to even (0.5 x 5 adds 2). Held at the largest int rather than
// wrapping round on an absurd award.
int AwardedMoney(int money, float award);

}  // namespace Helper

// Builds the finale once, on CreateFinalAwardEvent: the award object beyond the final point, the
// staircase (one stair per two kills, turned round the axis to the character's angle), and the zone.
// Reads GameData.KilledCubes, FinalPoint, Player; Configuration.FinalAward, FinalCubeTemplate,
// FinalStair*, TestStartCube (development builds only). Writes GameData.FinalAward, AwardIndex,
// LastCubePosition (and KilledCubes for the test value); the run screen's kill counter, counted down
// as the stairs appear. Destroys every CreateFinalAwardEvent.
class CreateFinalAwardSystem final : public ecs::IRunSystem {
public:
    void Inject(ecs::Injector& in) override {
        in(_gameData);
        in(_configuration);
        in(_display);
        in(_events);
    }
    void Run() override;

private:
    void Build();

    GameData* _gameData = nullptr;
    Configuration* _configuration = nullptr;
    RunDisplay* _display = nullptr;
    ecs::Filter<ecs::Inc<CreateFinalAwardEvent>>* _events = nullptr;
};

// Once the running character passes the last stair in FinalAnimation: the finish camera sequence
// plays, the character stops (no Moving, Gravitable or Polar: its root stays put, and its animation
// runs no more, so the jump lands in a stand), hides its guns and its figure (PlayerView.Skin)
// jumps onto the chosen zone in JumpDuration seconds. On landing the money is multiplied
// (Helper::AwardedMoney) and Win is posted.
class StopWhenReachLastCubeSystem final : public ecs::IRunSystem {
public:
    void Inject(ecs::Injector& in) override {
        in(_gameData);
        in(_configuration);
        in(_world);
        in(_player);
    }
    void Run() override;

private:
    void Jump(const ecs::Entity& entity, PlayerView& player);

    GameData* _gameData = nullptr;
    Configuration* _configuration = nullptr;
    ecs::World* _world = nullptr;
    ecs::Filter<ecs::Inc<PlayerRef, Moving>>* _player = nullptr;
};

}  // namespace game
