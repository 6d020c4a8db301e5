// One frame of the whole game scene (workout loop, HUD refresh, scene presentation, physics) with
// ten reward rings in "ring.pool": at rest and asleep, or kept tumbling by a burst every 1.5 s.
#include <benchmark/benchmark.h>
#include <filesystem>
#include <unistd.h>
#include "content/scenes.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "scene/scene_manager.h"

namespace {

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
        if (n++ % 45 == 0) g.burst();
        g.frames(1);
        awake_frames += 10 - g.asleep();
        ++measured;
    }
    state.counters["rings"] = double(g.bodies.size());
    state.counters["awake"] = measured ? double(awake_frames) / measured : 0.0;  // on average per frame
}
BENCHMARK(BM_GameFrameRingsTumbling)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace
