#pragma once
#include <gtest/gtest.h>

#include "engine/core/process_state.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/ui/controls.h"
#include "engine/ui/ui_module.h"

// A clean runtime with the UI module and a staged input state; frames are stepped by hand.
class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::ProcessState::ResetAll();
        engine::Input::Current().SetScreenSize({1080, 1920});
        engine::Runtime::Get().AddModule(&engine::UiModule::Instance());
    }
    void TearDown() override { engine::ProcessState::ResetAll(); }

    engine::SceneObject& Obj(const char* name, engine::SceneObject* parent = nullptr) {
        return engine::Runtime::Get().ActiveScene().CreateObject(name, parent ? &parent->GetTransform() : nullptr);
    }
    engine::SceneObject& MakeCanvas() {
        auto& c = Obj("Canvas");
        c.AddComponent<engine::Canvas>();
        return c;
    }
    // An object with a layout placed by its top-left corner and size, in canvas units.
    engine::SceneObject& Box(const char* name, engine::SceneObject& parent, glm::vec2 topLeft, glm::vec2 size) {
        auto& o = Obj(name, &parent);
        auto& r = o.AddComponent<engine::RectLayout>();
        r.Place({0, 0}, size, topLeft, {0, 0});
        return o;
    }
    engine::Button& MakeButton(const char* name, engine::SceneObject& parent, glm::vec2 topLeft, glm::vec2 size,
                               int* clicks) {
        auto& o = Box(name, parent, topLeft, size);
        o.AddComponent<engine::UiImage>();
        auto& b = o.AddComponent<engine::Button>();
        if (clicks) b.OnClick.AddListener([clicks] { ++*clicks; });
        return b;
    }

    // One frame with the primary pointer doing `what` ("down", "move", "up", "tap", "" for nothing) at `p`.
    void Pointer(const char* what, glm::vec2 p, float dt = 1.0f / 60) {
        auto& in = engine::Input::Current();
        in.NextFrame();
        const std::string w = what;
        if (w == "down" || w == "tap") in.ContactDown(engine::InputState::MouseContact, p);
        if (w == "move") in.ContactMove(engine::InputState::MouseContact, p);
        if (w == "up") in.ContactUp(engine::InputState::MouseContact, p);
        if (w == "tap") in.ContactUp(engine::InputState::MouseContact, p);
        if (w == "hover") in.Hover(p);
        engine::Runtime::Get().Frame(dt);
    }
    void Frame(float dt = 1.0f / 60) {
        engine::Input::Current().NextFrame();
        engine::Runtime::Get().Frame(dt);
    }
};
