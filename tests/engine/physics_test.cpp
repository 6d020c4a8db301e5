// Rigid bodies over Bullet: settling and sleep, continuous-force mode, copies, removal,
// moves by code, scale, and bit-identical reruns.
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "engine/engine.h"
#include "engine/physics.h"

using namespace engine;

namespace {

GameObject* floor_at(Scene& s, float y = 0.f) {
    auto* f = s.create("floor");
    f->set_local_position({f->local_position().x, y, f->local_position().z});
    f->add_component<Collider>()->shape = Collider::Shape::plane;
    return f;
}

// A coin-like ring: a flat cylinder, as the reward rings are.
GameObject* ring(Scene& s, glm::vec3 at, GameObject* parent = nullptr) {
    auto* o = s.create("ring", parent);
    o->set_world_position(at);
    o->add_component<RigidBody>()->mass = 0.5f;
    auto* c = o->add_component<Collider>();
    c->shape = Collider::Shape::cylinder;
    c->radius = 0.12f;
    c->height = 0.1f;  // thinner colliders settle slowly and sink under hard landings
    return o;
}

GameObject* ball(Scene& s, glm::vec3 at, float radius = 0.5f, float mass = 1.f) {
    auto* o = s.create("ball");
    o->set_local_position(at);
    o->add_component<RigidBody>()->mass = mass;
    auto* c = o->add_component<Collider>();
    c->shape = Collider::Shape::sphere;
    c->radius = radius;
    return o;
}

struct Physics : ::testing::Test {
    Engine engine;
    Scene& scene = engine.make_test_scene();
    void run(int frames, double dt = 1.0 / 30) {
        for (int i = 0; i < frames; ++i) engine.frame(dt);
    }
};

TEST(PhysicsSettling, TenBurstRingsComeToRestAsleepOnTheFloorInAboutSixSeconds) {
    for (std::uint64_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        Engine engine;
        Scene& scene = engine.make_test_scene();
        scene.random().seed(seed);
        floor_at(scene);
        std::vector<GameObject*> rings;
        for (int i = 0; i < 10; ++i) {  // one a tenth of a second, from one spot, as the game throws them
            rings.push_back(ring(scene, {0.f, 1.f, -1.5f}));
            auto* rb = rings.back()->get_component<RigidBody>();
            rb->add_torque(scene.random().inside_unit_sphere() * 10.f);
            rb->add_force(scene.random().on_unit_sphere() * 50.f + glm::vec3(0.f, 50.f, 0.f));
            for (int f = 0; f < 3; ++f) engine.frame(1.0 / 30);
        }
        for (int f = 0; f < 170; ++f) engine.frame(1.0 / 30);  // 6.7 s since the first
        for (auto* r : rings) {
            EXPECT_TRUE(r->get_component<RigidBody>()->is_sleeping());
            EXPECT_GT(r->world_position().y, 0.f);   // on the floor, not sunk into it
            EXPECT_LT(r->world_position().y, 0.3f);  // and not hanging in the air
        }
    }
}

// Continuous-force mode: one call acts for one fixed step of 1/60 s, whatever the frame rate,
// and is never lost in a frame that runs no physics step.
TEST_F(Physics, ForceChangesVelocityByForceOverMassForOneFixedStep) {
    PhysicsWorld::of(scene).set_gravity(glm::vec3(0.f));
    float x = 0.f;
    for (double fps : {20.0, 30.0, 60.0, 120.0, 240.0}) {
        SCOPED_TRACE(fps);
        auto* o = ball(scene, {x += 10.f, 5.f, 0.f}, 0.5f, 2.f);
        auto* rb = o->get_component<RigidBody>();
        rb->angular_damping = 0.f;
        run(1, 1.0 / fps);  // the body is in the world
        rb->add_force({10.f, 0.f, 0.f});
        rb->add_force({2.f, 0.f, 0.f});  // calls before a step add up
        rb->add_torque({0.f, 1.f, 0.f});
        run(5, 1.0 / fps);
        const float dv = 12.f / 2.f * PhysicsWorld::FIXED_STEP;
        EXPECT_NEAR(rb->velocity().x, dv, 1e-5f);
        // Solid ball: inertia 2/5 m r².
        const float dw = 1.f / (0.4f * 2.f * 0.25f) * PhysicsWorld::FIXED_STEP;
        EXPECT_NEAR(rb->angular_velocity().y, dw, 1e-5f);
        run(10, 1.0 / fps);
        EXPECT_NEAR(rb->velocity().x, dv, 1e-5f);  // acted once, not every step
        EXPECT_NEAR(rb->angular_velocity().y, dw, 1e-5f);
        scene.destroy(o);
    }
}

TEST_F(Physics, CopiedBodyIsIndependentOfItsOriginal) {
    floor_at(scene);
    auto* a = ball(scene, {0.f, 3.f, 0.f}, 0.25f);
    run(10);
    auto* b = scene.copy(a);
    EXPECT_EQ(b->get_component<RigidBody>()->velocity(), glm::vec3(0.f));  // a copy starts at rest
    b->set_world_position({2.f, 3.f, 0.f});
    a->get_component<RigidBody>()->add_force({0.f, 0.f, 600.f});
    run(2);
    EXPECT_GT(a->get_component<RigidBody>()->velocity().z, 1.f);
    EXPECT_EQ(b->get_component<RigidBody>()->velocity().z, 0.f);
    scene.destroy(a);
    run(60);
    EXPECT_NEAR(b->world_position().x, 2.f, 1e-4f);
    EXPECT_NEAR(b->world_position().y, 0.25f, 0.02f);      // fell on its own and rests on the floor
    EXPECT_EQ(PhysicsWorld::of(scene).object_count(), 2);  // the floor and the copy
}

TEST_F(Physics, RemovedBodyAndDisabledColliderLeaveTheSimulation) {
    floor_at(scene);
    auto* shelf = scene.create("shelf");
    shelf->set_local_position({0.f, 1.f, 0.f});
    auto* shelf_col = shelf->add_component<Collider>();
    shelf_col->size = {2.f, 0.2f, 2.f};
    auto* falling = ball(scene, {0.f, 2.f, 0.f}, 0.2f);
    auto* flying = ball(scene, {3.f, 2.f, 0.f}, 0.2f);
    run(60);
    EXPECT_NEAR(falling->world_position().y, 1.3f, 0.02f);  // rests on the shelf

    run(60);  // asleep on it by now
    ASSERT_TRUE(falling->get_component<RigidBody>()->is_sleeping());
    shelf_col->set_enabled(false);
    flying->get_component<RigidBody>()->remove();
    flying->get_component<Collider>()->set_enabled(false);
    flying->set_world_position({3.f, 5.f, 0.f});
    run(60);
    EXPECT_NEAR(falling->world_position().y, 0.2f, 0.02f);          // fell through to the floor
    EXPECT_EQ(flying->world_position(), glm::vec3(3.f, 5.f, 0.f));  // only code moves it now
    EXPECT_EQ(PhysicsWorld::of(scene).object_count(), 2);           // floor and the falling ball

    scene.destroy(falling);
    run(1);
    EXPECT_EQ(PhysicsWorld::of(scene).object_count(), 1);
    shelf_col->set_enabled(true);
    run(1);
    EXPECT_EQ(PhysicsWorld::of(scene).object_count(), 2);
}

TEST_F(Physics, DeactivatedParentFreezesBodiesWhichResumeWithTheirVelocity) {
    auto* pool = scene.create("ring.pool");
    auto* r = ring(scene, {0.f, 10.f, 0.f}, pool);
    run(15);
    const glm::vec3 at = r->world_position();
    const float v = r->get_component<RigidBody>()->velocity().y;
    pool->set_active(false);
    run(30);
    EXPECT_EQ(r->world_position(), at);
    EXPECT_EQ(PhysicsWorld::of(scene).object_count(), 0);
    pool->set_active(true);
    run(1);
    EXPECT_LT(r->world_position().y, at.y + v / 30.f + 1e-3f);
    EXPECT_LT(r->get_component<RigidBody>()->velocity().y, v);  // still falling, faster
}

TEST_F(Physics, CodeMovesWakeASleepingBodyAndItFallsFromThere) {
    floor_at(scene);
    auto* b = ball(scene, {0.f, 0.5f, 0.f});
    run(120);
    ASSERT_TRUE(b->get_component<RigidBody>()->is_sleeping());
    b->set_world_position({1.f, 4.f, 0.f});
    run(1);
    EXPECT_FALSE(b->get_component<RigidBody>()->is_sleeping());
    EXPECT_NEAR(b->world_position().x, 1.f, 1e-5f);
    EXPECT_LT(b->world_position().y, 4.f);
    EXPECT_GT(b->world_position().y, 3.9f);
}

TEST_F(Physics, ObjectScaleScalesTheCollider) {
    floor_at(scene, 1.f);  // a floor at another height, too
    auto* b = ball(scene, {0.f, 3.f, 0.f}, 0.5f);
    b->set_local_scale(glm::vec3(0.5f));
    run(90);
    EXPECT_NEAR(b->world_position().y, 1.25f, 0.01f);
    b->set_local_scale(glm::vec3(2.f));
    run(60);
    EXPECT_NEAR(b->world_position().y, 2.f, 0.02f);
}

// A pile of rings thrown with random bursts, twice from scratch: every pose bit for bit the same.
std::vector<float> pile_run() {
    Engine engine;
    Scene& scene = engine.make_test_scene();
    floor_at(scene);
    std::vector<GameObject*> rings;
    for (int i = 0; i < 8; ++i) {
        rings.push_back(ring(scene, {0.f, 1.f, -1.5f}));
        auto* rb = rings.back()->get_component<RigidBody>();
        rb->add_torque(scene.random().inside_unit_sphere() * 10.f);
        rb->add_force(scene.random().on_unit_sphere() * 50.f + glm::vec3(0.f, 50.f, 0.f));
        for (int f = 0; f < 4; ++f) engine.frame(1.0 / 30);
    }
    for (int f = 0; f < 60; ++f) engine.frame(1.0 / 30);
    std::vector<float> out;
    for (auto* r : rings) {
        glm::vec3 p = r->world_position();
        glm::quat q = r->world_rotation();
        out.insert(out.end(), {p.x, p.y, p.z, q.w, q.x, q.y, q.z});
    }
    return out;
}

TEST(PhysicsDeterminism, TwoIdenticalRunsAreBitIdentical) {
    auto a = pile_run();
    auto b = pile_run();
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
}

// A world where every body sleeps passes its steps at rest; when it wakes (a burst, a body moved
// by code, a new ring) it goes on exactly as a world that stepped Bullet whole all along, with
// the same number of fixed steps, at 30 frames a second (two steps a frame) and at 45 (one or two).
TEST(PhysicsAtRest, WakesToTheSameMotionAsAWorldThatSteppedAllAlong) {
    struct Run {
        std::vector<float> poses;
        std::uint64_t steps = 0, resting = 0;
    };
    auto run = [](bool rest, double dt) {
        Engine engine;
        Scene& scene = engine.make_test_scene();
        PhysicsWorld::of(scene).set_rest_when_asleep(rest);
        floor_at(scene);
        std::vector<GameObject*> rings;
        auto burst = [&] {
            for (auto* r : rings) {
                auto* rb = r->get_component<RigidBody>();
                rb->add_torque(scene.random().inside_unit_sphere() * 10.f);
                rb->add_force(scene.random().on_unit_sphere() * 50.f + glm::vec3(0.f, 50.f, 0.f));
            }
        };
        auto settle = [&] {
            for (int f = 0; f < 1200; ++f) {
                bool all = true;
                for (auto* r : rings) all &= r->get_component<RigidBody>()->is_sleeping();
                if (all) break;
                engine.frame(dt);
            }
            for (int f = 0; f < 90; ++f) engine.frame(dt);  // at rest
        };
        for (int i = 0; i < 6; ++i) rings.push_back(ring(scene, {0.1f * float(i), 1.f, -1.5f}));
        burst();
        settle();
        burst();  // woken by forces
        settle();
        rings[2]->set_local_position(rings[2]->local_position() + glm::vec3(0.f, 0.5f, 0.f));  // woken by a move
        settle();
        rings.push_back(ring(scene, {0.f, 1.f, -1.5f}));  // a new body beside sleeping ones
        settle();
        Run out;
        for (auto* r : rings) {
            const glm::vec3 p = r->world_position();
            const glm::quat q = r->world_rotation();
            out.poses.insert(out.poses.end(), {p.x, p.y, p.z, q.w, q.x, q.y, q.z});
        }
        out.steps = PhysicsWorld::of(scene).steps();
        out.resting = PhysicsWorld::of(scene).resting_steps();
        return out;
    };
    for (double fps : {30.0, 45.0}) {
        SCOPED_TRACE(fps);
        const Run whole = run(false, 1.0 / fps), resting = run(true, 1.0 / fps);
        EXPECT_EQ(whole.resting, 0u);
        EXPECT_GT(resting.resting, 4u * 80u) << "the world never rested";
        EXPECT_EQ(resting.steps, whole.steps);
        ASSERT_EQ(resting.poses.size(), whole.poses.size());
        EXPECT_EQ(std::memcmp(resting.poses.data(), whole.poses.data(), whole.poses.size() * sizeof(float)), 0);
    }
}

}  // namespace
