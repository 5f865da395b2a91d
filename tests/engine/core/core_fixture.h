#pragma once
// Shared by the core tests: a behaviour that writes each hook it receives into one journal, and a
// fixture that starts every test from an empty runtime and clocks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/process_state.h"
#include "engine/core/runtime.h"
#include "engine/core/services.h"
#include "engine/core/time.h"
#include "engine/core/type_registry.h"

namespace core_test {

inline std::vector<std::string>& Journal() {
    static std::vector<std::string> lines;
    return lines;
}

// Journals "Label.Hook"; Update lines carry the frame number so "which frame" is visible.
struct Recorder : engine::Behaviour {
    SPINSHOT_COMPONENT(Recorder)
    std::string Label = "?";
    void Reflect(engine::Reflector& r) override { r("Label", Label); }
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start@" + std::to_string(engine::Time::FrameCount())); }
    void Update() override { Note("Update@" + std::to_string(engine::Time::FrameCount())); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }
    void Note(const std::string& hook) { Journal().push_back(Label + "." + hook); }
};

// Labelled before it is attached, since attaching to an active object already calls Awake.
template <class R = Recorder>
R& AddRecorder(engine::SceneObject& o, const std::string& label) {
    auto r = std::make_unique<R>();
    r->Label = label;
    R& ref = *r;
    o.AddComponent(std::move(r));
    return ref;
}

// Everything the journal received since the last call.
inline std::vector<std::string> TakeJournal() {
    std::vector<std::string> out;
    out.swap(Journal());
    return out;
}

class CoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::ProcessState::ResetAll();
        engine::TypeRegistry::RegisterComponent<Recorder>("Recorder");
        Journal().clear();
    }
    void TearDown() override {
        engine::ProcessState::ResetAll();
        Journal().clear();
    }
    engine::Scene& Active() { return engine::Runtime::Get().ActiveScene(); }
    void Frames(int n, float dt = 0.25f) {
        for (int i = 0; i < n; ++i) engine::Runtime::Get().Frame(dt);
    }
};

using Lines = std::vector<std::string>;

}  // namespace core_test
