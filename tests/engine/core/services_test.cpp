// The service registry: one instance per type, never created on a read, and an entry whose scene
// object is gone reads as missing, whatever type it was registered under.
#include "core_fixture.h"

namespace {
using namespace core_test;
using engine::Services;

struct Settings {
    int Volume = 5;
};

// A service the game reaches through an interface while a component implements it.
struct Ads {
    virtual ~Ads() = default;
    virtual int Shown() const = 0;
};
struct AdsBehaviour final : engine::Behaviour, Ads {
    int Shown() const override { return 3; }
};

class ServicesTest : public CoreTest {};

TEST_F(ServicesTest, GetNeverCreatesAndSetReplaces) {
    EXPECT_EQ(Services::Get<Settings>(), nullptr);
    EXPECT_EQ(Services::Get<Settings>(), nullptr);
    Settings a, b;
    Services::Set(&a);
    EXPECT_EQ(Services::Get<Settings>(), &a);
    Services::Set(&b);
    EXPECT_EQ(Services::Get<Settings>(), &b);
    Services::Set<Settings>(nullptr);
    EXPECT_FALSE(Services::Has<Settings>());
}

TEST_F(ServicesTest, DestroyedSceneObjectsReadAsMissing) {
    auto& object = Active().CreateObject("Cover");
    auto& recorder = AddRecorder(object, "R");
    auto& ads = object.AddComponent<AdsBehaviour>();
    Services::Set(&object);
    Services::Set(&recorder);
    Services::Set<Ads>(&ads);
    EXPECT_EQ(Services::Get<engine::SceneObject>(), &object);
    EXPECT_EQ(Services::Get<Recorder>(), &recorder);
    ASSERT_NE(Services::Get<Ads>(), nullptr);
    EXPECT_EQ(Services::Get<Ads>()->Shown(), 3);

    engine::Destroy(object);
    // Until the end of the frame the object still exists, and so does its entry.
    EXPECT_EQ(Services::Get<Recorder>(), &recorder);
    Frames(1);
    EXPECT_EQ(Services::Get<engine::SceneObject>(), nullptr);
    EXPECT_EQ(Services::Get<Recorder>(), nullptr);
    EXPECT_EQ(Services::Get<Ads>(), nullptr)
        << "a component registered under an interface is tested for destruction too";
    // Another object in the freed slot does not revive the entry.
    Active().CreateObject("Next");
    EXPECT_EQ(Services::Get<engine::SceneObject>(), nullptr);
}

}  // namespace
