// Cost of the physics step with the game's reward rings (flat cylinders) on the floor:
// ten tumbling awake beside ten asleep; and the ring pop-in, whose growing scale rebuilds shapes.
#include <benchmark/benchmark.h>
#include <vector>
#include "engine/engine.h"
#include "engine/physics.h"

namespace {

using namespace engine;

constexpr double DT = 1.0 / 30;

GameObject* ring(Scene& s, glm::vec3 at) {
    auto* o = s.create("ring");
    o->set_local_position(at);
    o->add_component<RigidBody>()->mass = 0.5f;
    auto* c = o->add_component<Collider>();
    c->shape = Collider::Shape::cylinder;
    c->radius = 0.12f;
    c->height = 0.1f;  // thinner colliders settle slowly and sink under hard landings
    return o;
}

void throw_ring(Scene& s, GameObject* r) {
    auto* rb = r->get_component<RigidBody>();
    rb->add_torque(s.random().inside_unit_sphere() * 10.f);
    rb->add_force(s.random().on_unit_sphere() * 50.f + glm::vec3(0.f, 50.f, 0.f));
}

struct RingScene {
    Engine engine;
    Scene& scene = engine.make_test_scene();
    std::vector<GameObject*> awake, resting;
    explicit RingScene(int tumbling, int asleep) {
        auto* floor = scene.create("floor");
        floor->add_component<Collider>()->shape = Collider::Shape::plane;
        for (int i = 0; i < asleep; ++i)
            resting.push_back(ring(scene, {-1.f + 0.3f * float(i % 7), 0.1f, 1.f + 0.3f * float(i / 7)}));
        for (int f = 0; f < 240; ++f) engine.frame(DT);  // the resting ones fall asleep
        for (int i = 0; i < tumbling; ++i) awake.push_back(ring(scene, {0.f, 1.f, -1.5f}));
    }
};

// Ten rings thrown every second, so they never settle, beside ten asleep.
void BM_PhysicsTenTumblingTenAsleep(benchmark::State& state) {
    RingScene rs(10, 10);
    int frame = 0;
    int awake_sum = 0, frames = 0;
    for (auto _ : state) {
        if (frame++ % 30 == 0)
            for (auto* r : rs.awake) throw_ring(rs.scene, r);
        rs.engine.frame(DT);
        state.PauseTiming();
        for (auto* r : rs.awake) awake_sum += r->get_component<RigidBody>()->is_sleeping() ? 0 : 1;
        for (auto* r : rs.resting) awake_sum += r->get_component<RigidBody>()->is_sleeping() ? 0 : 1;
        ++frames;
        state.ResumeTiming();
    }
    state.counters["awake_bodies"] = frames ? double(awake_sum) / frames : 0.0;
}
BENCHMARK(BM_PhysicsTenTumblingTenAsleep)->Unit(benchmark::kMicrosecond);

void BM_PhysicsTwentyAsleep(benchmark::State& state) {
    RingScene rs(0, 20);
    for (auto _ : state) rs.engine.frame(DT);
}
BENCHMARK(BM_PhysicsTwentyAsleep)->Unit(benchmark::kMicrosecond);

// Ten rings whose scale changes every frame (the elastic pop-in): each step rebuilds their shapes.
void BM_PhysicsTenRingsGrowing(benchmark::State& state) {
    RingScene rs(10, 0);
    float t = 0.f;
    for (auto _ : state) {
        t += 0.033f;
        if (t > 1.f) t = 0.f;
        for (auto* r : rs.awake) r->set_local_scale(glm::vec3(0.3f + 0.7f * t));
        rs.engine.frame(DT);
    }
}
BENCHMARK(BM_PhysicsTenRingsGrowing)->Unit(benchmark::kMicrosecond);

// How long a burst of ten rings takes until all sleep (a figure, in frames of 1/30 s).
void BM_PhysicsTenRingsSettle(benchmark::State& state) {
    double worst = 0, sum = 0;
    int runs = 0;
    for (auto _ : state) {
        RingScene rs(0, 0);
        rs.scene.random().seed(std::uint64_t(runs + 1));  // a different burst each run
        std::vector<GameObject*> rings;
        for (int i = 0; i < 10; ++i) {
            rings.push_back(ring(rs.scene, {0.f, 1.f, -1.5f}));
            throw_ring(rs.scene, rings.back());
            for (int f = 0; f < 3; ++f) rs.engine.frame(DT);
        }
        int frames = 30;
        for (; frames < 900; ++frames) {
            bool all = true;
            for (auto* r : rings) all &= r->get_component<RigidBody>()->is_sleeping();
            if (all) break;
            rs.engine.frame(DT);
        }
        worst = std::max(worst, double(frames));
        sum += frames;
        ++runs;
    }
    state.counters["frames_to_sleep_mean"] = runs ? sum / runs : 0;
    state.counters["frames_to_sleep_worst"] = worst;
}
BENCHMARK(BM_PhysicsTenRingsSettle)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
