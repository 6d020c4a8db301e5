// One frame of the whole game scene (workout loop, HUD refresh, scene presentation, physics) with
// ten reward rings in "ring.pool": at rest and asleep, or kept tumbling by a burst every 1.5 s.
// Beside each, the floor: the same bodies stepped by Bullet alone (the same shapes, materials,
// damping, spin limit, fixed steps and bursts), so that one run gives the engine's share of a frame.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>
#include <filesystem>
#include <memory>
#include <vector>
#include <unistd.h>
#include "content/scenes.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/transform.h"
#include "scene/scene_manager.h"

namespace {

// Sets up the game scene once, then times either whole engine frames or a bare Bullet copy of its
// colliders. The engine side spawns ten rings and keeps raw pointers to their bodies, which the
// scene owns, so they hold only while that scene stays loaded. The Bullet side reads poses, masses
// and velocities from the finished scene in its constructor and afterwards steps on its own. Both
// sides offer the same frame, burst and sleep-count calls, so their benchmark loops run in
// parallel form and their figures can be set side by side.
struct GameWithRings {
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("irontap-scene-bench-" + std::to_string(::getpid()));
    engine::Engine eng;
    std::vector<engine::RigidBody*> bodies;

    GameWithRings() {
        engine::set_log_to_stderr_level(spdlog::level::off);
        eng.set_data_dir(dir);
        eng.clock().set_fixed(*engine::DateTime::parse_iso("2026-06-01T12:00:00"), 0.0);
        content::register_scenes(eng);
        eng.load_scene_now(content::GAME_SCENE);
        frames(30);  // tuning applied, start-up done
        auto& sm = *scene::scene_manager::instance();
        // Rings appear three frames, or 0.1 s, apart; the pool is read only after the last one, so
        // a ring spawned later would be missing from the counts and bursts.
        for (int i = 0; i < 10; ++i) {
            sm.spawn_rewards();  // a ring as a repetition makes one, without completing a set
            frames(3);
        }
        for (auto* r : eng.scene()->find("ring.pool")->children())
            bodies.push_back(r->get_component<engine::RigidBody>());
    }
    ~GameWithRings() { std::filesystem::remove_all(dir); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) eng.frame(1.0 / 30);
    }
    int asleep() const {
        int n = 0;
        for (auto* b : bodies) n += b->is_sleeping();
        return n;
    }
    // The random part of the force has length 50 and the lift adds 50, so the vertical force lies
    // between 0 and 100 and never pushes a ring down.
    void burst() {
        auto& rnd = eng.scene()->random();
        for (auto* b : bodies) {
            b->add_torque(rnd.inside_unit_sphere() * 10.f);
            b->add_force(rnd.on_unit_sphere() * 50.f + glm::vec3(0.f, 50.f, 0.f));
        }
    }
};

void BM_GameFrameRingsAsleep(benchmark::State& state) {
    GameWithRings g;
    // Settling happens before the timed loop and gives up after 600 frames, 20 s of game time; the
    // "asleep" counter shows whether all ten got there.
    for (int i = 0; i < 600 && g.asleep() < 10; ++i) g.frames(1);
    for (auto _ : state) g.frames(1);
    state.counters["rings"] = double(g.bodies.size());
    state.counters["asleep"] = g.asleep();
}
BENCHMARK(BM_GameFrameRingsAsleep)->Repetitions(9)->ReportAggregatesOnly(true);

void BM_GameFrameRingsTumbling(benchmark::State& state) {
    GameWithRings g;
    int n = 0, awake_frames = 0, measured = 0;
    for (auto _ : state) {
        // The post-increment puts a burst on the first timed frame, then on frames 45, 90 and so
        // on.
        if (n++ % 45 == 0) g.burst();
        g.frames(1);
        awake_frames += 10 - g.asleep();
        ++measured;
    }
    state.counters["rings"] = double(g.bodies.size());
    state.counters["awake"] = measured ? double(awake_frames) / measured : 0.0;  // on average per frame
}
BENCHMARK(BM_GameFrameRingsTumbling)->Repetitions(9)->ReportAggregatesOnly(true);

// The game's world rebuilt in a Bullet world of its own: every collider in play with its object's
// pose and scale, the rings with their mass and damping, as the engine builds them.
struct BulletAlone {
    // Member order matters: the world holds pointers to the four objects above it, so they must be
    // built before it and destroyed after it. The bodies likewise come after the shapes they point
    // to.
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btRigidBody>> statics;
    std::vector<std::unique_ptr<btRigidBody>> rings;
    // Runs parallel to the rings: entry i is the spin limit of ring i, so both must grow together.
    std::vector<float> max_spin;
    engine::Random random{7};
    double pending = 0.0;

    static btVector3 bt(glm::vec3 v) { return {v.x, v.y, v.z}; }

    explicit BulletAlone(const engine::Scene& scene) {
        world.setGravity(btVector3(0.f, -9.81f, 0.f));
        for (auto* o : scene.objects()) {
            auto* col = o->get_component<engine::Collider>();
            if (!col || !col->active_and_enabled()) continue;
            auto* rb = o->get_component<engine::RigidBody>();
            // A removed or disabled rigid body leaves its collider in play, as a static one.
            if (rb && (rb->removed() || !rb->active_and_enabled())) rb = nullptr;
            add(*o, *col, rb);
        }
    }
    void add(const engine::GameObject& o, const engine::Collider& c, const engine::RigidBody* rb) {
        const glm::vec3 s = glm::max(glm::abs(engine::lossy_scale(o)), glm::vec3(1e-4f));
        // A fifth of the smallest half extent, at most 0.04: a half height of 0.05 gives 0.01, so
        // the margin cannot swallow a thin shape.
        auto margin = [](glm::vec3 h) { return std::min(0.04f, 0.2f * std::min({h.x, h.y, h.z})); };
        std::unique_ptr<btCollisionShape> shape;
        using S = engine::Collider::Shape;
        if (c.shape == S::plane) {
            shape = std::make_unique<btStaticPlaneShape>(btVector3(0, 1, 0), 0.f);
        } else if (c.shape == S::box) {
            const glm::vec3 half = glm::max(c.size * 0.5f * s, glm::vec3(1e-4f));
            shape = std::make_unique<btBoxShape>(bt(half));
            shape->setMargin(margin(half));
        } else if (c.shape == S::cylinder) {
            // The larger of the x and z scales keeps the cylinder round: radius 0.12 at scales 1
            // and 2 becomes 0.24.
            const float r = std::max(c.radius * std::max(s.x, s.z), 1e-4f);
            const glm::vec3 half(r, std::max(c.height * 0.5f * s.y, 1e-4f), r);
            shape = std::make_unique<btCylinderShape>(bt(half));
            shape->setMargin(margin(half));
        } else {
            return;  // the game's world has none of the others
        }
        // Bullet takes mass 0 as static, so a ring's mass is held above zero to keep it moving.
        const float mass = rb ? std::max(rb->mass, 1e-4f) : 0.f;
        btVector3 inertia(0, 0, 0);
        if (rb) shape->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape.get(), inertia);
        const glm::quat q = glm::normalize(o.world_rotation());
        // Bullet's quaternion takes w last. With no motion state given, the body starts from this
        // transform.
        info.m_startWorldTransform = btTransform(btQuaternion(q.x, q.y, q.z, q.w), bt(o.world_position()));
        auto body = std::make_unique<btRigidBody>(info);
        body->setFriction(c.friction);
        body->setRestitution(c.restitution);
        body->setRollingFriction(c.rolling_friction);
        body->setSpinningFriction(c.spinning_friction);
        if (rb) {
            body->setDamping(rb->linear_damping, rb->angular_damping);
            body->setLinearVelocity(bt(rb->velocity()));
            body->setAngularVelocity(bt(rb->angular_velocity()));
            max_spin.push_back(rb->max_angular_velocity);
        }
        world.addRigidBody(body.get());
        (rb ? rings : statics).push_back(std::move(body));
        shapes.push_back(std::move(shape));
    }
    void burst() {
        for (auto& b : rings) {
            b->activate(true);
            // An impulse is force times time, so scaling by one fixed step gives the push that
            // force would make over a single step. The body is woken first, since a sleeping one
            // is not moved by the step.
            b->applyTorqueImpulse(bt(random.inside_unit_sphere() * 10.f * engine::PhysicsWorld::FIXED_STEP));
            b->applyCentralImpulse(
                bt((random.on_unit_sphere() * 50.f + glm::vec3(0.f, 50.f, 0.f)) * engine::PhysicsWorld::FIXED_STEP));
        }
    }
    void limit_spin() {
        for (std::size_t i = 0; i < rings.size(); ++i) {
            btRigidBody& b = *rings[i];
            if (!b.isActive()) continue;
            const btVector3 w = b.getAngularVelocity();
            const float len = w.length();
            // Scaling the vector keeps the spin axis: a spin of 20 under a limit of 10 is halved.
            if (len > max_spin[i]) b.setAngularVelocity(w * (max_spin[i] / len));
        }
    }
    // One game frame of 1/30 s: two fixed steps.
    void frame() {
        pending += 1.0 / 30;
        // The small addend stops a quotient a hair under 2 from truncating to 1; whatever time is
        // left over, even slightly negative, carries into the next frame.
        const int n = int(pending / double(engine::PhysicsWorld::FIXED_STEP) + 1e-6);
        pending -= double(n) * double(engine::PhysicsWorld::FIXED_STEP);
        for (int i = 0; i < n; ++i) {
            limit_spin();
            // With zero substeps Bullet advances by exactly the time given, without its own
            // accumulator or interpolation.
            world.stepSimulation(engine::PhysicsWorld::FIXED_STEP, 0);
        }
        limit_spin();
    }
    int asleep() const {
        int n = 0;
        for (auto& b : rings) n += b->getActivationState() == ISLAND_SLEEPING;
        return n;
    }
    // The bodies are destroyed before the world, which would otherwise still hold pointers to them
    // during its own destruction.
    ~BulletAlone() {
        for (auto& b : rings) world.removeRigidBody(b.get());
        for (auto& b : statics) world.removeRigidBody(b.get());
    }
};

void BM_BulletAloneRingsAsleep(benchmark::State& state) {
    GameWithRings g;
    // The rings are copied as they are just after spawning, with their velocities; the game itself
    // is not stepped again.
    BulletAlone b(*g.eng.scene());
    for (int i = 0; i < 600 && b.asleep() < int(b.rings.size()); ++i) b.frame();
    for (auto _ : state) b.frame();
    state.counters["rings"] = double(b.rings.size());
    state.counters["asleep"] = b.asleep();
}
BENCHMARK(BM_BulletAloneRingsAsleep)->Repetitions(9)->ReportAggregatesOnly(true);

void BM_BulletAloneRingsTumbling(benchmark::State& state) {
    GameWithRings g;
    BulletAlone b(*g.eng.scene());
    int n = 0, awake_frames = 0, measured = 0;
    for (auto _ : state) {
        if (n++ % 45 == 0) b.burst();
        b.frame();
        // Adds the rings awake in this frame: ten rings with three asleep add 7. The sum is
        // divided by the frame count below.
        awake_frames += int(b.rings.size()) - b.asleep();
        ++measured;
    }
    state.counters["rings"] = double(b.rings.size());
    state.counters["awake"] = measured ? double(awake_frames) / measured : 0.0;
}
BENCHMARK(BM_BulletAloneRingsTumbling)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace
