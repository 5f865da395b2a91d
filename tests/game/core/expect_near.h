#pragma once
// A vector compared component by component, each failure naming the vector and the axis.
#include <gtest/gtest.h>

#include <glm/vec3.hpp>
#include <string>

namespace game_test {

inline void ExpectNear(const glm::vec3& actual, const glm::vec3& expected, float tolerance, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what << " x";
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what << " y";
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what << " z";
}

}  // namespace game_test
