#pragma once
// Small helpers the game's tests share.
#include <gtest/gtest.h>

#include <glm/vec3.hpp>
#include <string>

#include "engine/core/object_tree.h"
#include "engine/core/runtime.h"

namespace game_test {

// A vector compared component by component, each failure naming the vector and the axis.
inline void ExpectNear(const glm::vec3& actual, const glm::vec3& expected, float tolerance, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what << " x";
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what << " y";
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what << " z";
}

// An object of the active scene at `position`, under `parent` when one is given.
inline engine::SceneObject& MakeObject(const std::string& name, const glm::vec3& position = {0, 0, 0},
                                       engine::Transform* parent = nullptr) {
    engine::SceneObject& o = engine::Runtime::Get().ActiveScene().CreateObject(name, parent);
    o.GetTransform().SetPosition(position);
    return o;
}

// A template of one root object named `name`, built in code; tests add components to its Root.
inline engine::Template MakeTemplate(const char* name) {
    engine::Template t;
    t.Root = &t.Storage->CreateObject(name);
    return t;
}

}  // namespace game_test
