// Filter membership and walks with deferred changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "ecs/world.h"

namespace {

// A and B make up most include lists here; their values let a test tell whose component a filter
// hands back.
struct A {
    int Value;
};
struct B {
    int Value;
};
// The membership table uses C as a type its filter does not name, so adding it must change nothing
// there; with D it fills the third and fourth places of the four-type filter.
struct C {
    float Value;
};
struct D {
    double Value;
};
// Having no value, it can only be checked by presence. Some tests include it instead, as in Inc<X>
// and Inc<B, X>.
struct X {};  // tag, used as the excluded type

// Ids come in position order, so comparing two of these lists shows a changed order as well as a
// member gained or lost. Going by index takes no lock, which lets a test call this inside a walk
// without adding a nested one.
std::vector<std::uint32_t> MemberIds(const ecs::FilterBase& filter) {
    std::vector<std::uint32_t> ids;
    for (int i = 0; i < filter.GetEntitiesCount(); ++i) ids.push_back(filter.GetEntity(i).Id());
    return ids;
}

std::vector<ecs::Entity> Members(const ecs::FilterBase& filter) {
    std::vector<ecs::Entity> members;
    for (int i = 0; i < filter.GetEntitiesCount(); ++i) members.push_back(filter.GetEntity(i));
    return members;
}

// The filter is made before the entities, so its membership has to be kept up by each single add
// and remove, not by a search when it is created.
TEST(EcsFilter, MembershipFollowsAddsAndRemoves) {
    enum Op { AddA, AddB, AddX, DelA, DelB, DelX, AddC };
    struct Case {
        const char* name;
        std::vector<Op> ops;
        bool member;
    };
    // No case takes away the entity's last component, because that would destroy the entity and
    // not just end its membership.
    const Case cases[] = {
        {"nothing", {AddC}, false},
        {"only A", {AddC, AddA}, false},
        {"A and B", {AddA, AddB}, true},
        {"B then A", {AddB, AddA}, true},
        {"A, B and the excluded X", {AddA, AddB, AddX}, false},
        {"X first, then A and B", {AddX, AddA, AddB}, false},
        {"X removed again", {AddA, AddB, AddX, DelX}, true},
        {"A removed", {AddA, AddB, DelA}, false},
        {"A removed and added back", {AddA, AddB, AddC, DelA, AddA}, true},
        {"B removed with X present", {AddA, AddB, AddX, DelB}, false},
        {"unrelated type added", {AddA, AddB, AddC}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ecs::World world;
        auto& filter = world.GetFilter<ecs::Inc<A, B>, ecs::Exc<X>>();
        const ecs::Entity bystander = world.NewEntity();  // a member throughout, so positions matter
        // Negative values cannot be mistaken for the 10 and 20 given to the other entity, so a
        // filter position that reads the wrong entity's storage shows up below.
        bystander.Get<A>().Value = -1;
        bystander.Get<B>().Value = -2;
        const ecs::Entity e = world.NewEntity();
        for (Op op : c.ops) {
            switch (op) {
                case AddA:
                    // Written on every add, so an A that was removed and added back reads 10 again
                    // in the checks.
                    e.Get<A>().Value = 10;
                    break;
                case AddB:
                    e.Get<B>().Value = 20;
                    break;
                case AddX:
                    // Called only for its effect: Get adds the component when the entity lacks it.
                    e.Get<X>();
                    break;
                case DelA:
                    e.Del<A>();
                    break;
                case DelB:
                    e.Del<B>();
                    break;
                case DelX:
                    e.Del<X>();
                    break;
                case AddC:
                    e.Get<C>();
                    break;
            }
        }
        const std::vector<ecs::Entity> members = Members(filter);
        // The bystander accounts for one member, so 2 means the entity under test joined and 1
        // means it stayed out or left.
        ASSERT_EQ(filter.GetEntitiesCount(), c.member ? 2 : 1);
        EXPECT_EQ(filter.IsEmpty(), false);
        // Counting, and not just finding, also catches an entity listed twice.
        EXPECT_EQ(std::count(members.begin(), members.end(), e), c.member ? 1 : 0);
        for (int i = 0; i < filter.GetEntitiesCount(); ++i) {
            const bool isE = filter.GetEntity(i) == e;
            EXPECT_EQ(filter.Get1(i).Value, isE ? 10 : -1);
            EXPECT_EQ(filter.Get2(i).Value, isE ? 20 : -2);
        }
    }
}

TEST(EcsFilter, OneObjectPerTypeListAndLateFiltersFindExistingEntities) {
    ecs::World world;
    std::vector<ecs::Entity> made;
    for (int i = 0; i < 10; ++i) {
        const ecs::Entity e = world.NewEntity();
        e.Get<A>().Value = i;
        if (i % 2 == 0) e.Get<B>();
        if (i % 3 == 0) e.Get<X>();
        made.push_back(e);
    }
    // Created after the entities: it must find the members that exist already.
    auto& filter = world.GetFilter<ecs::Inc<A, B>, ecs::Exc<X>>();
    // Asking twice with the same lists must give the same object, not a second filter with the
    // same members.
    EXPECT_EQ(&filter, (&world.GetFilter<ecs::Inc<A, B>, ecs::Exc<X>>()));
    // An empty exclude list is the same as none. The casts bring both sides to one pointer type
    // whatever their template arguments.
    EXPECT_EQ(static_cast<ecs::FilterBase*>(&world.GetFilter<ecs::Inc<A>>()),
              static_cast<ecs::FilterBase*>(&world.GetFilter<ecs::Inc<A>, ecs::Exc<>>()));
    EXPECT_NE(static_cast<ecs::FilterBase*>(&world.GetFilter<ecs::Inc<A, B>>()),
              static_cast<ecs::FilterBase*>(&filter));

    // A and B are both on 0, 2, 4, 6 and 8; X is on 0, 3, 6 and 9, which leaves 2, 4 and 8. A set
    // keeps the walk's order out of the comparison.
    std::set<int> values;
    for (auto i : filter) values.insert(filter.Get1(i).Value);
    EXPECT_EQ(values, (std::set<int>{2, 4, 8}));
}

TEST(EcsFilter, GetReachesEachIncludedComponentOfTheMember) {
    ecs::World world;
    auto& filter = world.GetFilter<ecs::Inc<A, B, C, D>>();
    for (int i = 0; i < 3; ++i) {
        const ecs::Entity e = world.NewEntity();
        e.Get<A>().Value = i;
        e.Get<B>().Value = 10 * i;
        e.Get<C>().Value = 0.5f * static_cast<float>(i);
        e.Get<D>().Value = 0.25 * i;
    }
    ASSERT_EQ(filter.GetEntitiesCount(), 3);
    for (auto i : filter) {
        const ecs::Entity e = filter.GetEntity(i);
        // Addresses are compared, not values: the filter must hand out the entity's own component,
        // and a copy with equal contents would fail.
        EXPECT_EQ(&filter.Get1(i), &e.Get<A>());
        EXPECT_EQ(&filter.Get2(i), &e.Get<B>());
        EXPECT_EQ(&filter.Get3(i), &e.Get<C>());
        EXPECT_EQ(&filter.Get4(i), &e.Get<D>());
        filter.Get2(i).Value += 1;  // writes go to the entity's component
        // B was stored as ten times A, so the member with A = 2 goes from 20 to 21.
        EXPECT_EQ(e.Get<B>().Value, 10 * e.Get<A>().Value + 1);
    }
}

TEST(EcsFilterWalk, DestroyingTheWalkedEntityIsDeferred) {
    ecs::World world;
    auto& filter = world.GetFilter<ecs::Inc<A, B>>();
    for (int i = 0; i < 4; ++i) {
        const ecs::Entity e = world.NewEntity();
        e.Get<A>().Value = i;
        e.Get<B>().Value = 100 + i;
    }
    std::set<int> seen;
    std::vector<ecs::Entity> destroyed;
    std::vector<ecs::Entity> madeDuringWalk;
    for (auto i : filter) {
        ecs::Entity e = filter.GetEntity(i);
        // Taken before the destroy, so the checks below can show that the filter still reaches the
        // same storage afterwards.
        A& a = filter.Get1(i);
        e.Destroy();
        destroyed.push_back(e);
        // The handle is dead at once; only the filter's list and the component storage wait for
        // the end of the walk.
        EXPECT_FALSE(e.IsAlive());
        EXPECT_FALSE(e.Has<A>());
        EXPECT_FALSE(filter.GetEntity(i).IsAlive());
        // Positions and storage hold until the walk ends.
        EXPECT_EQ(filter.GetEntitiesCount(), 4);
        EXPECT_EQ(&filter.Get1(i), &a);
        seen.insert(a.Value);
        EXPECT_EQ(filter.Get2(i).Value, 100 + a.Value);
        // The destroyed ids are still named by the walk: they must not be handed out yet.
        madeDuringWalk.push_back(world.NewEntity());
    }
    EXPECT_EQ(seen, (std::set<int>{0, 1, 2, 3}));
    // The entities made during the walk have no components, so they join nothing and the filter
    // ends up empty.
    EXPECT_TRUE(filter.IsEmpty());
    EXPECT_FALSE(world.IsLocked());
    for (const ecs::Entity& made : madeDuringWalk) {
        EXPECT_TRUE(made.IsAlive());
        // Ids are compared because a handle also carries a generation: a reused id under a new
        // generation would pass a comparison of handles.
        for (const ecs::Entity& gone : destroyed) EXPECT_NE(made.Id(), gone.Id());
    }
    // After the walk the ids are reused.
    const ecs::Entity after = world.NewEntity();
    // Accepts whichever of the four ids comes back, as the order among them is not the point here.
    EXPECT_TRUE(std::any_of(destroyed.begin(), destroyed.end(), [&](auto& d) { return d.Id() == after.Id(); }));

    // Also when the only change of a walk is destroying an entity that had no components.
    const ecs::Entity walker = world.NewEntity();
    // The filter was emptied above; without this member the loop below would have no step in which
    // to destroy anything.
    walker.Get<A>();
    walker.Get<B>();
    const ecs::Entity bare = world.NewEntity();
    for (auto i : filter) {
        (void)i;
        bare.Destroy();
    }
    // Four ids were freed above and only three taken since (after, walker, bare), so one is still
    // free. The test therefore expects the most recently freed id to be handed out first.
    EXPECT_EQ(world.NewEntity().Id(), bare.Id());
}

TEST(EcsFilterWalk, ChangesToOtherEntitiesJoinAndLeaveWhenTheWalkEnds) {
    ecs::World world;
    auto& walked = world.GetFilter<ecs::Inc<A>>();
    // Holds second and third before the walk; it is not the filter being walked, yet its changes
    // must wait as well.
    auto& ab = world.GetFilter<ecs::Inc<A, B>, ecs::Exc<X>>();
    const ecs::Entity first = world.NewEntity();
    first.Get<A>().Value = 1;
    const ecs::Entity second = world.NewEntity();
    second.Get<A>().Value = 2;
    second.Get<B>().Value = 22;
    const ecs::Entity third = world.NewEntity();
    third.Get<A>().Value = 3;
    third.Get<B>().Value = 33;

    int visits = 0;
    for (auto i : walked) {
        ++visits;
        const ecs::Entity e = walked.GetEntity(i);
        // All the changes are made on one visit, so the other steps only check that the walk goes
        // on undisturbed.
        if (e == first) {
            // Makes first join ab, makes third leave it, and removes B from second entirely.
            first.Get<B>().Value = 11;
            third.Get<X>();
            // The reference is taken before the removal, since a Get afterwards would add a fresh
            // B instead of showing the old one.
            B& secondB = second.Get<B>();
            second.Del<B>();
            EXPECT_FALSE(second.Has<B>());
            EXPECT_EQ(secondB.Value, 22) << "removed storage stays until the walk ends";
            EXPECT_TRUE(first.Has<B>()) << "Has answers the new state at once";
            EXPECT_EQ(ab.GetEntitiesCount(), 2) << "membership waits for the walk to end";
        }
        // Every entity ahead in the walk is still visited, changed or not.
        EXPECT_EQ(walked.GetEntitiesCount(), 3);
    }
    EXPECT_EQ(visits, 3);
    const std::vector<ecs::Entity> members = Members(ab);
    // Once the walk ends first has A and B without X, second has lost its B, and third is excluded
    // by X.
    EXPECT_EQ(members, (std::vector<ecs::Entity>{first}));
    EXPECT_EQ(ab.Get2(0).Value, 11);
    EXPECT_TRUE(second.IsAlive());
    EXPECT_FALSE(second.Has<B>());
}

TEST(EcsFilterWalk, ReferencesStayValidWhateverTheWalkAdds) {
    ecs::World world;
    auto& filter = world.GetFilter<ecs::Inc<A, B>>();
    for (int i = 0; i < 3; ++i) {
        const ecs::Entity e = world.NewEntity();
        e.Get<A>().Value = i;
        e.Get<B>();
    }
    // Pointers from earlier steps are kept, so each step also tests them against the storage added
    // in the steps before it.
    std::vector<A*> seen;
    for (auto i : filter) {
        seen.push_back(&filter.Get1(i));
        // Thousands of new A and B components (more than one page of storage).
        for (int k = 0; k < 1500; ++k) {
            const ecs::Entity e = world.NewEntity();
            e.Get<A>().Value = 1000;
            e.Get<B>();
        }
        // The members are visited in the order they were made, so the k-th pointer must still read
        // k. The new components hold 1000, which would show up if storage had moved or been handed
        // out again.
        for (std::size_t k = 0; k < seen.size(); ++k) ASSERT_EQ(seen[k]->Value, static_cast<int>(k));
        EXPECT_EQ(filter.GetEntitiesCount(), 3);
    }
    // Each of the three steps made 1500 entities with both types; they join only now, which is why
    // the walk did not go on into them.
    EXPECT_EQ(filter.GetEntitiesCount(), 3 + 3 * 1500);
}

TEST(EcsFilterWalk, RemovingAndAddingAgainInOneWalk) {
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas in the table cannot capture anything and work
        // only through the entity they are given.
        void (*during)(const ecs::Entity&);
        bool alive;
        bool hasA;
        int valueA;
    };
    const Case cases[] = {
        {"removed and added again reads zero",
         [](const ecs::Entity& e) {
             // B is still on the entity, so losing A does not destroy it. The A added back must
             // start from zero, not from the 5 stored before the walk.
             e.Del<A>();
             EXPECT_EQ(e.Get<A>().Value, 0);
         },
         true, true, 0},
        {"added again and written",
         [](const ecs::Entity& e) {
             e.Del<A>();
             e.Get<A>().Value = 8;
         },
         true, true, 8},
        {"last component removed destroys",
         [](const ecs::Entity& e) {
             e.Del<B>();
             // B is already gone, so this removal leaves the entity empty and destroys it, visibly
             // at once even inside the walk.
             e.Del<A>();
             EXPECT_FALSE(e.IsAlive());
         },
         false, false, 0},
        {"new component then destroy",
         [](const ecs::Entity& e) {
             // Two pending changes on one entity: the added C must not outlive the destroy that
             // follows it.
             e.Get<C>().Value = 1.f;
             e.Destroy();
         },
         false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ecs::World world;
        auto& filter = world.GetFilter<ecs::Inc<A, B>>();
        // A second filter that is not walked, to check that the net result of the changes reaches
        // it too.
        auto& onlyA = world.GetFilter<ecs::Inc<A>>();
        const ecs::Entity e = world.NewEntity();
        e.Get<A>().Value = 5;
        e.Get<B>();
        for (auto i : filter) c.during(filter.GetEntity(i));
        EXPECT_EQ(e.IsAlive(), c.alive);
        EXPECT_EQ(e.Has<A>(), c.hasA);
        EXPECT_EQ(onlyA.GetEntitiesCount(), c.hasA ? 1 : 0);
        if (c.hasA) {
            EXPECT_EQ(e.Get<A>().Value, c.valueA);
            // After the pending removal and add are settled, the filter's position and the entity
            // must lead to the same storage.
            EXPECT_EQ(&onlyA.Get1(0), &e.Get<A>());
        }
        EXPECT_FALSE(e.Has<C>());
        EXPECT_EQ(world.GetEntitiesCount(), c.alive ? 1 : 0);
    }
}

TEST(EcsFilterWalk, NestedWalksApplyChangesWhenTheOutermostEnds) {
    ecs::World world;
    auto& as = world.GetFilter<ecs::Inc<A>>();
    auto& bs = world.GetFilter<ecs::Inc<B>>();
    for (int i = 0; i < 3; ++i) {
        const ecs::Entity e = world.NewEntity();
        e.Get<A>().Value = i;
        e.Get<B>().Value = i;
    }
    int pairs = 0;
    for (auto i : as) {
        for (auto j : as) {
            for (auto k : bs) {
                ++pairs;
                // True for exactly one of the 27 combinations, so one entity is destroyed while
                // all three walks are running.
                if (as.Get1(i).Value == 0 && as.Get1(j).Value == 1 && bs.Get1(k).Value == 2) {
                    as.GetEntity(j).Destroy();
                }
            }
        }
        // Both inner walks have ended by now, but the outer one still holds the lock, so the
        // destroyed entity must still be listed.
        EXPECT_EQ(as.GetEntitiesCount(), 3);
        EXPECT_TRUE(world.IsLocked());
    }
    // 3 * 3 * 3: the destroyed entity keeps its place in the loops that start after its
    // destruction as well.
    EXPECT_EQ(pairs, 27);
    EXPECT_FALSE(world.IsLocked());
    EXPECT_EQ(as.GetEntitiesCount(), 2);
    EXPECT_EQ(bs.GetEntitiesCount(), 2);
}

TEST(EcsFilterWalk, LeavingAWalkEarlyReleasesTheLock) {
    ecs::World world;
    auto& filter = world.GetFilter<ecs::Inc<A>>();
    for (int i = 0; i < 3; ++i) world.NewEntity().Get<A>();

    // Leaving by break must release the lock and apply the one pending destroy, taking the members
    // from 3 to 2.
    for (auto i : filter) {
        filter.GetEntity(i).Destroy();
        break;
    }
    EXPECT_FALSE(world.IsLocked());
    EXPECT_EQ(filter.GetEntitiesCount(), 2);

    // The same through an exception: unwinding ends the walk, and the destroy made before the
    // throw still counts, from 2 to 1.
    EXPECT_THROW(
        {
            for (auto i : filter) {
                filter.GetEntity(i).Destroy();
                throw std::runtime_error("walk failed");
            }
        },
        std::runtime_error);
    EXPECT_FALSE(world.IsLocked());
    EXPECT_EQ(filter.GetEntitiesCount(), 1);

    // A walk by index with explicit locks behaves like range-for.
    filter.Lock();
    // The lock keeps the count steady while the index runs; without it each destroy would shrink
    // the list under the loop.
    for (int i = 0; i < filter.GetEntitiesCount(); ++i) filter.GetEntity(i).Destroy();
    EXPECT_EQ(filter.GetEntitiesCount(), 1);
    filter.Unlock();
    EXPECT_TRUE(filter.IsEmpty());
}

TEST(EcsFilterWalk, DelAllInsideAndOutsideAWalk) {
    for (bool insideWalk : {false, true}) {
        SCOPED_TRACE(insideWalk ? "inside a walk" : "outside");
        ecs::World world;
        auto& withX = world.GetFilter<ecs::Inc<X>>();
        auto& as = world.GetFilter<ecs::Inc<A>>();
        std::vector<ecs::Entity> kept;
        std::vector<ecs::Entity> eventOnly;
        for (int i = 0; i < 6; ++i) {
            const ecs::Entity e = world.NewEntity();
            e.Get<X>();
            // Entities 0, 2 and 4 get an A beside the X and survive its removal; 1, 3 and 5 have
            // only the X.
            if (i % 2 == 0) {
                e.Get<A>().Value = i;
                kept.push_back(e);
            } else {
                eventOnly.push_back(e);
            }
        }
        if (insideWalk) {
            for (auto i : as) {
                // Here i is a position, so the removal happens on the first step and the later
                // steps check that it stays pending.
                if (i == 0) world.DelAll<X>();
                EXPECT_EQ(withX.GetEntitiesCount(), 6);
            }
        } else {
            world.DelAll<X>();
        }
        EXPECT_TRUE(withX.IsEmpty());
        for (const ecs::Entity& e : kept) {
            EXPECT_TRUE(e.IsAlive());
            EXPECT_FALSE(e.Has<X>());
        }
        for (const ecs::Entity& e : eventOnly) EXPECT_FALSE(e.IsAlive()) << "nothing left on it";
        EXPECT_EQ(as.GetEntitiesCount(), 3);
    }
}

// Random adds, removes, destroys and walks checked against a plain model of who has what.
TEST(EcsFilter, MembershipMatchesAModelUnderRandomChanges) {
    ecs::World world;
    auto& ab = world.GetFilter<ecs::Inc<A, B>, ecs::Exc<X>>();
    auto& a = world.GetFilter<ecs::Inc<A>>();
    auto& bx = world.GetFilter<ecs::Inc<B, X>>();

    // What an entity should have, updated next to each real change. A new entity is alive though
    // empty; only removing its last component, or Destroy, ends it.
    struct Model {
        ecs::Entity handle;
        bool alive = true;
        bool hasA = false, hasB = false, hasX = false;
        int valueA = 0;
        bool Empty() const { return !hasA && !hasB && !hasX; }
    };
    std::vector<Model> model;
    // With a fixed seed the generator gives the same sequence on each run, so a failing step can
    // be reproduced.
    std::mt19937 random(1234);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };

    // Compares with the model as it stands now, so it may only run outside a walk, when the
    // filters have caught up.
    auto check = [&](const char* when, int step) {
        SCOPED_TRACE(std::string(when) + " step " + std::to_string(step));
        std::set<std::uint32_t> wantAB, wantA, wantBX, gotAB, gotA, gotBX;
        for (const Model& m : model) {
            ASSERT_EQ(m.handle.IsAlive(), m.alive);
            // A dead entity's id may already belong to a newer one, so its record must not add to
            // the wanted sets.
            if (!m.alive) continue;
            if (m.hasA && m.hasB && !m.hasX) wantAB.insert(m.handle.Id());
            if (m.hasA) wantA.insert(m.handle.Id());
            if (m.hasB && m.hasX) wantBX.insert(m.handle.Id());
        }
        for (int i = 0; i < ab.GetEntitiesCount(); ++i) gotAB.insert(ab.GetEntity(i).Id());
        for (int i = 0; i < a.GetEntitiesCount(); ++i) {
            gotA.insert(a.GetEntity(i).Id());
            const Model& m = *std::find_if(model.begin(), model.end(),
                                           [&](const Model& x) { return x.alive && x.handle == a.GetEntity(i); });
            ASSERT_EQ(a.Get1(i).Value, m.valueA);
        }
        for (int i = 0; i < bx.GetEntitiesCount(); ++i) gotBX.insert(bx.GetEntity(i).Id());
        ASSERT_EQ(gotAB, wantAB);
        ASSERT_EQ(gotA, wantA);
        ASSERT_EQ(gotBX, wantBX);
        // Sets swallow repeats, so the plain counts are needed to catch an entity listed twice.
        ASSERT_EQ(ab.GetEntitiesCount(), static_cast<int>(wantAB.size())) << "no duplicates";
        ASSERT_EQ(a.GetEntitiesCount(), static_cast<int>(wantA.size()));
    };

    auto mutate = [&]() {
        std::vector<std::size_t> living;
        for (std::size_t k = 0; k < model.size(); ++k) {
            if (model[k].alive) living.push_back(k);
        }
        // With nothing alive there is no entity to change, so one is made; otherwise that happens
        // about one time in six.
        if (living.empty() || pick(6) == 0) {
            model.push_back({world.NewEntity()});
            return;
        }
        // The reference stays valid because the only push_back, which could move the records, is
        // in the branch that has already returned.
        Model& m = model[living[static_cast<std::size_t>(pick(static_cast<int>(living.size())))]];
        switch (pick(7)) {
            case 0:
                // Also overwrites an A that is already there; the model and the component take the
                // same number.
                m.handle.Get<A>().Value = m.valueA = pick(1000);
                m.hasA = true;
                break;
            case 1:
                m.handle.Get<B>();
                m.hasB = true;
                break;
            case 2:
                m.handle.Get<X>();
                m.hasX = true;
                break;
            case 3:
                // Removal is tried only where the model says the component exists; otherwise the
                // step changes nothing.
                if (m.hasA) {
                    m.handle.Del<A>();
                    m.hasA = false;
                    m.valueA = 0;
                    // If A was the last of the three, the entity must be gone now; with B or X
                    // left it lives on.
                    m.alive = !m.Empty();
                }
                break;
            case 4:
                if (m.hasB) {
                    m.handle.Del<B>();
                    m.hasB = false;
                    m.alive = !m.Empty();
                }
                break;
            case 5:
                if (m.hasX) {
                    m.handle.Del<X>();
                    m.hasX = false;
                    m.alive = !m.Empty();
                }
                break;
            case 6:
                m.handle.Destroy();
                // The component flags are left as they were, since dead records are neither picked
                // nor checked by them again.
                m.alive = false;
                break;
        }
    };

    for (int step = 0; step < 3000; ++step) {
        if (pick(20) == 0) {
            // A walk over a random filter with changes inside it: membership is frozen until it ends.
            ecs::FilterBase* walked[] = {&ab, &a, &bx};
            ecs::FilterBase& filter = *walked[pick(3)];
            // (By id: a member destroyed during the walk is still listed, under its new generation.)
            const std::vector<std::uint32_t> before[] = {MemberIds(ab), MemberIds(a), MemberIds(bx)};
            for (auto i : filter) {
                (void)i;
                // The changes may hit the walked member, others or new entities. The model follows
                // at once while the filters lag behind until the walk ends.
                for (int k = 0; k < 3; ++k) mutate();
                // The lists are compared in order, so positions must hold too, not just the set of
                // members.
                ASSERT_EQ(MemberIds(ab), before[0]);
                ASSERT_EQ(MemberIds(a), before[1]);
                ASSERT_EQ(MemberIds(bx), before[2]);
            }
            check("after walk", step);
        } else {
            mutate();
            check("after change", step);
        }
        // A failed ASSERT in check only leaves that lambda; without this the remaining steps would
        // run on from a mismatch.
        if (HasFatalFailure()) return;
    }
}

}  // namespace
