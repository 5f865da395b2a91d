#pragma once
// A clean runtime with one physics module, and helpers to build small worlds in code.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/process_state.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_module.h"

namespace engine::test {

class PhysicsTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::ProcessState::ResetAll();
        Module = std::make_unique<PhysicsModule>();
        Runtime::Get().AddModule(Module.get());
    }
    void TearDown() override {
        engine::ProcessState::ResetAll();
        Module.reset();
    }

    Scene& ActiveScene() { return Runtime::Get().ActiveScene(); }

    // `count` light bodies without gravity, each with a small sphere, switched off at `at`: a pool
    // of bullets waiting to fly.
    std::vector<Rigidbody*> ParkedBodies(int count, const glm::vec3& at) {
        std::vector<Rigidbody*> pool;
        for (int i = 0; i < count; ++i) {
            SceneObject& o = Make("Bullet", at);
            auto& body = o.AddComponent<Rigidbody>();
            body.UseGravity = false;
            o.AddComponent<SphereCollider>().Radius = 0.2f;
            o.SetActive(false);
            pool.push_back(&body);
        }
        return pool;
    }

    SceneObject& Make(const std::string& name, const glm::vec3& position, int layer = 0, Transform* parent = nullptr) {
        SceneObject& o = ActiveScene().CreateObject(name, parent);
        o.Layer = layer;
        o.GetTransform().SetPosition(position);
        return o;
    }
    BoxCollider& Box(const std::string& name, const glm::vec3& position, const glm::vec3& size = glm::vec3(1.0f),
                     int layer = 0) {
        SceneObject& o = Make(name, position, layer);
        auto& box = o.AddComponent<BoxCollider>();
        box.Size = size;
        return box;
    }
    // Runs whole frames of 0.02 s: one fixed step each.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Runtime::Get().Frame(0.02f);
    }

    std::unique_ptr<PhysicsModule> Module;
};

}  // namespace engine::test
