/*
 * Checks the contract of a result that ends once: a value followed by completion, an error, a bare
 * completion, or silence after disposal or abandonment. Subscribing runs the producer's work,
 * which gets an emitter; the emitter then drives the subscriber's handlers, either inside
 * Subscribe or later. Deferred keeps emitters so a test can fire them when it likes, and Recorder
 * turns what arrives into strings that can be compared in order. Whichever way a subscription
 * ends, the cleanup is expected to run once and the handlers to be let go.
 */
#include "engine/rx/one_shot.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/process_state.h"
#include "engine/core/runtime.h"

using namespace engine;

namespace {

// Records what a subscriber saw, in order: "v:<value>", "e:<message>", "c".
struct Recorder {
    std::vector<std::string> Events;
    // The handlers hold a pointer to this recorder, so it must stay alive and in place for as long
    // as the result can still deliver.
    Subscription Subscribe(const OneShot<int>& r) {
        return r.Subscribe([this](const int& v) { Events.push_back("v:" + std::to_string(v)); },
                           [this](const std::string& m) { Events.push_back("e:" + m); },
                           [this] { Events.push_back("c"); });
    }
};

// A producer that hands its emitter out, as an ad service keeps it until its callback arrives.
struct Deferred {
    // These copies are what keeps an unfinished result deliverable: clearing the list abandons it,
    // which ends the subscription without any event.
    std::vector<Emitter<int>> Pending;
    int Cleanups = 0;
    OneShot<int> Make() {
        // This runs at Subscribe, not in Make, so Pending gains one emitter per subscription and
        // stays empty until the first.
        return OneShot<int>::Create([this](const Emitter<int>& e) {
            Pending.push_back(e);
            e.SetCleanup([this] { ++Cleanups; });
        });
    }
};

}  // namespace

TEST(OneShot, DeliversAtMostOnceInEveryOrderOfEvents) {
    struct Case {
        const char* Name;
        void (*Act)(Deferred&, Subscription&);
        std::vector<std::string> Expected;
        int Cleanups;
    };
    const Case cases[] = {
        {"value then complete", [](Deferred& d, Subscription&) { d.Pending[0].Value(7); }, {"v:7", "c"}, 1},
        {"second value ignored",
         [](Deferred& d, Subscription&) {
             d.Pending[0].Value(1);
             d.Pending[0].Value(2);
         },
         {"v:1", "c"},
         1},
        {"error ends it",
         [](Deferred& d, Subscription&) {
             // An error is the whole ending: no "c" follows it, and the later value is dropped.
             d.Pending[0].Error("boom");
             d.Pending[0].Value(3);
         },
         {"e:boom"},
         1},
        {"complete without value",
         [](Deferred& d, Subscription&) {
             d.Pending[0].Complete();
             d.Pending[0].Value(3);
         },
         {"c"},
         1},
        {"dispose before value",
         [](Deferred& d, Subscription& s) {
             // Disposal is silent: the subscriber gets neither the value nor a completion, yet the
             // producer's cleanup still runs.
             s.Dispose();
             d.Pending[0].Value(4);
         },
         {},
         1},
        {"dispose twice and after the end",
         [](Deferred& d, Subscription& s) {
             d.Pending[0].Value(5);
             s.Dispose();
             s.Dispose();
         },
         {"v:5", "c"},
         1},
        {"producer drops its emitter", [](Deferred& d, Subscription&) { d.Pending.clear(); }, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Deferred producer;
        Recorder rec;
        Subscription sub = rec.Subscribe(producer.Make());
        // The actions index Pending[0], so the case must stop here if the work did not run.
        ASSERT_EQ(producer.Pending.size(), 1u);
        EXPECT_TRUE(sub.IsActive());
        c.Act(producer, sub);
        EXPECT_EQ(rec.Events, c.Expected);
        EXPECT_EQ(producer.Cleanups, c.Cleanups);
        EXPECT_FALSE(sub.IsActive());
    }
}

TEST(OneShot, ValueMayArriveInsideSubscribe) {
    Recorder rec;
    bool returned = false;
    OneShot<int> r = OneShot<int>::Create([&](const Emitter<int>& e) {
        // Shows that the work runs before Subscribe returns, so the subscription handed back below
        // is already over.
        EXPECT_FALSE(returned);
        e.Value(9);
    });
    Subscription sub = rec.Subscribe(r);
    returned = true;
    EXPECT_EQ(rec.Events, (std::vector<std::string>{"v:9", "c"}));
    EXPECT_FALSE(sub.IsActive());

    Recorder fail;
    fail.Subscribe(OneShot<int>::Fail("nope"));
    EXPECT_EQ(fail.Events, (std::vector<std::string>{"e:nope"}));
}

TEST(OneShot, WorkRunsOncePerSubscription) {
    int runs = 0;
    // The counter is the value sent, so a result shared between subscribers would give "v:1"
    // twice.
    OneShot<int> r = OneShot<int>::Create([&](const Emitter<int>& e) { e.Value(++runs); });
    Recorder a, b;
    a.Subscribe(r);
    b.Subscribe(r);
    EXPECT_EQ(a.Events[0], "v:1");
    EXPECT_EQ(b.Events[0], "v:2");
}

TEST(OneShot, HandlersAreReleasedWhenFinishedOrAbandoned) {
    // The handler owns a token; once the result can no longer deliver, the token must be free.
    for (int mode = 0; mode < 3; ++mode) {
        SCOPED_TRACE(mode);
        Deferred producer;
        auto token = std::make_shared<int>(0);
        std::weak_ptr<int> watch = token;
        // The handler's copy becomes the only owner once the local token is reset, so the weak
        // pointer tells exactly when the handler is freed. In modes 0 and 1 the producer still
        // holds its emitter, and that must not keep the handler alive.
        Subscription sub = producer.Make().Subscribe([token](const int&) {});
        token.reset();
        EXPECT_FALSE(watch.expired());
        if (mode == 0) producer.Pending[0].Value(1);
        if (mode == 1) sub.Dispose();
        if (mode == 2) producer.Pending.clear();
        EXPECT_TRUE(watch.expired());
    }
}

TEST(OneShot, NothingReachesADestroyedOwner) {
    engine::ProcessState::ResetAll();
    SceneObject& owner = Runtime::Get().ActiveScene().CreateObject("Screen");
    Deferred producer;
    Recorder rec;
    rec.Subscribe(producer.Make()).AddTo(owner);
    Runtime::Get().Destroy(&owner);
    Runtime::Get().EndOfFrame();
    // The producer knows nothing of the destroyed owner and sends as usual; the subscription tied
    // to that owner must already have been disposed, which the cleanup count confirms.
    producer.Pending[0].Value(1);
    EXPECT_TRUE(rec.Events.empty());
    EXPECT_EQ(producer.Cleanups, 1);
    engine::ProcessState::ResetAll();
}

TEST(OneShot, SelectMapsTheValueAndForwardsDisposal) {
    Deferred producer;
    std::vector<std::string> seen;
    auto mapped = producer.Make().Select([](const int& v) { return v > 0; });
    mapped.Subscribe([&](const bool& b) { seen.push_back(b ? "yes" : "no"); }, nullptr,
                     [&] { seen.push_back("done"); });
    producer.Pending[0].Value(3);
    EXPECT_EQ(seen, (std::vector<std::string>{"yes", "done"}));

    Deferred second;
    Subscription sub =
        second.Make().Select([](const int& v) { return v * 2; }).Subscribe([&](const int&) { seen.push_back("late"); });
    // Disposing the mapped subscription has to reach the source: its cleanup runs, and the value
    // sent next adds no "late", so the last entry is still "done" from the first half.
    sub.Dispose();
    EXPECT_EQ(second.Cleanups, 1);
    second.Pending[0].Value(1);
    EXPECT_EQ(seen.back(), "done");
}

TEST(OneShot, DefaultResultNeverDelivers) {
    Recorder rec;
    Subscription sub = rec.Subscribe(OneShot<int>{});
    EXPECT_TRUE(rec.Events.empty());
    // With no work behind it the result has nothing to wait for, so its subscription is inactive
    // from the start.
    EXPECT_FALSE(sub.IsActive());
}
