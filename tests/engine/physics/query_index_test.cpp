// The query index against a brute-force walk over every collider in the world: after building,
// moving, stretching, removing, adding, and moving colliders between bodies and the resting set, the
// queries must give exactly the answers an exhaustive test of every world shape gives.
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <glm/gtc/quaternion.hpp>
#include <limits>
#include <random>
#include <set>
#include <vector>

#include "engine/physics/physics_internal.h"
#include "physics_fixture.h"

namespace engine::test {
namespace {

// Builds a randomized world of colliders, changes it step by step, and after each step compares
// the physics queries with a linear walk over every collider in the world. Add and the step
// lambdas change the scene. ExpectBruteForceAnswers then takes one list from InWorld, filters it
// with Passes, and tests each world shape directly for the expected sets. The steps share one
// world and one generator, so each starts from what the earlier ones left and their order matters.
class QueryIndexTest : public PhysicsTest {
protected:
    // The seed is fixed and every draw advances this one engine, so adding or removing a draw
    // anywhere shifts all the random values after it.
    std::mt19937 Rng{11};
    float U(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(Rng); }
    glm::vec3 InRegion() { return {U(-30, 30), U(-30, 30), U(-30, 30)}; }
    // The small quaternion added to the draws keeps four zeros from reaching normalize, which
    // would divide by zero length.
    glm::quat AnyRotation() {
        return glm::normalize(glm::quat(U(-1, 1), U(-1, 1), U(-1, 1), U(-1, 1)) + glm::quat(1e-3f, 0, 0, 0));
    }

    // A collider of a kind chosen by `i`, somewhere in the region, on one of a few layers, now and
    // then a trigger.
    Collider& Add(int i, Transform* parent = nullptr) {
        // Layer, shape and trigger flag come from `i` alone, while size and placement are drawn.
        // For i = 14 that gives layer 4, a sphere (14 % 4 = 2) and a trigger (14 % 7 = 0).
        SceneObject& o = ActiveScene().CreateObject("C" + std::to_string(i), parent);
        o.Layer = i % 5;
        o.GetTransform().SetPositionAndRotation(InRegion(), AnyRotation());
        Collider* c = nullptr;
        switch (i % 4) {
            case 0:
            case 1:
                c = &o.AddComponent<BoxCollider>();
                static_cast<BoxCollider*>(c)->Size = {U(0.2f, 3), U(0.2f, 3), U(0.2f, 3)};
                break;
            case 2:
                c = &o.AddComponent<SphereCollider>();
                static_cast<SphereCollider*>(c)->Radius = U(0.2f, 2);
                break;
            default: {
                auto& cap = o.AddComponent<CapsuleCollider>();
                cap.Radius = U(0.2f, 1);
                cap.Height = U(0.5f, 4);
                c = &cap;
            }
        }
        c->IsTrigger = i % 7 == 0;
        return *c;
    }

    // Every collider in the world, the way the queries must see it.
    std::vector<Collider*> InWorld() {
        Physics::SyncTransforms();
        std::vector<Collider*> out;
        // Walks the scene rather than the test's own list, so the track cylinder, which that list
        // leaves out, is checked too.
        for (auto& o : ActiveScene().Objects())
            for (auto& comp : o->Components())
                if (auto* c = dynamic_cast<Collider*>(comp.get()); c && c->IsInWorld()) out.push_back(c);
        return out;
    }

    static bool Passes(const Collider& c, uint32_t mask, QueryTriggers q) {
        // Bit n of the mask admits layer n: a mask of 0b1001 lets layers 0 and 3 through and stops
        // layer 2.
        return ((mask >> c.Layer()) & 1u) && !(c.IsTrigger && q == QueryTriggers::Ignore);
    }

    // Random rays (short probes and long scans, every mask and trigger rule) and spheres, each
    // answered by the queries and by testing every collider.
    void ExpectBruteForceAnswers() {
        const std::vector<Collider*> all = InWorld();
        ASSERT_FALSE(all.empty());
        // The slots must outnumber the hits of any one query. A full buffer would cut the reported
        // set short and fail the comparison with the exhaustive one, so a denser world may need
        // more.
        std::array<RaycastHit, 512> hits;
        std::array<Collider*, 512> found;
        // Random rays through the region, then one aimed at every collider from somewhere around it,
        // so that a collider the index has lost or misplaced is looked for at least once.
        const int random = 300;
        for (int r = 0; r < random + static_cast<int>(all.size()); ++r) {
            glm::vec3 from = InRegion() * 1.2f;
            glm::vec3 aim = glm::vec3(U(-1, 1), U(-1, 1), U(-1, 1)) + glm::vec3(1e-4f);
            if (r >= random) {
                // Past the random rays, r - 300 indexes the collider list, so r = 305 aims at
                // all[5]. The start lies 0.5 to 40 units from its centre and the aim is left
                // unnormalized, which also exercises directions that are not unit length.
                const glm::vec3 target = all[static_cast<size_t>(r - random)]->GetWorldShape().Centre;
                from = target - glm::normalize(aim) * U(0.5f, 40);
                aim = target - from;
            }
            // Drawn independently of the distance to the target, so an aimed ray may stop short of
            // it; the query and the walk must then agree on the miss.
            const float length = r % 3 == 0 ? U(0.1f, 1.5f) : U(1, 90);  // probes and scans
            // Setting bit 0 keeps layer 0 in every random mask, so no mask is empty.
            const uint32_t mask = r % 4 == 0 ? AllLayers : static_cast<uint32_t>(Rng()) | 1u;
            const QueryTriggers q = r % 2 ? QueryTriggers::Ignore : QueryTriggers::Collide;
            SCOPED_TRACE(testing::Message() << "ray " << r);
            QueryRay ray;  // the direction made unit exactly as the queries make it
            ASSERT_TRUE(ray.Make(from, aim, length));
            const glm::vec3 dir = ray.Dir;

            Collider* nearest = nullptr;
            // `second` is the runner-up distance, needed to recognise ties. Distances 5, 3, 4
            // leave best = 3 and second = 4; with a single hit it stays infinite, so the collider
            // check below still runs.
            float best = std::numeric_limits<float>::infinity(), second = best;
            std::set<Collider*> crossed;
            for (Collider* c : all) {
                float t;
                glm::vec3 n;
                if (!Passes(*c, mask, q) || !RayHitsShape(c->GetWorldShape(), from, dir, length, t, n)) continue;
                crossed.insert(c);
                if (t < best) {
                    second = best;
                    best = t;
                    nearest = c;
                } else {
                    second = std::min(second, t);
                }
            }
            const auto hit = Physics::Raycast(from, aim, length, mask, q);
            ASSERT_EQ(hit.has_value(), nearest != nullptr);
            if (hit) {
                EXPECT_FLOAT_EQ(hit->Distance, best);
                // Two surfaces at nearly the same distance may be reported either way, so the
                // collider's identity is checked only when the nearest is clearly ahead.
                if (second - best > 1e-4f) {
                    EXPECT_EQ(hit->Collider, nearest);
                }
            }
            const int n = Physics::RaycastNonAlloc(from, aim, length, hits, mask, q);
            std::set<Collider*> reported;
            for (int i = 0; i < n; ++i) reported.insert(hits[static_cast<size_t>(i)].Collider);
            // A collider reported twice collapses in the set and makes the sizes differ.
            EXPECT_EQ(static_cast<size_t>(n), reported.size());
            EXPECT_EQ(reported, crossed);
            // Three slots for more hits than that: the three nearest.
            std::array<RaycastHit, 3> few;
            const int k = Physics::RaycastNonAlloc(from, aim, length, few, mask, q);
            ASSERT_EQ(static_cast<size_t>(k), std::min(crossed.size(), few.size()));
            std::vector<float> distances;
            for (int i = 0; i < n; ++i) distances.push_back(hits[static_cast<size_t>(i)].Distance);
            std::sort(distances.begin(), distances.end());
            for (int i = 0; i < k; ++i) {
                EXPECT_TRUE(crossed.count(few[static_cast<size_t>(i)].Collider));
                // Compares with the k-th smallest distance, not with particular colliders, so ties
                // and any order in the slots are accepted. With distances 2, 5, 7, 9 and three
                // slots the limit is 7, and returning the hit at 9 fails.
                EXPECT_LE(few[static_cast<size_t>(i)].Distance, distances[static_cast<size_t>(k - 1)]);
            }
        }
        for (int s = 0; s < 200; ++s) {
            // Odd rounds put small spheres anywhere; even rounds centre large ones on a collider,
            // so there is usually something to find.
            const glm::vec3 centre = s % 2 ? InRegion() : all[Rng() % all.size()]->GetWorldShape().Centre;
            const float radius = s % 2 ? U(0.1f, 2) : U(2, 12);
            const uint32_t mask = s % 3 == 0 ? AllLayers : static_cast<uint32_t>(Rng()) | 1u;
            const QueryTriggers q = s % 2 ? QueryTriggers::Collide : QueryTriggers::Ignore;
            SCOPED_TRACE(testing::Message() << "sphere " << s);
            std::set<Collider*> touched;
            for (Collider* c : all)
                if (Passes(*c, mask, q) && SphereTouchesShape(c->GetWorldShape(), centre, radius)) touched.insert(c);
            const int n = Physics::OverlapSphereNonAlloc(centre, radius, found, mask, q);
            EXPECT_EQ(std::set<Collider*>(found.begin(), found.begin() + n), touched);
        }
    }
};

TEST_F(QueryIndexTest, AnswersEqualAnExhaustiveTestThroughEveryKindOfChange) {
    std::vector<Collider*> colliders;
    std::vector<Rigidbody*> bodies;
    // The track is not added to `colliders`, so no step moves or removes it, and it reaches far
    // beyond the region the others are placed in.
    SceneObject& track = Make("Track", {0, 0, 0}, 2);
    auto& cylinder = track.AddComponent<CylinderCollider>();
    cylinder.Radius = 3;
    cylinder.Height = 200;
    // Runs on across all steps, so kinds and layers keep cycling. The total is 600 + 6 + 40 + 36 =
    // 682, which the check at the end relies on.
    int next = 0;
    auto addMany = [&](int n) {
        for (int i = 0; i < n; ++i) colliders.push_back(&Add(next++));
    };
    auto active = [&] {
        std::vector<Collider*> out;
        for (Collider* c : colliders)
            if (c->IsInWorld()) out.push_back(c);
        return out;
    };

    struct Step {
        const char* What;
        std::function<void()> Change;
    };
    const Step steps[] = {
        {"a level's worth arrives at once", [&] { addMany(600); }},
        {"a few newcomers wait beside the tree, and one leaves before it takes them in",
         [&] {
             addMany(6);
             // Syncing before the disable lets physics see all six newcomers first; otherwise the
             // one leaving would be gone before any sync had met it.
             Physics::SyncTransforms();
             colliders[colliders.size() - 6]->SetEnabled(false);
         }},
        {"small moves of many (refit)",
         [&] {
             for (size_t i = 0; i < colliders.size(); i += 3) {
                 Transform& t = colliders[i]->GetTransform();
                 t.SetPosition(t.Position() + glm::vec3(U(-0.3f, 0.3f), U(-0.3f, 0.3f), U(-0.3f, 0.3f)));
             }
         }},
        {"tiny moves of many stay inside the boxes the tree holds for them",
         [&] {
             for (size_t i = 1; i < colliders.size(); i += 2) {
                 Transform& t = colliders[i]->GetTransform();
                 t.SetPosition(t.Position() + glm::vec3(U(-0.02f, 0.02f), U(-0.02f, 0.02f), U(-0.02f, 0.02f)));
             }
         }},
        {"shrunk where they stand",
         [&] {
             for (size_t i = 2; i < colliders.size(); i += 6)
                 colliders[i]->GetTransform().SetLocalScale(glm::vec3(0.3f));
         }},
        {"far moves stretch the tree (rebuild)",
         [&] {
             for (size_t i = 0; i < colliders.size(); i += 5) colliders[i]->GetTransform().SetPosition(InRegion());
         }},
        {"turned and scaled",
         [&] {
             for (size_t i = 1; i < colliders.size(); i += 7) {
                 Transform& t = colliders[i]->GetTransform();
                 t.SetRotation(AnyRotation());
                 t.SetLocalScale(glm::vec3(U(0.5f, 2)));
             }
         }},
        {"destroyed and deactivated",
         [&] {
             std::vector<Collider*> kept;
             for (size_t i = 0; i < colliders.size(); ++i) {
                 if (i % 9 == 2)
                     Destroy(&colliders[i]->GetSceneObject());
                 else
                     kept.push_back(colliders[i]);
             }
             // The list drops the destroyed colliders before the frame ends, so later steps never
             // touch them. From here on an index no longer equals the number passed to Add.
             colliders = kept;
             Runtime::Get().EndOfFrame();
             for (size_t i = 4; i < colliders.size(); i += 11) colliders[i]->GetSceneObject().SetActive(false);
         }},
        {"some come back where they were moved while away",
         [&] {
             // Indices 4, 26, 48 and so on are every second one of those just deactivated (4, 15,
             // 26, 37); the others stay away. Each is moved before it is reactivated, so it must
             // be found at its new place.
             for (size_t i = 4; i < colliders.size(); i += 22) {
                 colliders[i]->GetTransform().SetPosition(InRegion());
                 colliders[i]->GetSceneObject().SetActive(true);
             }
         }},
        {"a second wave of newcomers", [&] { addMany(40); }},
        {"bodies take over colliders and carry them",
         [&] {
             for (int b = 0; b < 12; ++b) {
                 SceneObject& o = Make("Body" + std::to_string(b), InRegion(), 1);
                 auto& body = o.AddComponent<Rigidbody>();
                 // Bodies 0, 3, 6 and 9 are dynamic, so gravity carries their colliders during the
                 // frames below; the other eight are kinematic and are moved by hand afterwards.
                 body.IsKinematic = b % 3 != 0;
                 body.UseGravity = true;
                 bodies.push_back(&body);
                 for (int k = 0; k < 3; ++k) {
                     Collider& c = Add(next++, &o.GetTransform());
                     // Add places the child anywhere in the region, so it is brought back to
                     // within 2 units of its body on each axis.
                     c.GetTransform().SetPosition(o.GetTransform().Position() +
                                                  glm::vec3(U(-2, 2), U(-2, 2), U(-2, 2)));
                     colliders.push_back(&c);
                 }
             }
             Frames(3);
             for (Rigidbody* b : bodies)
                 if (b->IsKinematic) b->GetTransform().SetPositionAndRotation(InRegion(), AnyRotation());
         }},
        {"a body goes and its colliders rest again",
         [&] {
             bodies[1]->SetEnabled(false);
             // Only the Rigidbody component is destroyed, so its child colliders stay in the
             // scene. `bodies` still holds the old pointer, so no later step may walk that list.
             Destroy(bodies[2]);
             Runtime::Get().EndOfFrame();
             Frames(2);
         }},
        {"everything but a few leaves",
         [&] {
             const std::vector<Collider*> now = active();
             // Works on a snapshot, since disabling changes what active() returns. Writing i + 3 <
             // size leaves the last three enabled and avoids the unsigned wrap of size - 3 on a
             // shorter list.
             for (size_t i = 0; i + 3 < now.size(); ++i) now[i]->SetEnabled(false);
         }},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.What);
        s.Change();
        ExpectBruteForceAnswers();
        // A failed ASSERT returns only from the helper, so the test has to stop here itself rather
        // than run further steps.
        if (HasFatalFailure()) return;
    }
    // The steps did reach the paths they name: many colliders placed, and the last ones still found.
    EXPECT_GT(next, 640);
    EXPECT_GE(active().size(), 3u);
}

}  // namespace
}  // namespace engine::test
