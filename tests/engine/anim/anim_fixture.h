/*
 * Gives each animation test its own engine state: everything is reset before the module is added
 * and again after the test. Tests then call Make to place objects in the active scene and Frames
 * to step the runtime that drives the module.
 */
#pragma once
#include <gtest/gtest.h>

#include "engine/anim/anim_module.h"
#include "engine/anim/tween.h"
#include "engine/anim/virtual_camera.h"
#include "engine/core/process_state.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"

// A clean runtime with the animation module, stepped by whole frames of fixed length.
class AnimTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::ProcessState::ResetAll();
        engine::Runtime::Get().AddModule(&engine::AnimModule::Instance());
    }
    void TearDown() override { engine::ProcessState::ResetAll(); }
    engine::SceneObject& Make(const char* name, engine::Transform* parent = nullptr) {
        return engine::Runtime::Get().ActiveScene().CreateObject(name, parent);
    }
    void Frames(int n, float dt) {
        for (int i = 0; i < n; ++i) engine::Runtime::Get().Frame(dt);
    }
};
