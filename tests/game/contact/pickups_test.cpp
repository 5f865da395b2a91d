// Coins and multiplier gates marked as reached, carried out by their systems: the run's money and
// multiplier, the run screen, the sound and the effect, and what is left of the pickup.
#include "game/contact/pickups.h"

#include "game/core/track_fixture.h"

namespace contact_test {
namespace {

class PickupsTest : public track_test::TrackTest {};

TEST_F(PickupsTest, CoinsReachedInOneFrameAllCountAndTheLabelShowsTheSum) {
    for (const bool soundOn : {true, false}) {
        SCOPED_TRACE(soundOn ? "sound on" : "sound off");
        SetUp();
        engine::AudioListener::SetVolume(soundOn ? 1.0f : 0.0f);
        configuration.AmountPerGem = 5;
        gameData.Money = 10;
        std::vector<game::Coin*> coins;
        for (int i = 0; i < 4; ++i) coins.push_back(&Pickup<game::Coin>("Coin", 90, 10.0f + static_cast<float>(i)));
        std::vector<ecs::Entity> entities;
        for (const game::Coin* coin : coins) entities.push_back(coin->Entity);
        // Three reached, one twice (by two rays): the fourth stays.
        for (int i = 0; i < 3; ++i) entities[static_cast<size_t>(i)].Get<game::Collect>();
        entities[0].Get<game::Collect>();
        Build<game::CollectCoinSystem>();
        Frame();
        EngineFrames(1);
        EXPECT_EQ(gameData.Money, 25);
        EXPECT_EQ(ui->GameScreen->Amount->Content, "<sprite=0>25");
        EXPECT_EQ(Sounds(), soundOn ? 3u : 0u);
        EXPECT_EQ(Copies(Sparkle), 3) << "the effect shows either way";
        for (int i = 0; i < 3; ++i) EXPECT_FALSE(entities[static_cast<size_t>(i)].IsAlive());
        int left = 0;
        for (const auto& o : engine::Runtime::Get().ActiveScene().Objects())
            left += o->GetComponent<game::Coin>() != nullptr;
        EXPECT_EQ(left, 1);
        EXPECT_TRUE(entities[3].IsAlive());
        TearDown();
    }
}

TEST_F(PickupsTest, OnlyAHigherGateRaisesTheMultiplierAndShowsItsIcon) {
    struct Case {
        const char* What;
        std::vector<int> Gates;  // picked up in this order, one a frame
        int Multiplier;
        bool IconShown;
        int IconOf;  // the gate whose icon shows, by position in Gates; -1: none set
    };
    const Case cases[] = {
        {"2, then 3, then 2", {2, 3, 2}, 3, true, 1},
        {"a gate of 1 at multiplier 1", {1}, 1, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        SetUp();
        ui->GameScreen->Multiplier->GetSceneObject().SetActive(false);  // as level set-up leaves it
        std::vector<track_test::Face> icons;
        icons.reserve(c.Gates.size());
        std::vector<game::Multiplier*> gates;
        for (size_t g = 0; g < c.Gates.size(); ++g) {
            icons.emplace_back(glm::vec4(static_cast<float>(g), 1, 1, 1));
            auto& gate = Pickup<game::Multiplier>("Gate", 90, 10.0f + static_cast<float>(g));
            gate.Value = c.Gates[g];
            gate.Icon = &icons.back();
            gates.push_back(&gate);
        }
        Build<game::CollectMultiplierSystem>();
        for (game::Multiplier* gate : gates) {
            const ecs::Entity entity = gate->Entity;
            entity.Get<game::Collect>();
            Frame();
            EngineFrames(1);
            EXPECT_FALSE(entity.IsAlive()) << "the entity went with the gate";
        }
        EXPECT_EQ(gameData.Multiplier, c.Multiplier);
        const engine::UiImage& icon = *ui->GameScreen->Multiplier;
        EXPECT_EQ(icon.GetSceneObject().ActiveSelf(), c.IconShown);
        EXPECT_EQ(icon.Sprite.Source, c.IconOf < 0 ? nullptr : &icons[static_cast<size_t>(c.IconOf)]);
        EXPECT_EQ(Copies(Flash), static_cast<int>(c.Gates.size())) << "every gate flashes";
        EXPECT_EQ(Sounds(), c.Gates.size());
        TearDown();
    }
}

}  // namespace
}  // namespace contact_test
