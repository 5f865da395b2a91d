#pragma once
// Shared by the motion tests: a fresh runtime, clocks, input and registry per test, a level's worth of
// shared state (world, GameData, Configuration) and a frame group built from the systems under test.
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <string>

#include "ecs/systems.h"
#include "ecs/world.h"
#include "engine/core/process_state.h"
#include "engine/core/runtime.h"
#include "engine/core/scene_object.h"
#include "engine/core/services.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "game/core/components.h"
#include "game/core/configuration.h"
#include "game/core/game_data.h"
#include "game/core/test_helpers.h"
#include "sdk/haptic.h"

namespace motion_test {

using game_test::ExpectNear;

class MotionTest : public ::testing::Test {
protected:
    void SetUp() override { engine::ProcessState::ResetAll(); }
    void TearDown() override {
        systems.reset();
        world.Destroy();
        engine::ProcessState::ResetAll();
    }

    static engine::SceneObject& Object(const std::string& name, const glm::vec3& position = {0, 0, 0},
                                       engine::Transform* parent = nullptr) {
        return game_test::MakeObject(name, position, parent);
    }

    // The frame group of one test: the systems given, in order, with the level's shared state.
    template <class... S>
    void Build() {
        systems = std::make_unique<ecs::Systems>(world);
        (systems->Add(std::make_unique<S>()), ...);
        systems->Inject(&gameData).Inject(&configuration);
        systems->Init();
    }

    // One frame of `dt` seconds: clocks first, then the group, as the game's frame does.
    void Frame(float dt = 0.02f) {
        engine::Time::Advance(dt);
        systems->Run();
    }

    ecs::World world;
    game::GameData gameData;
    game::Configuration configuration;
    std::unique_ptr<ecs::Systems> systems;
};

}  // namespace motion_test
