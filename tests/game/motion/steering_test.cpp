// Steering offsets: the dead band and the sensitivity examples.
#include "game/motion/steering.h"

#include "engine/audio/audio_module.h"
#include "game/core/balance_asset.h"
#include "game/core/cylinder_object.h"
#include "game/core/tutorial_view.h"
#include "motion_fixture.h"

namespace {

TEST(SteeringOffset, DeadBandThenTheWholeOffset) {
    struct Case {
        const char* name;
        float drag;
        int threshold;
        float width, sensitivity;
        bool invert;
        float expected;
    };
    const Case cases[] = {
        {"exactly the threshold does not steer", 10, 10, 1080, 10, false, 0},
        {"one pixel more steers by the full offset", 11, 10, 1080, 10, false, 11.f / 1080 * 10},
        {"to the left past the threshold", -11, 10, 1080, 10, false, -11.f / 1080 * 10},
        {"half the screen at 180", 540, 10, 1080, 180, false, 90},
        {"half the screen at 180, inverted", 540, 10, 1080, 180, true, -90},
        {"inside the band, inverted", -10, 10, 1080, 180, true, 0},
        {"a screen of no width", 540, 10, 0, 180, false, 0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(game::Helper::SteeringOffset(c.drag, c.threshold, c.width, c.sensitivity, c.invert), c.expected,
                    1e-5f)
            << c.name;
}

// The built-in player puts its finger where SteeringDrag says; the game must then steer that offset,
// or as near to it as the dead band lets a finger get.
TEST(SteeringOffset, DragIsTheInverseOfTheOffset) {
    constexpr int kThreshold = 10;
    constexpr float kWidth = 1080, kSensitivity = 180;
    const float band = kThreshold / kWidth * kSensitivity;  // degrees the dead band swallows
    struct Case {
        const char* name;
        float offset;
        float steered;  // what the game makes of the drag
    };
    const Case cases[] = {
        {"a turn well past the band", 40, 40},
        {"a turn to the other side", -25, -25},
        {"a small correction is none", band * 0.4f, 0},
        {"nearly the band's width is just past it", -band * 0.8f, -(band * 1.05f + 0.05f)},
    };
    for (const bool invert : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (invert ? ", inverted" : ""));
            const float drag = game::Helper::SteeringDrag(c.offset, kThreshold, kWidth, kSensitivity, invert);
            EXPECT_NEAR(game::Helper::SteeringOffset(drag, kThreshold, kWidth, kSensitivity, invert), c.steered, 1e-3f);
        }
    EXPECT_EQ(game::Helper::SteeringDrag(40, kThreshold, 0, kSensitivity, false), 0);
    EXPECT_EQ(game::Helper::SteeringDrag(40, kThreshold, kWidth, 0, false), 0);
}

TEST(SteeringOffset, ShotIntervalOfARate) {
    EXPECT_FLOAT_EQ(game::Helper::ShotInterval(4), 0.25f);
    EXPECT_EQ(game::Helper::ShotInterval(0), 0);  // no rate: nothing to wait for, nothing fired
    EXPECT_EQ(game::Helper::ShotInterval(-2), 0);
}

}  // namespace

namespace {

using motion_test::MotionTest;

// A character standing at the top of the cylinder, running, steering, with rate-of-fire level 0.
class SteeringTest : public MotionTest {
protected:
    void SetUp() override {
        MotionTest::SetUp();
        rate.Value = {4};  // volleys per second: the shot timer is primed to 0.25 s
        rate.Coeff = 1;
        configuration.RateOfFireBalance = &rate;
        configuration.ControlThreshold = 10;
        configuration.RotationSensitivity = 180;
        engine::Input::Current().SetScreenSize({1080, 1920});
        gameData.State = game::States::Playing;
        gameData.CanRotate = true;

        engine::SceneObject& o = Object("Player", {0, 3, 0});
        view = &o.AddComponent<game::PlayerView>();
        player = world.NewEntity();
        player.Get<game::PlayerRef>().view = view;
        player.Get<game::Polar>() = {90, 3, 0};
        player.Get<game::Controllable>() = {90, 0};
        player.Get<game::PlayerBalance>() = {0, 0};
        view->Entity = player;
        Build<game::ControlSystem, game::RotationSystem, game::MovingSystem>();
    }

    // One frame with the finger as given: Down at x, Move to x, Up, or Held where it is.
    enum class Finger { Down, Move, Up, Held, Away };
    void Step(Finger finger, float x = 0) {
        engine::InputState& in = engine::Input::Current();
        in.NextFrame();
        if (finger == Finger::Down) in.ContactDown(kFinger, {x, 900});
        if (finger == Finger::Move) in.ContactMove(kFinger, {x, 900});
        if (finger == Finger::Up) in.ContactUp(kFinger);
        Frame();
    }
    float Angle() const { return player.Get<game::Polar>().Angle; }

    static constexpr std::int64_t kFinger = 7;
    game::BalanceAsset rate;
    game::PlayerView* view = nullptr;
    ecs::Entity player;
};

TEST_F(SteeringTest, DragSteersPastTheDeadBandAndReturnsInsideIt) {
    struct Case {
        float x;
        bool invert;
        float angle;
    };
    // Anchored at x 500 on a 1080-pixel screen, sensitivity 180, threshold 10.
    const Case cases[] = {
        {510, false, 90},                      // exactly the threshold: no turn
        {511, false, 90 + 11.f / 1080 * 180},  // one pixel more: the whole offset at once
        {1040, false, 180},                    // half the screen to the right: +90
        {505, false, 90},                      // back inside the band: the anchored angle
        {-40, false, 0},                       // half the screen to the left: -90
        {1040, true, 0},                       // inverted: to the right turns the other way
    };
    for (const Case& c : cases) {
        gameData.InvertControl = c.invert;
        Step(Finger::Down, 500);
        Step(Finger::Move, c.x);
        EXPECT_NEAR(Angle(), c.angle, 1e-3f) << "finger at " << c.x << (c.invert ? " inverted" : "");
        Step(Finger::Up);
        // Lifting keeps the angle and starts the next drag from it; put the character back.
        player.Get<game::Controllable>() = {90, 0};
        player.Get<game::Polar>().Angle = 90;
    }
}

TEST_F(SteeringTest, AngleStaysInsideOneTurnKeepingItsSign) {
    struct Case {
        float start, drag, angle;
    };
    // 120 pixels is 20 degrees here.
    const Case cases[] = {{350, 120, 10}, {-350, -120, -10}, {0, -120, -20}};
    for (const Case& c : cases) {
        player.Get<game::Polar>().Angle = c.start;
        Step(Finger::Down, 500);
        Step(Finger::Move, 500 + c.drag);
        EXPECT_NEAR(Angle(), c.angle, 1e-3f) << c.start << " steered by " << c.drag;
        Step(Finger::Up);
    }
}

TEST_F(SteeringTest, FingerArmsAndStopsShooting) {
    Step(Finger::Down, 500);
    ASSERT_TRUE(player.Has<game::Shooting>());
    EXPECT_FLOAT_EQ(player.Get<game::Shooting>().TimeFromLastShoot, 0.25f);  // one full interval: fires now

    player.Get<game::Shooting>().TimeFromLastShoot = 0.1f;
    Step(Finger::Held);
    EXPECT_FLOAT_EQ(player.Get<game::Shooting>().TimeFromLastShoot, 0.1f) << "a held finger does not refill";

    Step(Finger::Up);
    EXPECT_FALSE(player.Has<game::Shooting>()) << "lifting stops at once";

    player.Get<game::PlayerBalance>().RateOfFire = 3;  // past a one-entry table: 4 + 3 x Coeff
    Step(Finger::Down, 200);
    ASSERT_TRUE(player.Has<game::Shooting>());
    EXPECT_FLOAT_EQ(player.Get<game::Shooting>().TimeFromLastShoot, 1.0f / 7);
}

TEST_F(SteeringTest, AFingerOnAScreenControlNeitherShootsNorSteers) {
    static bool onControl = false;
    engine::Input::SetPressOnControlHook([] { return onControl; });
    onControl = true;
    Step(Finger::Down, 500);
    EXPECT_FALSE(player.Has<game::Shooting>());
    Step(Finger::Move, 1040);
    EXPECT_FALSE(player.Has<game::Shooting>());
    EXPECT_FLOAT_EQ(Angle(), 90) << "a drag that began on a control turns nothing";
    Step(Finger::Up);

    // The next press on the playing field is the game's again.
    onControl = false;
    Step(Finger::Down, 500);
    EXPECT_TRUE(player.Has<game::Shooting>());
    Step(Finger::Move, 1040);
    EXPECT_FLOAT_EQ(Angle(), 180);
}

TEST_F(SteeringTest, RefusedDragPulsesReanchorsAndRearms) {
    gameData.CanRotate = false;  // a wall at the side
    Step(Finger::Down, 500);
    player.Get<game::Shooting>().TimeFromLastShoot = 0;

    // Inside the band nothing is refused.
    Step(Finger::Move, 505);
    EXPECT_EQ(sdk::Haptic::PulseCount(), 0);

    // Past it: one pulse, the angle stays, the drag lets go of its anchor.
    Step(Finger::Move, 700);
    EXPECT_EQ(sdk::Haptic::PulseCount(), 1);
    EXPECT_FLOAT_EQ(Angle(), 90);

    // The next frame anchors again where the finger is and refills the shot timer.
    Step(Finger::Move, 720);
    EXPECT_EQ(sdk::Haptic::PulseCount(), 1);
    EXPECT_FLOAT_EQ(player.Get<game::Shooting>().TimeFromLastShoot, 0.25f);

    // Still pushing: a pulse each time the new drag leaves the band.
    Step(Finger::Move, 725);
    EXPECT_EQ(sdk::Haptic::PulseCount(), 1);
    Step(Finger::Move, 760);
    EXPECT_EQ(sdk::Haptic::PulseCount(), 2);
    EXPECT_FLOAT_EQ(Angle(), 90);

    // Once the way is free the drag from the last anchor (780) steers.
    Step(Finger::Move, 780);
    gameData.CanRotate = true;
    Step(Finger::Move, 780 + 540);
    EXPECT_NEAR(Angle(), 180, 1e-3f);
}

TEST_F(SteeringTest, TutorialHintComesBackOnlyEarlyInTheRun) {
    engine::SceneObject& overlay = Object("Tutorial");
    auto& tutorial = overlay.AddComponent<game::TutorialView>();
    tutorial.ShowInterval = 3;
    gameData.Tutorial = &tutorial;
    gameData.StartTime = 0;

    Step(Finger::Away);
    EXPECT_TRUE(overlay.ActiveSelf()) << "no finger at the start of the run: the hint shows";
    Step(Finger::Down, 500);
    Step(Finger::Held);
    EXPECT_FALSE(overlay.ActiveSelf()) << "held: hidden";
    Step(Finger::Up);
    EXPECT_TRUE(overlay.ActiveSelf()) << "lifted early: back";
    for (int i = 0; i < 200; ++i) Step(Finger::Away);  // 4 simulated seconds
    EXPECT_FALSE(overlay.ActiveSelf()) << "lifted after ShowInterval: gone";
}

TEST_F(SteeringTest, NothingSteersOutsidePlayingButRunningGoesOn) {
    player.Get<game::Moving>();
    configuration.Speed = 5;
    for (game::States state : {game::States::BeforeStart, game::States::Lose, game::States::Win}) {
        gameData.State = state;
        const float z = player.Get<game::Polar>().Z;
        Step(Finger::Down, 500);
        Step(Finger::Move, 1040);
        EXPECT_FALSE(player.Has<game::Shooting>()) << game::NameOf(state);
        EXPECT_FLOAT_EQ(Angle(), 90) << game::NameOf(state);
        EXPECT_NEAR(player.Get<game::Polar>().Z - z, 5 * 0.02f * 2, 1e-5f) << "Moving runs in " << game::NameOf(state);
        Step(Finger::Up);
    }
    player.Del<game::Moving>();
    const float z = player.Get<game::Polar>().Z;
    Step(Finger::Away);
    EXPECT_EQ(player.Get<game::Polar>().Z, z) << "stops only when Moving goes";
}

}  // namespace

TEST_F(SteeringTest, ARefusalBumpsAudiblyButNotOnEveryFramePushedAgainstTheWall) {
    auto audio = engine::AudioModule::Create(true);
    engine::AudioClip bump;
    ASSERT_TRUE(bump.Render());
    configuration.SteerRefusedSound = &bump;
    engine::AudioListener::SetVolume(1);

    gameData.CanRotate = false;
    Step(Finger::Down, 500);
    Step(Finger::Move, 700);  // refused: a bump
    Step(Finger::Move, 720);  // anchored again
    Step(Finger::Move, 760);  // refused again 0.04 s later: felt, not heard
    EXPECT_EQ(sdk::Haptic::PulseCount(), 2);
    EXPECT_EQ(audio->ShotCount(), 1u);
    for (int i = 0; i < 20; ++i) Step(Finger::Held);  // 0.4 s on
    Step(Finger::Move, 860);
    EXPECT_EQ(sdk::Haptic::PulseCount(), 3);
    EXPECT_EQ(audio->ShotCount(), 2u);

    engine::AudioListener::SetVolume(0);  // the sound switch is off
    for (int i = 0; i < 20; ++i) Step(Finger::Held);
    Step(Finger::Move, 800);
    EXPECT_EQ(sdk::Haptic::PulseCount(), 4);
    EXPECT_EQ(audio->ShotCount(), 2u);
    engine::AudioListener::SetVolume(1);
}
