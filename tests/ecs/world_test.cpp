// Entities, handles and component storage.
#include "ecs/world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Polar {
    float Angle;
    float Radius;
    float Z;
};
// The array makes sure that zero-filling and copying are checked over the whole component, not
// just its first field.
struct Health {
    int Value;
    int Hits[4];
};
// Empty types act as tags: an entity has one or not, and there is no value to read.
struct Moving {};
struct Gravitable {};

TEST(EcsEntity, NoEntityIsNeverAlive) {
    const ecs::Entity none{};
    EXPECT_TRUE(none.IsNull());
    EXPECT_FALSE(none.IsAlive());
    // On a null handle, questions answer false or null and removals do nothing. Get must throw,
    // because it has no component to return a reference to.
    EXPECT_FALSE(none.Has<Polar>());
    EXPECT_EQ(none.GetWorld(), nullptr);
    EXPECT_THROW(none.Get<Polar>(), std::logic_error);
    none.Del<Polar>();  // no effect, no crash
    none.Destroy();

    ecs::World world;
    const ecs::Entity e = world.NewEntity();
    EXPECT_FALSE(e.IsNull());  // even the very first entity of a world is distinguishable from none
    EXPECT_NE(e, none);
    EXPECT_EQ(e.GetWorld(), &world);
}

TEST(EcsEntity, ReusedIdsGetNewGenerationsAndOldHandlesStayDead) {
    ecs::World world;
    const ecs::Entity old = world.NewEntity();
    old.Get<Polar>().Z = 5.f;
    old.Destroy();
    EXPECT_FALSE(old.IsAlive());

    const ecs::Entity reused = world.NewEntity();
    // An assertion that stops the test, because everything below only means something if both
    // handles share one id.
    ASSERT_EQ(reused.Id(), old.Id()) << "destroyed ids are handed out again";
    EXPECT_NE(reused.Gen(), old.Gen());
    EXPECT_TRUE(reused.IsAlive());
    // Differs from the 5 written through the old handle, so the final check can tell whose value
    // is stored.
    reused.Get<Polar>().Z = 7.f;
    reused.Get<Moving>();

    // The stale handle names the same id: none of its operations may reach the new entity.
    EXPECT_FALSE(old.IsAlive());
    EXPECT_FALSE(old.Has<Polar>());
    EXPECT_THROW(old.Get<Polar>(), std::logic_error);
    old.Del<Polar>();
    old.Destroy();
    EXPECT_TRUE(reused.IsAlive());
    EXPECT_TRUE(reused.Has<Moving>());
    EXPECT_EQ(reused.Get<Polar>().Z, 7.f);
    // Exactly one entity is left, so the second Destroy through the old handle neither removed the
    // new entity nor upset the count.
    EXPECT_EQ(world.GetEntitiesCount(), 1);
}

TEST(EcsEntity, GenerationWrapsWithoutReachingZero) {
    ecs::World world;
    ecs::Entity first = world.NewEntity();
    const ecs::Entity original = first;
    ecs::Entity previous = first;
    // 70000 is more than the 65536 values a 16-bit counter can hold, so a generation of that size
    // wraps during the loop.
    for (int i = 0; i < 70000; ++i) {
        previous.Destroy();
        const ecs::Entity next = world.NewEntity();
        ASSERT_EQ(next.Id(), original.Id());
        ASSERT_NE(next.Gen(), 0) << "generation 0 is kept for no entity";
        // Only neighbouring generations are compared. After a wrap the earlier values come round
        // again, so a comparison with the original would fail at some point.
        ASSERT_NE(next.Gen(), previous.Gen());
        ASSERT_FALSE(previous.IsAlive());
        previous = next;
    }
    EXPECT_TRUE(previous.IsAlive());
}

// A scene object of the game keeps its entity handle across a level unload.
struct SceneObjectStandIn {
    ecs::Entity entity;
};

TEST(EcsWorld, HandlesIntoADestroyedWorldTestNotAlive) {
    struct Case {
        const char* name;
        // Ends the world; may create another world that takes over its slot.
        void (*end)(std::unique_ptr<ecs::World>& world, std::unique_ptr<ecs::World>& next);
    };
    const Case cases[] = {
        {"Destroy()", [](std::unique_ptr<ecs::World>& world, std::unique_ptr<ecs::World>&) { world->Destroy(); }},
        {"deleted", [](std::unique_ptr<ecs::World>& world, std::unique_ptr<ecs::World>&) { world.reset(); }},
        {"deleted, new world takes the slot",
         [](std::unique_ptr<ecs::World>& world, std::unique_ptr<ecs::World>& next) {
             // The old world has to be gone before the next is made, or its slot would not be free
             // to take over.
             world.reset();
             next = std::make_unique<ecs::World>();
             // The new world gets entities with the same ids and generations as the old one.
             next->NewEntity().Get<Polar>();
             next->NewEntity().Get<Polar>();
         }},
        {"Destroy(), then deleted",
         [](std::unique_ptr<ecs::World>& world, std::unique_ptr<ecs::World>&) {
             // Ends the world twice, once by the call and once by the destructor, which must cope
             // with a world already destroyed.
             world->Destroy();
             world.reset();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto world = std::make_unique<ecs::World>();
        std::unique_ptr<ecs::World> next;
        SceneObjectStandIn scene[2];
        scene[0].entity = world->NewEntity();
        // This handle did have a Polar, so Has<Polar>() would answer true if it still reached the
        // old data, or the new world's entity with the same id.
        scene[0].entity.Get<Polar>();
        scene[1].entity = world->NewEntity();
        scene[1].entity.Get<Moving>();

        c.end(world, next);

        for (const SceneObjectStandIn& object : scene) {
            EXPECT_FALSE(object.entity.IsAlive());
            EXPECT_FALSE(object.entity.Has<Polar>());
            EXPECT_EQ(object.entity.GetWorld(), nullptr);
            EXPECT_THROW(object.entity.Get<Polar>(), std::logic_error);
            // Neither call may have any effect. In the case with a new world, the count below
            // would drop if one of them got through.
            object.entity.Del<Polar>();
            object.entity.Destroy();
        }
        if (next) {
            EXPECT_EQ(next->GetEntitiesCount(), 2) << "old handles must not touch the new world";
        }
    }
}

TEST(EcsWorld, DestroyedWorldRefusesNewWork) {
    ecs::World world;
    // The reference is taken while the world lives and used after Destroy(), which must therefore
    // not free the filter.
    auto& filter = world.GetFilter<ecs::Inc<Polar>>();
    world.NewEntity().Get<Polar>();
    world.Destroy();
    EXPECT_FALSE(world.IsAlive());
    EXPECT_EQ(world.GetEntitiesCount(), 0);
    EXPECT_TRUE(filter.IsEmpty()) << "filters handed out before stay valid and empty";
    EXPECT_THROW(world.NewEntity(), std::logic_error);
    // Another component list, so a new filter would have to be made. The extra parentheses keep
    // the comma in the template arguments from splitting the macro's arguments.
    EXPECT_THROW((world.GetFilter<ecs::Inc<Polar, Moving>>()), std::logic_error);
    world.Destroy();  // twice is fine
}

TEST(EcsComponents, GetAddsAZeroFilledComponent) {
    ecs::World world;
    // Storage that held values before must come back zeroed: a fresh id, a reused id, and a component
    // removed and added again on a living entity.
    const ecs::Entity keeper = world.NewEntity();
    // Keeps this entity alive when its Health is removed further down.
    keeper.Get<Moving>();
    const ecs::Entity doomed = world.NewEntity();
    // Every field is non-zero, so any value left behind in reused storage would be noticed.
    doomed.Get<Health>() = Health{9, {1, 2, 3, 4}};
    doomed.Get<Polar>() = Polar{1.f, 2.f, 3.f};
    doomed.Destroy();

    const ecs::Entity reused = world.NewEntity();
    ASSERT_EQ(reused.Id(), doomed.Id());
    // The freed id has already gone to the entity above, so this one gets an id not used before.
    const ecs::Entity fresh = world.NewEntity();
    keeper.Get<Health>() = Health{5, {5, 5, 5, 5}};
    // Leaves fives in storage that the next added Health may be given.
    keeper.Del<Health>();

    // The loop works on copies of the handles, which still name the same entities.
    for (const ecs::Entity& e : {reused, fresh, keeper}) {
        EXPECT_FALSE(e.Has<Health>());
        // Get adds the component when it is missing, so the absence has to be checked on the line
        // before. The handle being const does not prevent the change.
        const Health& h = e.Get<Health>();
        EXPECT_TRUE(e.Has<Health>());
        EXPECT_EQ(h.Value, 0);
        for (int hit : h.Hits) EXPECT_EQ(hit, 0);
        const Polar& p = e.Get<Polar>();
        EXPECT_EQ(p.Angle, 0.f);
        EXPECT_EQ(p.Radius, 0.f);
        EXPECT_EQ(p.Z, 0.f);
    }
}

TEST(EcsComponents, GetReturnsTheStoredComponentAndItStaysPutWhileOthersAreAdded) {
    ecs::World world;
    const ecs::Entity e = world.NewEntity();
    // Held as a reference through all the additions below, which is only valid if the pool never
    // moves a stored component.
    Polar& polar = e.Get<Polar>();
    polar.Z = 42.f;
    EXPECT_EQ(&e.Get<Polar>(), &polar) << "a second Get returns the same component, not a new one";

    // Thousands of additions to the same pool must not move the component.
    std::vector<ecs::Entity> others;
    for (int i = 0; i < 5000; ++i) {
        others.push_back(world.NewEntity());
        others.back().Get<Polar>().Z = static_cast<float>(i);
    }
    EXPECT_EQ(&e.Get<Polar>(), &polar);
    EXPECT_EQ(polar.Z, 42.f);
    // The added entities must keep their own values too, so growth may neither overwrite nor mix
    // up components.
    for (int i = 0; i < 5000; ++i) ASSERT_EQ(others[static_cast<std::size_t>(i)].Get<Polar>().Z, static_cast<float>(i));
}

TEST(EcsComponents, RemovalKeepsEveryOtherEntitysValue) {
    // Removal moves the last component into the freed place; every survivor must keep its own value.
    ecs::World world;
    std::vector<ecs::Entity> entities;
    for (int i = 0; i < 20; ++i) {
        entities.push_back(world.NewEntity());
        // Keeps every entity alive after it loses its Health, so the checks below always ask a
        // living entity.
        entities.back().Get<Moving>();
        entities.back().Get<Health>().Value = i;
    }
    // The order covers first, last and middle places. With the pool filled in order, removing 0
    // brings 19 into place 0. Removing 19 then frees that same place and brings 18 there, so an
    // entity already moved once must still be found. Removing 7, 8 and 13 brings in 17, 16 and 15.
    for (int i : {0, 19, 7, 8, 13}) entities[static_cast<std::size_t>(i)].Del<Health>();
    for (int i = 0; i < 20; ++i) {
        const ecs::Entity& e = entities[static_cast<std::size_t>(i)];
        const bool removed = i == 0 || i == 19 || i == 7 || i == 8 || i == 13;
        ASSERT_EQ(e.Has<Health>(), !removed) << i;
        if (!removed) {
            EXPECT_EQ(e.Get<Health>().Value, i);
        }
    }
}

TEST(EcsComponents, RemovingTheLastComponentDestroysTheEntity) {
    // Each case acts on one new entity and says whether it should survive. What ends an entity is
    // the removal that leaves it empty; one that never had a component stays alive.
    struct Case {
        const char* name;
        void (*act)(const ecs::Entity&);
        bool alive;
    };
    const Case cases[] = {
        {"fresh entity without components", [](const ecs::Entity&) {}, true},
        {"removing an absent component", [](const ecs::Entity& e) { e.Del<Polar>(); }, true},
        {"removing one of two",
         [](const ecs::Entity& e) {
             e.Get<Polar>();
             e.Get<Moving>();
             e.Del<Moving>();
         },
         true},
        {"removing the only component",
         [](const ecs::Entity& e) {
             e.Get<Polar>();
             e.Del<Polar>();
         },
         false},
        {"removing the only tag",
         [](const ecs::Entity& e) {
             e.Get<Gravitable>();
             e.Del<Gravitable>();
         },
         false},
        {"removing both, one after the other",
         [](const ecs::Entity& e) {
             e.Get<Gravitable>();
             e.Get<Health>();
             e.Del<Health>();
             e.Del<Gravitable>();
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ecs::World world;
        const ecs::Entity e = world.NewEntity();
        c.act(e);
        EXPECT_EQ(e.IsAlive(), c.alive);
        // The world's count must agree with the handle, so a destroyed entity is also no longer
        // counted.
        EXPECT_EQ(world.GetEntitiesCount(), c.alive ? 1 : 0);
    }
}

TEST(EcsComponents, TagsAreTrackedPerEntity) {
    ecs::World world;
    const ecs::Entity a = world.NewEntity();
    const ecs::Entity b = world.NewEntity();
    a.Get<Moving>();
    b.Get<Gravitable>();
    b.Get<Moving>();
    a.Del<Moving>();  // a's last component: a is destroyed
    EXPECT_FALSE(a.IsAlive());
    EXPECT_TRUE(b.Has<Moving>());
    EXPECT_TRUE(b.Has<Gravitable>());
    // Moving remains, so b lives on and only the one tag goes.
    b.Del<Gravitable>();
    EXPECT_FALSE(b.Has<Gravitable>());
    EXPECT_TRUE(b.Has<Moving>());
}

// More component types than fit one 64-bit mask word: entities made before the mask widens keep
// their components and filters stay right.
template <int N>
struct Numbered {
    // Every N makes a separate component type, which gives the test as many types as it needs.
    int Value;
};

// Adds the components in the order of N. Storing N + 1 keeps every value different from the zero
// of a newly added component: type 0 holds 1, type 139 holds 140.
template <int... N>
void AddNumbered(const ecs::Entity& e, std::integer_sequence<int, N...>) {
    ((e.Get<Numbered<N>>().Value = N + 1), ...);
}

// Has comes first because Get would add a missing component and so hide the loss being looked for.
template <int... N>
bool HasAllNumbered(const ecs::Entity& e, std::integer_sequence<int, N...>) {
    return ((e.Has<Numbered<N>>() && e.Get<Numbered<N>>().Value == N + 1) && ...);
}

TEST(EcsComponents, ManyComponentTypesWidenTheMasks) {
    ecs::World world;
    std::vector<ecs::Entity> bystanders;
    for (int i = 0; i < 5; ++i) {
        bystanders.push_back(world.NewEntity());
        bystanders.back().Get<Polar>().Z = static_cast<float>(i);
        bystanders.back().Get<Numbered<0>>();
    }
    const ecs::Entity early = world.NewEntity();
    early.Get<Polar>().Z = 1.f;
    // Made while few types are in use, so it has to stay correct as the masks grow. It wants Polar
    // and Numbered<0> without Numbered<139>.
    auto& filter = world.GetFilter<ecs::Inc<Polar, Numbered<0>>, ecs::Exc<Numbered<139>>>();

    // Two 64-bit words hold 128 types, so 140 reach into a third.
    constexpr auto kTypes = std::make_integer_sequence<int, 140>{};
    // Gaining Numbered<0> makes early match the filter, and gaining Numbered<139> takes it out
    // again.
    AddNumbered(early, kTypes);
    const ecs::Entity late = world.NewEntity();
    AddNumbered(late, kTypes);
    // Polar comes last here, when Numbered<139> is already present, so late never matches.
    late.Get<Polar>();

    EXPECT_TRUE(HasAllNumbered(early, kTypes));
    EXPECT_TRUE(HasAllNumbered(late, kTypes));
    EXPECT_EQ(early.Get<Polar>().Z, 1.f);
    for (int i = 0; i < 5; ++i) {
        const ecs::Entity& e = bystanders[static_cast<std::size_t>(i)];
        EXPECT_TRUE(e.Has<Polar>() && e.Has<Numbered<0>>()) << i;
        EXPECT_FALSE(e.Has<Numbered<1>>()) << i;
        EXPECT_EQ(e.Get<Polar>().Z, static_cast<float>(i));
    }
    EXPECT_EQ(filter.GetEntitiesCount(), 5);
    // One entity joins and one leaves, so the count stays at 5. Only comparing the members
    // themselves shows that both changes arrived.
    early.Del<Numbered<139>>();
    bystanders[2].Get<Numbered<139>>();
    std::vector<ecs::Entity> members;
    for (int i = 0; i < filter.GetEntitiesCount(); ++i) members.push_back(filter.GetEntity(i));
    std::vector<ecs::Entity> expected{bystanders[0], bystanders[1], bystanders[3], bystanders[4], early};
    // Sorting both lists by id makes the comparison independent of the order in which the filter
    // holds its entities.
    const auto byId = [](const ecs::Entity& l, const ecs::Entity& r) { return l.Id() < r.Id(); };
    std::sort(members.begin(), members.end(), byId);
    std::sort(expected.begin(), expected.end(), byId);
    EXPECT_EQ(members, expected);
    late.Destroy();
    const ecs::Entity reused = world.NewEntity();
    ASSERT_EQ(reused.Id(), late.Id());
    // The reused id must start with no components at all; one type from the start of the list and
    // one far along it are checked.
    EXPECT_FALSE(reused.Has<Numbered<0>>());
    EXPECT_FALSE(reused.Has<Numbered<100>>());
}

}  // namespace
